// The console itself: the CPU and what its address space reaches (work RAM,
// picture and sound units, joypad ports, the board and its RAM), run a frame
// at a time. The CPU runs in long stretches between the next picture, sound
// or board event, so the loop stops only where an interrupt or a unit's
// state can change what the CPU sees.
#pragma once

#include "core/cheat_device.h"
#include "core/joypads.h"
#include "core/nes_cpu.h"
#include "core/picture_unit.h"

class Nes_Cartridge;
class Nes_Mapper;
class Nes_Sound_Unit;
class Nes_Snapshot;

class Nes_Machine : public Nes_Processor {
public:
    Nes_Machine();
    ~Nes_Machine();
    Nes_Machine(const Nes_Machine&) = delete;
    Nes_Machine& operator=(const Nes_Machine&) = delete;

    static constexpr int work_ram_size = 0x800;
    // Cartridge RAM at $6000-$7FFF: 8 KB unless an NES 2.0 header gives
    // another amount, up to 64 KB in 8 KB banks (MMC5; 32 KB elsewhere).
    static constexpr int32_t default_save_ram_size = 0x2000;
    static constexpr int32_t save_ram_max = 0x10000;
    // Bytes after the RAM arrays, so that a two-byte operand fetched through the
    // code map at the end of a page stays inside; they read as the unmapped page.
    static constexpr int fetch_slack = 2;
    static constexpr int open_bus_size = page_size + 1;
    static constexpr uint8_t open_bus_byte = 0xF2;

    // Called by the facade.
    emu_error_t init();
    emu_error_t load_cartridge(const Nes_Cartridge* cart);
    void close();
    void reset(bool full, bool erase_battery_ram);
    cpu_time_t advance_frame(); // returns the frame's length in CPU clocks
    void save_state(Nes_Snapshot* out) const;
    void load_state(const Nes_Snapshot& in);

    // Called by the CPU interpreter (core/cpu_run.h).
    int bus_read(uint32_t address, cpu_time_t clock);
    void bus_write(uint32_t address, int data, cpu_time_t clock);
    int read_status_fast(cpu_time_t clock);
    void write_vram_fast(int data);
    uint8_t* cpu_ram() { return work_ram; }
    bool read_is_steady(uint32_t address) const;
    cpu_time_t status_steady_end(cpu_time_t from) const;
    cpu_time_t read_steady_end(uint32_t address, cpu_time_t from) const;
    void reads_passed_over(uint32_t address, cpu_time_t first, cpu_time_t period, cpu_time_t count);

    // Called by mappers.
    void map_cpu_pages(uint32_t address, uint32_t size, const uint8_t* mem);
    // Code reads of the pages read the unmapped page (no ROM or RAM there).
    void map_unmapped(uint32_t address, uint32_t size);
    // Without cartridge RAM (an NES 2.0 header that gives none) enabling
    // changes nothing: $6000-$7FFF reads as open bus.
    void set_save_ram_mode(bool enabled, bool read_only);
    // Which 8 KB of a larger cartridge RAM $6000-$7FFF shows (wrapping).
    void set_save_ram_bank(int bank);
    // For a board whose RAM is its own, read and written through the board
    // and not the $6000 window: the save RAM holds it from the first use on
    // (filled with $FF then), so that snapshots and the battery file carry
    // it, and the window is shut. A snapshot's restore opens the window for
    // the RAM it brings, so such a board shuts it again as it rebuilds.
    void hold_board_ram();
    void mark_prg_at_6000();
    void route_to_mapper(uint32_t address, uint32_t size, bool reads, bool writes);
    void irq_timing_changed();

    // Called by the picture unit after a $2000 write schedules an NMI.
    void event_timing_changed();

    // The sound unit's DMC reader: steals four CPU clocks.
    static int dmc_fetch(void* self, int address);
    static void irq_changed_callback(void* self);

    Nes_Picture_Unit& ppu() { return ppu_; }
    const Nes_Picture_Unit& ppu() const { return ppu_; }
    Nes_Sound_Unit* sound_unit() { return apu; }
    Nes_Mapper* mapper() { return mapper_; }
    const Nes_Cartridge* cartridge() const { return cart; }

    // Waiting loops passed over in one step (on by default); off, the CPU
    // runs every instruction. The results are the same either way.
    void set_idle_skip(bool on) { idle_skip = on; }

    // Called before every instruction while set (the runner's --trace). Costs
    // nothing when unset.
    typedef void (*tracer_t)(void* ctx, const Nes_Machine& machine, cpu_time_t clock);
    void set_tracer(tracer_t tracer, void* ctx) {
        tracer_ = tracer;
        tracer_ctx = ctx;
    }
    tracer_t tracer() const { return tracer_; }
    void* tracer_context() const { return tracer_ctx; }
    // CPU clocks of the frames completed since power-on.
    int64_t clocks_before_frame = 0;

    // Side-effect-free view of the CPU address space, for tools and tests:
    // RAM, save RAM and the code map, and the open-bus rule elsewhere.
    int peek(uint32_t address) const;

    // The cheat device's codes (core/cheat_device.h): invalid ones and those
    // past cheat_set_t::max_codes are dropped. They are part of the state
    // (snapshots carry them) and stay through resets; another cartridge
    // starts without any.
    void set_cheats(const cheat_set_t& codes) { cheats_.set_codes(codes, *this); }
    const cheat_set_t& cheats() const { return cheats_.codes(); }
    // The RAM byte a CPU address shows: the work RAM at $0000-$1FFF, the
    // cartridge RAM's window at $6000-$7FFF while the board has any (enabled
    // or not); null elsewhere.
    uint8_t* ram_byte(uint32_t address);
    const uint8_t* ram_byte(uint32_t address) const {
        return const_cast<Nes_Machine*>(this)->ram_byte(address);
    }

    // Bytes of cartridge RAM the loaded board has (0 to save_ram_max); what
    // snapshots and the battery file hold.
    int32_t save_ram_size() const { return save_ram_size_; }

    // State the facade, picture unit and mappers use directly.
    uint8_t work_ram[work_ram_size + fetch_slack];
    uint8_t* save_ram = nullptr; // save_ram_max bytes inside memory_block
    bool save_ram_used = false;
    joypads_t joypads;                  // the frame's, as given to advance_frame
    int32_t joypad_polls = 0;           // latch events ($4016 bit 0 falling) this frame
    uint32_t timestamp = 0;             // PPU clocks carried into the next frame
    int32_t frames_run = 0;             // frames since the last reset or snapshot load
    cpu_time_t status_shortcut_end = 0; // relative to clock_base
    cpu_time_t access_time = 0;         // time of the access in progress
    cpu_time_t clock_base = 0;          // frame time at which the CPU's clock count is 0

private:
    void interrupt(uint32_t vector);
    cpu_time_t next_event_time(cpu_time_t present);
    cpu_time_t run_frame();
    void advance_clock_base(cpu_time_t n);
    int run_cpu(cpu_time_t end);
    void set_stop_from_irq();
    int io_read(uint32_t address);
    void io_write(uint32_t address, int data);
    void map_save_ram();
    void hold_cheat_ram();

    uint8_t* memory_block = nullptr;
    uint8_t* open_bus_page = nullptr;
    Nes_Sound_Unit* apu = nullptr;
    const Nes_Cartridge* cart = nullptr;
    Nes_Mapper* mapper_ = nullptr;
    pad_ports_t pads = {};
    int32_t save_ram_size_ = default_save_ram_size;
    int32_t save_ram_offset = 0;     // of the 8 KB bank $6000 shows
    uint32_t save_ram_mask = 0x1FFF; // of an address within the bank
    bool save_ram_readable = false;
    bool save_ram_writable = false;
    bool prg_at_6000 = false;
    uint8_t read_routed[page_count] = {};
    uint8_t write_routed[page_count] = {};
    tracer_t tracer_ = nullptr;
    void* tracer_ctx = nullptr;
    Cheat_Device cheats_;
    Nes_Picture_Unit ppu_;
};
