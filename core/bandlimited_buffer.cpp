#include "core/bandlimited_buffer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/bandlimited_synth.h"

// Equaliser

void Bandlimited_Eq::half_kernel(float* out, int n) const {
    // A rate of 0 (no output attached yet) would make every term below NaN.
    double half_rate = sample_rate > 0 ? sample_rate * 0.5 : 22050.0;
    double oversample = cutoff_hz > 0 ? half_rate / cutoff_hz : 144.0 / n + 0.85;
    double cutoff = rolloff_hz * oversample / half_rate;
    if (cutoff > 0.999) cutoff = 0.999;
    if (cutoff < 0) cutoff = 0;
    double treble = treble_level_db;
    if (!(treble >= -300.0)) treble = -300.0; // also catches NaN
    if (treble > 5.0) treble = 5.0;

    // Windowed sinc with a treble slope: a sum of cosines from 0 to the cutoff
    // at full level, then falling geometrically to the treble level at half
    // the sample rate.
    const double m = 4096.0;
    const double pi = 3.14159265358979323846;
    double r = std::pow(10.0, treble * (1.0 / (20.0 * 4096.0)) / (1.0 - cutoff));
    double pan = std::pow(r, m - m * cutoff);
    double step = (pi / 2.0 / 4096.0) / (64.0 * oversample);
    for (int i = 0; i < n; i++) {
        double angle = (2.0 * (i - n) + 1.0) * step;
        double c_angle = std::cos(angle);
        double cn = std::cos(m * cutoff * angle);
        double cn1 = std::cos((m * cutoff - 1.0) * angle);
        double c = (r * std::cos((m - 1.0) * angle) - std::cos(m * angle)) * pan - r * cn1 + cn;
        double d = 1.0 + r * (r - 2.0 * c_angle);
        double b = 2.0 - 2.0 * c_angle;
        double a = 1.0 - c_angle - cn + cn1;
        out[i] = float((a * d + c * b) / (b * d));
    }
    // Half of a Hamming window, reaching 1 at the centre.
    for (int i = 0; i < n; i++) out[i] *= float(0.54 - 0.46 * std::cos(i * pi / (n - 1)));
}

// Kernel

namespace bandlimited {

void build_kernel(int16_t* kernel, int width, const Bandlimited_Eq& eq) {
    enum { max_points = 32 * (12 - 1) };
    const int n = 32 * (width - 1);
    float fine[max_points + 128];
    std::memset(fine, 0, 64 * sizeof fine[0]);
    eq.half_kernel(fine + 64, n);
    for (int i = 0; i < 64; i++) fine[64 + n + i] = fine[64 + n - 1 - i];

    double total = 0;
    for (int i = 0; i < n; i++) total += fine[64 + i];
    // A degenerate equaliser can sum to nothing; a flat kernel is still safe.
    double rescale = (total != 0 && std::isfinite(total)) ? 16384.0 / total : 0.0;

    // Each entry is the fine kernel summed over one output sample: the
    // difference of two running sums, 64 fine steps apart.
    double sum = 0, next = 0;
    for (int i = 0; i <= 32 * width; i++) {
        double v = std::floor((next - sum) * rescale + 0.5);
        if (!(v >= -32768.0)) v = -32768.0;
        if (v > 32767.0) v = 32767.0;
        kernel[i] = int16_t(v);
        sum += fine[i];
        next += fine[i + 64];
    }
    correct_phases(kernel, width, 32768);
}

void correct_phases(int16_t* kernel, int width, int32_t kernel_sum) {
    const int size = 32 * width + 1;
    for (int p = 63; p >= 31; p--) {
        int p2 = 62 - p;
        int32_t err = kernel_sum;
        for (int i = 1; i < size; i += 64) err -= kernel[i + p] + kernel[i + p2];
        if (p == p2) err /= 2; // the centre phase's tap is counted twice
        int16_t& e = kernel[size - 64 + p];
        e = int16_t(e + err);
    }
}

int32_t apply_volume(int16_t* kernel, int width, int32_t& kernel_sum, double volume_scale) {
    double factor = volume_scale * (1 << 30) / kernel_sum;
    if (factor > 0) {
        // Small volumes lose their precision in the step multiplier: move the
        // loss into the kernel instead, keeping the multiplier at 2 or more.
        // Limited so that the kernel keeps a sum.
        int shift = 0;
        while (factor < 2.0 && shift < 14) {
            factor *= 2.0;
            shift++;
        }
        if (shift > 0) {
            kernel_sum >>= shift;
            const int size = 32 * width + 1;
            const int32_t offset = 0x8000 + (1 << (shift - 1));
            for (int i = 0; i < size; i++)
                kernel[i] = int16_t(((kernel[i] + offset) >> shift) - (0x8000 >> shift));
            correct_phases(kernel, width, kernel_sum);
        }
    }
    return int32_t(std::floor(factor + 0.5));
}

} // namespace bandlimited

// Buffer

Bandlimited_Buffer::Bandlimited_Buffer() : cells_(idle_cells) {}

Bandlimited_Buffer::~Bandlimited_Buffer() {
    if (cells_ != idle_cells) std::free(cells_);
}

emu_error_t Bandlimited_Buffer::set_output_rate(long rate, long length) {
    if (rate < min_rate) rate = min_rate;
    if (rate > max_rate) rate = max_rate;
    int32_t capacity = max_capacity;
    if (length > 0) {
        long requested = (rate * (length + 1) + 999) / 1000;
        if (requested < capacity) capacity = int32_t(requested);
    }
    if (capacity != cell_count || cells_ == idle_cells) {
        void* p = std::malloc((size_t(capacity) + guard_cells) * sizeof(int32_t));
        if (!p) return err_out_of_memory;
        if (cells_ != idle_cells) std::free(cells_);
        cells_ = static_cast<int32_t*>(p);
    }
    cell_count = capacity;
    step_limit = uint32_t(capacity);
    sample_rate_ = rate;
    length_ms_ = int(capacity * 1000L / rate - 1);
    if (clock_rate_) set_clock_rate(clock_rate_);
    set_bass_cutoff(bass_cutoff_);
    clear(true);
    return nullptr;
}

void Bandlimited_Buffer::set_clock_rate(long rate) {
    clock_rate_ = rate;
    if (rate <= 0) return;
    clock_factor_ = uint32_t(int64_t(double(sample_rate_) / rate * 65536.0 + 0.5));
}

void Bandlimited_Buffer::set_bass_cutoff(int hz) {
    bass_cutoff_ = hz;
    // Before the rate is known there is nothing to divide by; set_output_rate
    // computes the shift again.
    if (hz <= 0 || sample_rate_ <= 0) {
        highpass_shift_ = 31;
        return;
    }
    int64_t f = (int64_t(hz) << 16) / sample_rate_;
    int shift = 13;
    for (;;) {
        f >>= 1;
        if (f == 0) break;
        if (--shift == 0) break;
    }
    highpass_shift_ = shift;
}

void Bandlimited_Buffer::clear(bool whole) {
    write_pos = 0;
    integrator_ = 0;
    std::memset(cells_, 0,
                (whole ? size_t(cell_count) + guard_cells : size_t(guard_cells)) * sizeof(int32_t));
}

void Bandlimited_Buffer::finish_frame(cpu_time_t time) {
    write_pos += uint32_t(time) * clock_factor_;
    // Frames that nobody reads cannot pile up past the cells that exist.
    if ((write_pos >> 16) > uint32_t(cell_count)) write_pos = uint32_t(cell_count) << 16;
}

void Bandlimited_Buffer::consume_samples(long count) {
    if (count <= 0) return;
    if (count > samples_ready()) count = samples_ready();
    write_pos -= uint32_t(count) << 16;
    long remain = long(write_pos >> 16) + guard_cells;
    std::memmove(cells_, cells_ + count, size_t(remain) * sizeof(int32_t));
    std::memset(cells_ + remain, 0, size_t(count) * sizeof(int32_t));
}

void Bandlimited_Buffer::skip_samples(long count) {
    if (count <= 0) return;
    if (count > samples_ready()) count = samples_ready();
    write_pos -= uint32_t(count) << 16;
}

long Bandlimited_Buffer::read_samples(int16_t* out, long count, int stride) {
    if (count > samples_ready()) count = samples_ready();
    if (count <= 0) return 0;
    int32_t acc = integrator_;
    const int shift = highpass_shift_;
    const int32_t* in = cells_;
    for (long i = 0; i < count; i++) {
        out[i * stride] = clamp_sample(acc >> 14);
        acc += in[i] - (acc >> shift);
    }
    integrator_ = acc;
    consume_samples(count);
    return count;
}
