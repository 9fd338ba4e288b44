// NES-EVENT (mapper 105, the Nintendo World Championships 1990 cartridge):
// an MMC1 whose CHR lines drive two 128 KB PRG chips and a competition
// timer. The 8 KB of CHR RAM is not banked. CHR register 0:
// - bit 4 holds the timer at 0 with its IRQ acknowledged while set;
// - bit 3 0: the first chip, 32 KB bank from bits 1-2; 1: the second chip,
//   banked by the MMC1's PRG register (bits 0-2) in its usual layouts.
// From power-on the first 32 KB stays mapped until bit 4 has been set and
// then cleared once. The timer counts CPU clocks up to 2^29 + DIP x 2^25
// (DIP 0-15, the switches on the board) and then raises the IRQ; the DIP is
// 4 here, the 6.25 minutes the competition's cartridges usually ran.

#include "core/mappers/counter_clock.h"
#include "core/mappers/mapper_registry.h"
#include "core/mappers/mmc1.h"
#include "core/nes_machine.h"

namespace {

// record.extra: 0 unlock step (0 locked, 1 bit 4 seen set, 2 unlocked),
// 1 IRQ pending, 2-3 spare, 4-7 the timer in CPU clocks (little-endian).
enum { extra_unlock = 0, extra_pending = 1, extra_timer = 4, extra_bytes = 8 };

constexpr int dip_switches = 4;
constexpr uint32_t timer_end = (1u << 29) + (uint32_t(dip_switches) << 25);

constexpr int timer_hold = 0x10; // CHR register 0
constexpr int second_chip = 0x08;

class Mapper_Nes_Event : public Mapper_Mmc1 {
public:
    Mapper_Nes_Event() : Mapper_Mmc1(extra_bytes) {}

    void write(cpu_time_t time, uint32_t address, int data) override {
        advance_to(time);
        Mapper_Mmc1::write(time, address, data);
        irq_timing_changed();
    }

    void advance_to(cpu_time_t time) override {
        int32_t elapsed = clock.catch_up(time);
        if (!elapsed || (state.regs[1] & timer_hold)) return;
        uint32_t t = timer();
        if (t < timer_end) {
            t = timer_end - t <= uint32_t(elapsed) ? timer_end : t + uint32_t(elapsed);
            set_timer(t);
            if (t == timer_end) record.extra[extra_pending] = 1;
        }
    }

    cpu_time_t irq_due_time(cpu_time_t present) override {
        advance_to(present);
        if (record.extra[extra_pending]) return present;
        if (state.regs[1] & timer_hold) return no_irq;
        uint32_t left = timer_end - timer();
        if (left > uint32_t(no_irq)) return no_irq;
        return clock.after(int32_t(left));
    }

    void finish_frame(cpu_time_t time) override {
        clock.finish_frame(*this, time);
        Mapper_Mmc1::finish_frame(time);
    }

    void rebuild_banks() override {
        clock.restart();
        Mapper_Mmc1::rebuild_banks();
    }

protected:
    void update(int r) override {
        if (r == 0) update_mirroring();
        const uint8_t* regs = state.regs;
        uint8_t& unlock = record.extra[extra_unlock];
        if (r == 1 && (regs[1] & timer_hold)) {
            set_timer(0);
            record.extra[extra_pending] = 0;
            if (unlock == 0) unlock = 1;
        } else if (r == 1 && unlock == 1) {
            unlock = 2;
        }
        if (unlock < 2)
            select_prg(0x8000, 15, 0);
        else if (!(regs[1] & second_chip))
            select_prg(0x8000, 15, (regs[1] >> 1) & 3);
        else
            update_prg(8 | (regs[3] & 7), 7);
    }

private:
    uint32_t timer() const {
        const uint8_t* t = &record.extra[extra_timer];
        return uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
    }
    void set_timer(uint32_t v) {
        uint8_t* t = &record.extra[extra_timer];
        for (int i = 0; i < 4; i++) t[i] = uint8_t(v >> (8 * i));
    }

    Counter_Clock clock;
};

const mapper_row_t rows[] = {
    {105, any_submapper, "NES-EVENT", new_board<Mapper_Nes_Event>},
};
const Mapper_Family family(rows);

} // namespace
