// The base of every cartridge board. A board decides what the CPU finds at
// $8000-$FFFF (some boards also at $6000-$7FFF), what the picture unit finds
// in pattern space and behind each of the four nametable slots, and on some
// boards when an IRQ comes and what an extra sound chip plays.
//
// A board's registers are its whole saved state: one plain record of at most
// 256 bytes (reg_block), from which rebuild_banks sets every bank again.
// Reset and snapshot restore both end there, so nothing kept beside the
// record can drift from it.
#pragma once

#include <cstdint>

#include "core/nes_types.h"
#include "io/nes_state.h"

class Nes_Cartridge;
class Nes_Machine;
class Nes_Picture_Unit;
class Bandlimited_Buffer;
struct Bandlimited_Eq;
struct background_tile_t;

class Nes_Mapper {
public:
    virtual ~Nes_Mapper();
    Nes_Mapper(const Nes_Mapper&) = delete;
    Nes_Mapper& operator=(const Nes_Mapper&) = delete;

    // Power-on layout, the board's own power-on registers, then every bank from
    // the registers. Called on every machine reset, full or not.
    virtual void reset();

    // The register record as the "MAPR" snapshot block holds it.
    virtual void save_state(mapper_regs_t* out) const;
    virtual void load_state(const mapper_regs_t& in);

    // A read of a page the board asked for ($4000-$7FFF); -1 = not handled.
    virtual int read(cpu_time_t time, uint32_t address);
    // A CPU write to $8000-$FFFF that claim_write declined.
    virtual void write(cpu_time_t time, uint32_t address, int data) = 0;
    // A write to a page the board asked for, before any other handling; true
    // when the board took it.
    virtual bool claim_write(cpu_time_t time, uint32_t address, int data);

    // The time the board's IRQ line goes (or went) low. An answer at or
    // before present means it is low now; no_irq, that nothing is counting
    // towards one.
    virtual cpu_time_t irq_due_time(cpu_time_t present);
    // Brings counters and timers up to time.
    virtual void advance_to(cpu_time_t time);
    // End of frame at time: counters and timers are shifted back by it.
    virtual void finish_frame(cpu_time_t time);

    // Expansion sound.
    virtual int sound_channel_count() const;
    virtual void route_channel(int index, Bandlimited_Buffer* buffer);
    virtual void set_treble_filter(const Bandlimited_Eq& eq);

    // PPU address line A12 rose through a $2006/$2007 access.
    virtual void on_a12_rise();
    // The picture unit read the upper plane of tile $FD or $FE at address;
    // only while the board has set the picture unit's watch_latch_tiles.
    virtual void on_pattern_fetch(uint32_t address);
    // The 34 background tiles the picture unit fetches for visible line
    // (0-239), before it draws them; only while the board has set the
    // picture unit's board_adjusts_tiles.
    virtual void adjust_background_tiles(int line, background_tile_t* tiles);

    // Copies the record into reg_block (cut to reg_block_size, the rest zero)
    // and rebuilds the banks.
    virtual void restore_registers(const mapper_regs_t& in);
    // Sets every bank, the mirroring and other effects from reg_block alone.
    virtual void rebuild_banks() = 0;
    // The board's own power-on register values (reg_block is already zero).
    virtual void power_on_registers();

    // Bytes of CHR RAM the board has when the cartridge has no CHR ROM (or
    // beside it): what an NES 2.0 header gives (from 8 KB to 32 KB), else the
    // board's usual amount.
    int32_t chr_ram_size() const;
    // Bytes of cartridge RAM at $6000-$7FFF: what an NES 2.0 header gives
    // (0 for none), else 8 KB. Boards with RAM of their own say otherwise.
    virtual int32_t work_ram_size() const;

    // A new board for the cartridge's mapper number and submapper, from the
    // rows of core/mappers/mapper_registry.h (the row of that submapper, else
    // the number's), or null. On null, *error (when given) says why:
    // "Unsupported mapper" for a number without a row, "Out of memory" when
    // the board could not be allocated.
    static Nes_Mapper* create(const Nes_Cartridge* cart, Nes_Machine* machine,
                              emu_error_t* error = nullptr);

    // The board has 8 KB of CHR RAM besides its CHR ROM (TQROM).
    bool chr_ram_beside_rom() const { return chr_ram_beside_rom_; }

protected:
    Nes_Mapper();

    // Maps 2^bits bytes of PRG, bank number bank of that size, at address.
    // Negative banks count from the end, too large ones wrap; a bank larger
    // than the whole PRG shows the PRG repeated.
    void select_prg(uint32_t address, int bits, int bank);
    // Maps 2^bits bytes of CHR, bank number bank of that size, at PPU address.
    void select_chr(uint32_t address, int bits, int bank);
    // The same in one table of a board with separate sprite banks (the
    // picture unit's chr_table).
    void select_chr(int table, uint32_t address, int bits, int bank);
    // 2^bits bytes of pattern space at address read as $FF and ignore writes.
    void blank_chr(uint32_t address, int bits);
    // Maps 1 KB of the picture unit's CHR from offset on at PPU address:
    // for boards with RAM beside the ROM, which lies after it.
    void select_chr_1k_at(uint32_t address, int32_t offset);
    // Nametable RAM pages for the slots at $2000, $2400, $2800 and $2C00.
    void set_nametable_layout(int p0, int p1, int p2, int p3);
    // The mirroring most boards encode in two bits: 0 vertical, 1 horizontal,
    // 2 page 0 in all slots, 3 page 1 (higher bits ignored).
    enum { mirroring_vertical, mirroring_horizontal, mirroring_page_0, mirroring_page_1 };
    void set_mirroring_mode(int mode);
    // The page of each slot for those modes.
    static const uint8_t mirroring_mode_pages[4][4];
    // The nametable slot (0-3) shows 1 KB CHR ROM bank bank, read only.
    void set_nametable_chr(int slot, int bank);
    // The board's IRQ state or timing changed.
    void irq_timing_changed();
    // The picture unit draws the lines due at the access in progress, before
    // the board changes something they show.
    void picture_lines_due();

    // Header mirroring, the first 8 KB of CHR, the first and last 16 KB of PRG,
    // all $8000-$FFFF writes offered to claim_write, reg_block cleared.
    void base_power_on();
    // The first part of restore_registers: the record into reg_block, cut to
    // reg_block_size, the rest zero.
    void copy_registers(const mapper_regs_t& in);

    // The board variant an NES 2.0 header names (0: none named, or iNES 1).
    int submapper() const;
    // The cartridge's header mirroring, for boards that fall back on it.
    bool header_vertical_mirroring() const;
    bool header_four_screen() const;
    bool has_chr_rom() const;

    Nes_Machine* machine = nullptr;
    uint8_t* reg_block;
    int32_t reg_block_size = 0;
    int32_t chr_ram_bytes = 0x2000; // the board's usual CHR RAM, up to 32 KB
    const Nes_Cartridge* cartridge = nullptr;
    bool chr_ram_beside_rom_ = false;

private:
    // The picture unit, its sprites caught up to the access in progress.
    Nes_Picture_Unit& ppu_for_chr_change();
};
