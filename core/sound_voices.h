// The five voices of the console's sound unit: two squares, the triangle, the
// noise and the delta-modulation sample voice (DMC). Each runs lazily from one
// time to another and reports its level changes as band-limited steps.
#pragma once

#include <cstdint>

#include "core/bandlimited_synth.h"
#include "core/nes_types.h"

class Nes_Sound_Unit;

typedef Bandlimited_Synth<12> Square_Synth;
typedef Bandlimited_Synth<8> Voice_Synth;

// What the length counter starts from, by the top five bits of the write to
// a voice's fourth register ($4003, $4007, $400B, $400F; the MMC5's pulses
// take the same values).
inline constexpr uint8_t length_table[32] = {10, 254, 20,  2,  40, 4,  80, 6,  160, 8,  60,
                                             10, 14,  12,  26, 14, 12, 16, 24, 18,  48, 20,
                                             96, 22,  192, 24, 72, 26, 16, 28, 32,  30};

struct Sound_Voice {
    uint8_t regs[4];
    bool reg_dirty[4];
    Bandlimited_Buffer* output;
    int length_counter; // 0 = silenced; for the DMC, bytes still to fetch
    int delay;          // CPU clocks from the end of the last run to the next timer event
    int last_level;     // level most recently put into the buffer

    // Decrements the length counter unless the first register halts it.
    void clock_length(int halt_mask) {
        if (length_counter && !(regs[0] & halt_mask)) length_counter--;
    }
};

struct Envelope_Voice : Sound_Voice {
    int env_level; // 0-15
    int env_delay; // divider count

    void clock_envelope();
    // Constant volume (bit 4) or the envelope.
    int volume() const { return (regs[0] & 0x10) ? (regs[0] & 15) : env_level; }
};

struct Square_Voice : Envelope_Voice {
    int phase;       // 0-7 within the duty sequence
    int sweep_delay; // divider count
    Square_Synth* synth;

    int period() const { return ((regs[3] & 7) << 8) | regs[2]; }
    void clock_sweep(int adjust);
    void run(cpu_time_t time, cpu_time_t end);
    void reset();
};

struct Triangle_Voice : Sound_Voice {
    int phase; // 1-32: 1-16 give levels 15..0, 17-32 give 0..15
    int linear_counter;
    Voice_Synth synth;

    // The level of a phase.
    static int level_of(int phase) { return phase <= 16 ? 16 - phase : phase - 17; }
    void clock_linear_counter();
    void run(cpu_time_t time, cpu_time_t end);
    void reset();
};

struct Noise_Voice : Envelope_Voice {
    int lfsr; // 15-bit shift register
    Voice_Synth synth;

    void run(cpu_time_t time, cpu_time_t end);
    void reset();
    // Muted with an output in the long mode, the register moves on once per
    // run that holds a timer event, so what it ends at depends on how time is
    // split into runs (see run).
    bool counts_runs() const {
        return output && !(regs[2] & 0x80) && !(length_counter && volume());
    }
    // The runs of reads of $4015 at first + k x period for k = 0 .. count - 1,
    // from time: each read runs the voice to one clock before it and then to
    // it. Only while counts_runs() holds.
    void run_reads(cpu_time_t time, cpu_time_t first, cpu_time_t period, cpu_time_t count);
    // The long mode's register after n steps.
    static int lfsr_after(int lfsr, int64_t n);
};

struct Dmc_Voice : Sound_Voice {
    int address;             // next fetch address minus $8000, 0-$7FFF
    int period;              // CPU clocks per output bit
    int sample_byte;         // the byte fetched ahead
    int bits_left;           // bits left in the shift register, 1-8
    int shift_bits;          // the shift register
    bool byte_ready;         // sample_byte holds an unconsumed byte
    bool silent;             // the shift register is not driving the output
    int dac;                 // output level 0-127
    cpu_time_t irq_due_time; // DMC interrupt if nothing changes, or never
    bool irq_enabled;
    bool irq_flag;
    bool nonlinear; // the nonlinear mix is active
    int (*reader)(void* ctx, int address);
    void* reader_data;
    Nes_Sound_Unit* apu;
    Voice_Synth synth;

    cpu_time_t next_fetch_due(cpu_time_t run_time) const;
    void write_register(int reg, int data);
    void recalc_irq(cpu_time_t run_time);
    void start(cpu_time_t run_time);
    void fetch();
    void run(cpu_time_t time, cpu_time_t end);
    void reset();
};
