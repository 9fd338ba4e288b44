#include "core/sound_voices.h"

#include "core/sound_unit.h"

namespace {

// Noise periods in CPU clocks, indexed by bits 3-0 of $400E.
constexpr int16_t noise_periods[16] = {4,   8,   16,  32,  64,  96,   128,  160,
                                       202, 254, 380, 508, 762, 1016, 2034, 4068};

} // namespace

// Envelope

void Envelope_Voice::clock_envelope() {
    // The low four bits serve as the divider's reload: with 3, the level falls once every four
    // clocks.
    int period = regs[0] & 15;
    if (reg_dirty[3]) {
        reg_dirty[3] = false;
        env_delay = period;
        env_level = 15;
    } else if (--env_delay < 0) {
        env_delay = period;
        // At level 0 the envelope stays there unless bit 5 is set; then 0 - 1 masked to four bits
        // wraps to 15 and the decay repeats.
        if (env_level || (regs[0] & 0x20)) env_level = (env_level - 1) & 15;
    }
}

// Square

void Square_Voice::reset() {
    // The phase survives a reset. The length counter and registers are dealt with by the register
    // writes in Nes_Sound_Unit::reset.
    sweep_delay = 0;
    delay = 0;
    last_level = 0;
    env_level = 0;
    env_delay = 0;
}

// The divider reloads both when it runs out and after a write to the sweep register, which sets
// the same dirty flag. Only running out can change the period.
void Square_Voice::clock_sweep(int adjust) {
    if (--sweep_delay < 0) {
        reg_dirty[1] = true;
        int p = period();
        int shift = regs[1] & 7;
        if (shift && (regs[1] & 0x80) && p >= 8) {
            int change = p >> shift;
            // Square 1 negates in ones' complement, square 2 in two's.
            if (regs[1] & 0x08) change = adjust - change;
            // With p = 256 and a shift of 2, adding gives 320; negating gives 191 for square 1
            // (adjust -1) and 192 for square 2. A result of 0x800 or more is dropped and the
            // registers keep the old period.
            if (p + change < 0x800) {
                p += change;
                regs[2] = uint8_t(p);
                // The upper five bits are preserved, and reg_dirty[3] is not set, so a sweep does
                // not restart the envelope.
                regs[3] = uint8_t((regs[3] & ~7) | ((p >> 8) & 7));
            }
        }
    }
    if (reg_dirty[1]) {
        reg_dirty[1] = false;
        sweep_delay = (regs[1] >> 4) & 7;
    }
}

void Square_Voice::run(cpu_time_t time, cpu_time_t end) {
    const int p = period();
    const int timer = 2 * p + 2;

    int volume = this->volume();
    // The sweep unit mutes the voice when its target would overflow, even with
    // the sweep disabled.
    bool sounds = output && length_counter && volume && p >= 8 &&
                  p + ((regs[1] & 0x08) ? 0 : p >> (regs[1] & 7)) < 0x800;
    if (!sounds) {
        if (output && last_level) {
            synth->add_step(time, -last_level, output);
            last_level = 0;
        }
        // A muted voice keeps its phase moving, so it comes back where it would have been.
        // Rounding up counts the events before end: 20 clocks at a timer of 8 hold three, at 0, 8
        // and 16, leaving a delay of 4.
        time += delay;
        if (end > time) {
            int n = (end - time + timer - 1) / timer;
            phase = (phase + n) & 7;
            time += n * timer;
        }
        delay = time - end;
        return;
    }

    // Duties 0-2 are high for 1, 2 and 4 of 8 steps from phase 0; duty 3 is
    // duty 1 inverted (high from phase 2 to 7).
    int d = regs[0] >> 6;
    int duty = 1 << d;
    int amp = 0;
    if (d == 3) {
        duty = 2;
        amp = volume;
    }
    if (phase < duty) amp ^= volume;
    if (int delta = amp - last_level) synth->add_step(time, delta, output);
    last_level = amp;

    time += delay;
    if (time < end) {
        Bandlimited_Buffer* const out = output;
        const Square_Synth* const s = synth;
        // Since amp is either 0 or volume, this is the last edge taken: +volume when high, -volume
        // when low. Negating it gives the next edge, and (delta + volume) >> 1 turns it back into
        // a level.
        int delta = 2 * amp - volume;
        int ph = phase;
        do {
            ph = (ph + 1) & 7;
            if (ph == 0 || ph == duty) {
                delta = -delta;
                s->add_step(time, delta, out);
            }
            time += timer;
        } while (time < end);
        phase = ph;
        last_level = (delta + volume) >> 1;
    }
    delay = time - end;
}

// Triangle

void Triangle_Voice::reset() {
    linear_counter = 0;
    phase = 1;
    delay = 0;
    last_level = 0;
}

void Triangle_Voice::clock_linear_counter() {
    if (reg_dirty[3])
        linear_counter = regs[0] & 0x7F;
    else if (linear_counter)
        linear_counter--;
    // While bit 7 is set the reload flag stays up, so the counter is reloaded on every clock and
    // does not run down.
    if (!(regs[0] & 0x80)) reg_dirty[3] = false;
}

void Triangle_Voice::run(cpu_time_t time, cpu_time_t end) {
    const int timer = (((regs[3] & 7) << 8) | regs[2]) + 1;
    // Periods below 3 would be ultrasonic: the voice holds its level instead.
    const bool runs = length_counter && linear_counter && timer >= 3;
    if (!output) {
        time += delay;
        delay = 0;
        if (runs) {
            if (end > time) {
                int n = (end - time + timer - 1) / timer;
                // The phase steps down through 32..1, as in the loop below.
                phase = ((phase - 1 - n) & 31) + 1;
                time += n * timer;
            }
            delay = time - end;
        }
        return;
    }

    int amp = level_of(phase);
    if (int delta = amp - last_level) synth.add_step(time, delta, output);
    last_level = amp;
    // A stopped triangle holds its level instead of stepping to 0, and its phase is kept. With
    // delay at 0, its first step comes at the start of the run in which it resumes.
    if (!runs) {
        delay = 0;
        return;
    }

    time += delay;
    if (time < end) {
        Bandlimited_Buffer* const out = output;
        int n = phase;
        int dir = 1;
        // Phases 32 to 17 fall and 16 to 1 rise. Each half is walked with n from 16 to 1 and a
        // fixed direction, and the two are joined again after the loop.
        if (n > 16) {
            n -= 16;
            dir = -1;
        }
        do {
            if (n == 1) {
                // The top and bottom levels are held for two steps.
                dir = -dir;
                n = 16;
            } else {
                synth.add_step(time, dir, out);
                n--;
            }
            time += timer;
        } while (time < end);
        phase = dir < 0 ? n + 16 : n;
        last_level = level_of(phase);
    }
    delay = time - end;
}

// Noise

void Noise_Voice::reset() {
    // The register must not be zero: the feedback of an all-zero register is zero, so it would
    // never change again.
    lfsr = 0x4000;
    env_level = 0;
    env_delay = 0;
    delay = 0;
    last_level = 0;
}

void Noise_Voice::run(cpu_time_t time, cpu_time_t end) {
    const int period = noise_periods[regs[2] & 15];
    if (!output) {
        time += delay;
        if (end > time) time += period * ((end - time + period - 1) / period);
        delay = time - end;
        return;
    }

    int volume = length_counter ? this->volume() : 0;
    int amp = (lfsr & 1) ? volume : 0;
    if (int delta = amp - last_level) synth.add_step(time, delta, output);
    last_level = amp;

    time += delay;
    if (time < end) {
        if (volume) {
            // Feedback from bit 1, or bit 6 in the short mode.
            const int tap = (regs[2] & 0x80) ? 8 : 13;
            Bandlimited_Buffer* const out = output;
            // Time and buffer position advance in parallel, so the conversion from clocks is made
            // once and not for each step.
            const uint32_t pos_step = uint32_t(period) * out->clock_factor();
            uint32_t pos = out->position_of(time);
            int delta = 2 * amp - volume;
            int bits = lfsr;
            do {
                // The output follows bit 0, which takes bit 1's value next.
                if ((bits + 1) & 2) {
                    delta = -delta;
                    synth.add_step_at(pos, delta, out);
                }
                time += period;
                pos += pos_step;
                // For example, 0x4001 in long mode has bit 0 set and bit 1 clear, so a 1 is fed
                // into bit 14 and the result is 0x6000.
                bits = (((bits & 1) ^ (((bits << tap) >> 14) & 1)) << 14) | (bits >> 1);
            } while (time < end);
            lfsr = bits;
            last_level = (delta + volume) >> 1;
        } else {
            time += period * ((end - time + period - 1) / period);
            // Approximation: a muted noise advances its long-mode register by
            // one step per run, not one per period.
            if (!(regs[2] & 0x80)) lfsr = (((lfsr ^ (lfsr >> 1)) & 1) << 14) | (lfsr >> 1);
        }
    }
    delay = time - end;
}

namespace {

// The long mode's step as a map on the 15 register bits, and its powers.
// Stepping is linear over XOR, so 2^i steps take a register to the XOR of
// where they take its low and high byte: jumps[i][0][low] ^ jumps[i][1][high].
// n steps are the jumps of n's bits.
struct lfsr_jumps_t {
    uint16_t jumps[15][2][256];
    constexpr lfsr_jumps_t() : jumps() {
        uint16_t map[15] = {}; // where 2^i steps take each single bit
        for (int j = 0; j < 15; j++) {
            int bit = 1 << j;
            map[j] = uint16_t((((bit ^ (bit >> 1)) & 1) << 14) | (bit >> 1));
        }
        for (int i = 0; i < 15; i++) {
            for (int half = 0; half < 2; half++) {
                for (int b = 0; b < 256; b++) {
                    int bits = (b << (8 * half)) & 0x7FFF, out = 0;
                    for (int j = 0; j < 15; j++)
                        if (bits >> j & 1) out ^= map[j];
                    jumps[i][half][b] = uint16_t(out);
                }
            }
            uint16_t next[15] = {};
            for (int j = 0; j < 15; j++)
                next[j] = jumps[i][0][map[j] & 0xFF] ^ jumps[i][1][map[j] >> 8];
            for (int j = 0; j < 15; j++) map[j] = next[j];
        }
    }
};
constexpr lfsr_jumps_t lfsr_jumps;

// The long mode's register repeats after 32767 steps from any state but 0
// (which stays 0).
constexpr int64_t lfsr_cycle = 32767;

} // namespace

int Noise_Voice::lfsr_after(int bits, int64_t n) {
    n %= lfsr_cycle;
    for (int i = 0; n; i++, n >>= 1)
        if (n & 1) bits = lfsr_jumps.jumps[i][0][bits & 0xFF] ^ lfsr_jumps.jumps[i][1][bits >> 8];
    return bits;
}

void Noise_Voice::run_reads(cpu_time_t time, cpu_time_t first, cpu_time_t period,
                            cpu_time_t count) {
    if (count <= 0) return;
    // The first read as it comes; from there on every run starts where the
    // one before ended and nothing but the timer and the register moves.
    if (first - 1 > time) {
        run(time, first - 1);
        time = first - 1;
    }
    if (first > time) run(time, first);
    const int64_t reads = count - 1;
    if (reads == 0) return;

    // The runs of the reads first + k x period, k = 1 .. reads: a long one up
    // to a clock before the read and a one-clock one up to it. Each run that
    // holds a timer event steps the register once.
    const int64_t n = noise_periods[regs[2] & 15];
    const int64_t p = period;
    const int64_t next = int64_t(first) + delay; // the next timer event
    const int64_t end = int64_t(first) + reads * p;
    if (next >= end) {
        delay = int(next - end);
        return;
    }
    const int64_t events = (end - next + n - 1) / n;
    delay = int(next + events * n - end);
    int64_t steps = events; // no run holds two events while they are n >= p apart
    if (n < p) {
        // Read k1's runs hold the first event; every later long run, as long
        // as a timer period or longer, holds one.
        const int64_t k1 = (next - first) / p + 1;
        steps = (next < first + k1 * p - 1) + (reads - k1);
        // The one-clock runs that hold an event: first + k x p - 1 on the
        // timer's grid, which repeats every n / gcd(p, n) reads.
        int64_t a = p % n, b = n;
        while (b) {
            int64_t r = a % b;
            a = b;
            b = r;
        }
        const int64_t repeat = n / a;
        for (int64_t k = k1; k < k1 + repeat && k <= reads; k++) {
            if ((first + k * p - 1 - next) % n == 0) {
                steps += (reads - k) / repeat + 1;
                break;
            }
        }
    }
    lfsr = lfsr_after(lfsr, steps);
}

// DMC

namespace {

// DMC periods in CPU clocks, indexed by bits 3-0 of $4010.
constexpr int16_t dmc_periods[16] = {428, 380, 340, 320, 286, 254, 226, 214,
                                     190, 160, 142, 128, 106, 84,  72,  54};

// How a direct write to $4011 sounds: the DAC's response is not linear, so a
// jump of the level by n gives a smaller pop than n steps of the sample
// shifter would suggest.
constexpr uint8_t dac_levels[128] = {
    0,  1,  2,  3,  4,  5,  6,  7,  7,  8,  9,  10, 11, 12, 13, 14, 15, 15, 16, 17, 18, 19,
    20, 20, 21, 22, 23, 24, 24, 25, 26, 27, 27, 28, 29, 30, 31, 31, 32, 33, 33, 34, 35, 36,
    36, 37, 38, 38, 39, 40, 41, 41, 42, 43, 43, 44, 45, 45, 46, 47, 47, 48, 48, 49, 50, 50,
    51, 52, 52, 53, 53, 54, 55, 55, 56, 56, 57, 58, 58, 59, 59, 60, 60, 61, 61, 62, 63, 63,
    64, 64, 65, 65, 66, 66, 67, 67, 68, 68, 69, 70, 70, 71, 71, 72, 72, 73, 73, 74, 74, 75,
    75, 75, 76, 76, 77, 77, 78, 78, 79, 79, 80, 80, 81, 81, 82, 82, 82, 83};

} // namespace

void Dmc_Voice::reset() {
    address = 0;
    dac = 0;
    sample_byte = 0;
    bits_left = 1;
    shift_bits = 0;
    byte_ready = false;
    silent = true;
    irq_due_time = never;
    irq_flag = false;
    irq_enabled = false;
    delay = 0;
    last_level = 0;
    period = dmc_periods[0];
}

cpu_time_t Dmc_Voice::next_fetch_due(cpu_time_t run_time) const {
    if (!length_counter) return never;
    // A fetch happens when the shifter takes the waiting byte, at the event with bits_left at 1.
    // With delay 100, bits_left 3 and period 428, that is 956 clocks away.
    return run_time + delay + (bits_left - 1) * period;
}

void Dmc_Voice::write_register(int reg, int data) {
    if (reg == 0) {
        period = dmc_periods[data & 15];
        // The interrupt needs bit 7 set and bit 6 clear, because a looping sample has no end to
        // report.
        irq_enabled = (data & 0xC0) == 0x80;
        bool was_set = irq_flag;
        if (!irq_enabled) irq_flag = false;
        recalc_irq(apu->dmc_run_time);
        // Acknowledging through $4010 must release the interrupt line too.
        if (was_set && !irq_flag) apu->update_irq();
    } else if (reg == 1) {
        int old = dac;
        dac = data & 0x7F;
        // The next run emits dac - last_level, so this makes it dac_levels[dac] - dac_levels[old].
        // A write of 127 over 0 sets last_level to 44 and gives a step of 83. In the nonlinear mix
        // the full difference is kept.
        if (!nonlinear) last_level = dac_levels[old] + dac - dac_levels[dac];
    }
}

void Dmc_Voice::recalc_irq(cpu_time_t run_time) {
    cpu_time_t irq = never;
    // The flag rises with the fetch that empties the length counter, eight periods per byte after
    // the next fetch. Two bytes left, bits_left 8, period 54 and no delay give 15 * 54 + 1 = 811.
    // The extra clock is there because run handles only events before end.
    if (irq_enabled && length_counter)
        irq = run_time + delay + ((length_counter - 1) * 8 + bits_left - 1) * period + 1;
    if (irq != irq_due_time) {
        irq_due_time = irq;
        apu->update_irq();
    }
}

void Dmc_Voice::start(cpu_time_t run_time) {
    address = 0x4000 + regs[2] * 0x40;
    length_counter = regs[3] * 16 + 1;
    // An empty buffer is filled at once; one still holding a byte delays the first fetch until the
    // shifter takes it. The prediction comes afterwards because the fetch lowers length_counter.
    fetch();
    recalc_irq(run_time);
}

void Dmc_Voice::fetch() {
    if (byte_ready || !length_counter) return;
    sample_byte = reader ? reader(reader_data, 0x8000 + address) & 0xFF : 0;
    // The address is an offset from 0x8000, so after 0xFFFF the sample continues at 0x8000.
    address = (address + 1) & 0x7FFF;
    byte_ready = true;
    if (--length_counter == 0) {
        if (regs[0] & 0x40) {
            address = 0x4000 + regs[2] * 0x40;
            length_counter = regs[3] * 16 + 1;
        } else {
            // Register $4015 starts a sample only when this bit was clear, so it must drop here
            // for the next write to start one.
            apu->voice_enables_ &= ~0x10;
            irq_flag = irq_enabled;
            irq_due_time = never;
            apu->update_irq();
        }
    }
}

void Dmc_Voice::run(cpu_time_t time, cpu_time_t end) {
    if (output) {
        if (int delta = dac - last_level) synth.add_step(time, delta, output);
    } else {
        // Unrouted, the shifter leaves the DAC alone, but bytes are still fetched on time, so
        // sample length and interrupt do not depend on routing.
        silent = true;
    }
    last_level = dac;

    time += delay;
    if (time < end) {
        if (silent && !byte_ready) {
            // Nothing to play or fetch: only the bit clock is counted. The
            // remainder must be taken towards minus infinity, since the idle
            // count runs far below zero.
            int n = (end - time + period - 1) / period;
            // With bits_left 3 and n = 5 the count goes 2, 1, 8, 7, 6, and floor_mod(-3, 8) + 1 is
            // 6.
            bits_left = floor_mod(bits_left - 1 - n, 8) + 1;
            time += n * period;
        } else {
            Bandlimited_Buffer* const out = output;
            do {
                if (!silent) {
                    int step = (shift_bits & 1) ? 2 : -2;
                    shift_bits >>= 1;
                    // The unsigned compare rejects both ends at once. A step that would leave 0 to
                    // 127 is skipped, not clamped: 126 stays 126 on a 1 bit.
                    if (unsigned(dac + step) <= 127) {
                        dac += step;
                        synth.add_step(time, step, out);
                    }
                }
                time += period;
                if (bits_left == 1) {
                    bits_left = 8;
                    if (byte_ready) {
                        shift_bits = sample_byte;
                        // This must be cleared before fetch, which returns at once while a byte is
                        // waiting.
                        byte_ready = false;
                        silent = !out;
                        fetch();
                    } else {
                        silent = true;
                    }
                } else {
                    bits_left--;
                }
            } while (time < end);
            last_level = dac;
        }
    }
    delay = time - end;
}
