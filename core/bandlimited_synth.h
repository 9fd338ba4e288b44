// Adds band-limited amplitude steps into a Bandlimited_Buffer. A synth holds a
// step kernel of `width` taps at 64 sub-sample phases and a volume; voices that
// share a volume share a synth. Two widths are used: Bandlimited_Synth<12> for
// voices with sharp edges and audible treble (the squares, the VRC6 squares,
// FME-7, Namco 106), Bandlimited_Synth<8> for the rest (triangle, noise, DMC,
// VRC6 sawtooth, VRC7).
#pragma once

#include <cstdint>

#include "core/bandlimited_buffer.h"

// Kernel construction, shared by both widths (core/bandlimited_buffer.cpp).
namespace bandlimited {
// Builds the 32 x width + 1 entries of a kernel whose phases each sum to 32768.
void build_kernel(int16_t* kernel, int width, const Bandlimited_Eq& eq);
// Makes every phase of the kernel add up to exactly kernel_sum.
void correct_phases(int16_t* kernel, int width, int32_t kernel_sum);
// Sets the volume: attenuates the kernel when the factor is small, and
// returns the integer step multiplier. Updates kernel_sum.
int32_t apply_volume(int16_t* kernel, int width, int32_t& kernel_sum, double volume_scale);
} // namespace bandlimited

template <int width> class Bandlimited_Synth {
    static_assert(width == 8 || width == 12, "kernels have 8 or 12 taps");

public:
    enum { kernel_size = 32 * width + 1 };

    Bandlimited_Synth() = default;

    // Rebuilds the kernel from the equaliser and keeps the volume.
    void set_treble_filter(const Bandlimited_Eq& eq) {
        bandlimited::build_kernel(kernel, width, eq);
        kernel_sum = 32768;
        if (volume_scale != 0) {
            double v = volume_scale;
            volume_scale = 0;
            set_volume(v);
        }
    }

    // One unit of step changes the 16-bit output by about scale x 65536.
    void set_volume(double scale) {
        if (scale == volume_scale) return;
        if (kernel_sum == 0) {
            bandlimited::build_kernel(kernel, width, Bandlimited_Eq());
            kernel_sum = 32768;
        }
        volume_scale = scale;
        step_scale = bandlimited::apply_volume(kernel, width, kernel_sum, scale);
    }

    void add_step(cpu_time_t time, int delta, Bandlimited_Buffer* buf) const {
        add_step_at(buf->position_of(time), delta, buf);
    }

    // Adds a step of delta units at a 16.16 output position: width
    // multiply-adds into consecutive cells, the second half mirrored.
    void add_step_at(uint32_t pos, int delta, Bandlimited_Buffer* buf) const {
        int32_t* out = buf->cells_at(pos) + (16 - width) / 2;
        int phase = int(pos >> 10) & 63;
        const int16_t* fwd = kernel + 64 - phase;
        const int16_t* rev = kernel + phase;
        int32_t d = delta * step_scale;
        for (int k = 0; k < width / 2; k++) {
            out[k] += d * fwd[64 * k];
            out[width - 1 - k] += d * rev[64 * k];
        }
    }

    double volume() const { return volume_scale; }
    int32_t scale() const { return step_scale; }
    int32_t sum() const { return kernel_sum; }
    const int16_t* kernel_table() const { return kernel; }

private:
    double volume_scale = 0;
    int32_t kernel_sum = 0;
    int32_t step_scale = 0;
    int16_t kernel[kernel_size] = {};
};
