// Namco 106, also sold as the 163 (mapper 19). Each 2 KB of $8000-$FFFF is
// a register: $8000-$BFFF the eight 1 KB CHR banks, $C000-$DFFF the
// nametable pages, $E000-$F7FF the PRG banks at $8000, $A000 and $C000 ($E000
// keeps the last bank), $F800 the sound address. $5000/$5800 hold a counter
// of CPU clocks in bits 0-14; with bit 15 set it raises the IRQ as it counts
// past $7FFF. The board has 8 KB of RAM at $6000; the wavetable sound's data
// port is $4800.
//
// Reads and writes of the counter see it as it stood at its last catch-up,
// not at the access itself: only the machine's catch-ups (before an IRQ, on
// a change of background display, at the frame's end) move it.

#include <cstddef>
#include <cstring>

#include "core/mappers/counter_clock.h"
#include "core/mappers/mapper_registry.h"
#include "core/mappers/namco106_sound.h"
#include "core/mappers/nes_mapper.h"
#include "core/mappers/sound_chip_board.h"
#include "core/nes_machine.h"

namespace {

// The register record, extended past its first 20 bytes with the sound
// memory, which the CPU reads back through $4800. A 20-byte record (older
// files) restores the registers and leaves the sound memory as it is.
struct namco106_state_t {
    uint8_t regs[16];     // last write to $8000 + $800 x i: 0-7 CHR, 8-11 nametables,
                          // 12-14 PRG at $8000/$A000/$C000, 15 sound address
    uint16_t irq_counter; // bit 15: counting towards an IRQ; bits 14-0: CPU clocks counted
    uint8_t irq_pending;  // the IRQ line is asserted
    uint8_t spare;        // 0
    uint8_t sound_ram[Namco106_Sound::ram_size];
    uint8_t sound_addr; // the address register as auto-increment left it
};
constexpr int32_t base_record_size = 20;
constexpr int32_t record_size = offsetof(namco106_state_t, sound_addr) + 1;
static_assert(offsetof(namco106_state_t, irq_counter) == 16);
static_assert(offsetof(namco106_state_t, sound_ram) == base_record_size);
static_assert(record_size == 149);

class Mapper_Namco106 : public Sound_Chip_Board<Namco106_Sound> {
public:
    Mapper_Namco106() {
        reg_block = state.regs;
        reg_block_size = record_size;
    }

    void power_on_registers() override {
        state.regs[12] = 0;
        state.regs[13] = 1;
        state.regs[14] = 0xFE;
        sound.reset();
    }

    void save_state(mapper_regs_t* out) const override {
        Nes_Mapper::save_state(out);
        std::memcpy(out->data + offsetof(namco106_state_t, sound_ram), sound.memory(),
                    Namco106_Sound::ram_size);
        out->data[offsetof(namco106_state_t, sound_addr)] = uint8_t(sound.addr());
    }

    void load_state(const mapper_regs_t& in) override {
        Nes_Mapper::load_state(in);
        if (in.count >= uint32_t(record_size))
            sound.restore_memory(state.sound_ram, state.sound_addr);
    }

    void write(cpu_time_t, uint32_t address, int data) override {
        int i = int(address >> 11) & 15;
        state.regs[i] = uint8_t(data);
        if (i < 8) {
            select_chr(uint32_t(i) * 0x400, 10, data);
        } else if (i < 12) {
            set_nametable_layout(state.regs[8] & 1, state.regs[9] & 1, state.regs[10] & 1,
                                 state.regs[11] & 1);
        } else if (i < 15) {
            if (i == 12 && (data & 0x40)) set_nametable_layout(0, 1, 0, 1);
            select_prg(0x8000 + uint32_t(i - 12) * 0x2000, 13, data & 0x3F);
        } else {
            sound.write_addr(data);
        }
    }

    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        switch (address & 0xF800) {
        case 0x4800: sound.write_data(time, data); return true;
        case 0x5000:
            advance_to(time);
            set_counter((state.irq_counter & 0xFF00) | data);
            return true;
        case 0x5800:
            advance_to(time);
            set_counter((state.irq_counter & 0x00FF) | (data << 8));
            return true;
        }
        return false;
    }

    int read(cpu_time_t time, uint32_t address) override {
        switch (address & 0xF800) {
        case 0x4800: return sound.read_data();
        case 0x5000:
            advance_to(time);
            state.irq_pending = 0;
            return state.irq_counter & 0xFF;
        case 0x5800:
            advance_to(time);
            state.irq_pending = 0;
            return state.irq_counter >> 8;
        }
        return -1;
    }

    void advance_to(cpu_time_t time) override {
        int32_t n = state.irq_counter + clock.catch_up(time);
        if (state.irq_counter & 0x8000) {
            if (n > 0xFFFF) {
                state.irq_pending = 1;
                state.irq_counter = 0xFFFF;
            } else {
                state.irq_counter = uint16_t(n);
            }
        } else {
            // Without bit 15 the count runs but stops short of it.
            state.irq_counter = uint16_t(n < 0x7FFF ? n : 0x7FFF);
        }
    }

    cpu_time_t irq_due_time(cpu_time_t present) override {
        if (state.irq_pending) return present;
        if (state.irq_counter & 0x8000) return clock.after(0x10000 - state.irq_counter);
        return no_irq;
    }

    void finish_frame(cpu_time_t time) override {
        clock.finish_frame(*this, time);
        Sound_Chip_Board::finish_frame(time);
    }

    void rebuild_banks() override {
        clock.restart();
        machine->set_save_ram_mode(true, false);
        machine->route_to_mapper(0x4800, 0x800, true, true);
        machine->route_to_mapper(0x5000, 0x1000, true, true);
        for (uint32_t i = 0; i < 16; i++) write(0, 0x8000 + 0x800 * i, state.regs[i]);
    }

private:
    void set_counter(int value) {
        state.irq_counter = uint16_t(value);
        state.irq_pending = 0;
        irq_timing_changed();
    }

    namco106_state_t state = {};
    Counter_Clock clock;
};

const mapper_row_t rows[] = {
    {19, any_submapper, "Namco 106/163", new_board<Mapper_Namco106>},
};
const Mapper_Family family(rows);

} // namespace
