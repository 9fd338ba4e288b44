// Band-limited sound: every source reports its level changes as steps at CPU
// clock times; a Bandlimited_Buffer accumulates the spread-out steps of one
// output channel and is read out as 16-bit samples by integrating its cells.
// Bandlimited_Eq holds the treble settings from which a synth's step kernel is
// computed (core/bandlimited_synth.h).
#pragma once

#include <cstdint>

#include "core/nes_types.h"

// Treble equaliser settings.
struct Bandlimited_Eq {
    double treble_level_db; // gain at half the sample rate; limited to -300..5
    int32_t rolloff_hz;     // where the treble roll-off begins; 0 = from 0 Hz
    int32_t sample_rate;    // output rate in Hz
    int32_t cutoff_hz;      // low-pass corner; 0 = chosen from the kernel width

    Bandlimited_Eq(double treble_db = -8.0, long rolloff = 0, long rate = 44100, long cutoff = 0)
        : treble_level_db(treble_db), rolloff_hz(int32_t(rolloff)), sample_rate(int32_t(rate)),
          cutoff_hz(int32_t(cutoff)) {}

    // Fills out[0..n-1] with the windowed half kernel (the part up to the centre)
    // at 64 points per output sample.
    void half_kernel(float* out, int n) const;
};

class Bandlimited_Buffer {
public:
    enum {
        // Cells behind the capacity: a step spreads up to 14 cells past its own
        // sample, and the last sample of a frame must still have them.
        guard_cells = 18,
        // The most samples a 16.16 position can address, less the guard and a
        // kernel's reach.
        max_capacity = 65535 - guard_cells - 64,
    };
    // Output rates the buffers accept; others are limited to this range. The
    // per-clock factors of the sound chips assume no more than 48000 Hz.
    static constexpr long min_rate = 6000;
    static constexpr long max_rate = 48000;

    Bandlimited_Buffer();
    ~Bandlimited_Buffer();
    Bandlimited_Buffer(const Bandlimited_Buffer&) = delete;
    Bandlimited_Buffer& operator=(const Bandlimited_Buffer&) = delete;

    // Sizes the buffer for rate samples per second and length_ms milliseconds
    // (0 = as long as possible) and clears it. "Out of memory" leaves the buffer
    // as it was.
    emu_error_t set_output_rate(long rate, long length_ms = 0);
    void set_clock_rate(long rate);
    void set_bass_cutoff(int hz);
    void clear(bool whole = true);

    // 16.16 output position of a clock time in the current frame.
    uint32_t position_of(cpu_time_t time) const {
        return uint32_t(time) * clock_factor_ + write_pos;
    }
    // Ends a frame of time clocks: its samples become readable.
    void finish_frame(cpu_time_t time);
    long samples_ready() const { return long(write_pos >> 16); }
    // Removes count samples that have been read.
    void consume_samples(long count);
    // Removes count samples without moving cells (for a buffer known to be silent).
    void skip_samples(long count);

    long sample_rate() const { return sample_rate_; }
    long clock_rate() const { return clock_rate_; }
    int length_ms() const { return length_ms_; }
    int bass_cutoff() const { return bass_cutoff_; }
    int highpass_shift() const { return highpass_shift_; }
    uint32_t clock_factor() const { return clock_factor_; } // samples per clock, 16.16
    long capacity() const { return cell_count; }

    // Reading: integrate cells from the start of the array, then store the
    // integrator back and consume what was read (see read_samples).
    const int32_t* cells() const { return cells_; }
    int32_t* cells() { return cells_; }
    int32_t integrator() const { return integrator_; }
    void set_integrator(int32_t v) { integrator_ = v; }

    // Reads count samples of this buffer alone into out (clamped to 16 bits,
    // written every stride values) and consumes them. Returns the count read.
    long read_samples(int16_t* out, long count, int stride = 1);

    // The cell index a step at position pos starts from. Out-of-range positions
    // (which correct callers never produce) land on the guard cells instead of
    // outside the array.
    int32_t* cells_at(uint32_t pos) {
        uint32_t s = pos >> 16;
        return cells_ + (s < step_limit ? s : step_limit);
    }

private:
    uint32_t clock_factor_ = 0x7FFFFFFF;
    uint32_t write_pos = 0;
    int32_t* cells_;
    int32_t cell_count = 0;
    uint32_t step_limit = 0;
    int32_t integrator_ = 0;
    int32_t highpass_shift_ = 0;
    long sample_rate_ = 0;
    long clock_rate_ = 0;
    int bass_cutoff_ = 16;
    int length_ms_ = 0;
    // Cells of an unsized buffer, so that a stray step never writes through null.
    int32_t idle_cells[guard_cells] = {};
};

// Limits a sum of channel contributions (each integrator >> 14) to 16 bits:
// 32767 above, -32768 below.
inline int16_t clamp_sample(int32_t s) {
    if (int16_t(s) != s) s = 0x7FFF - (s >> 31);
    return int16_t(s);
}
