#include "core/sound_buffers.h"

#include <algorithm>

#include "core/sound_unit.h"

// Nonlinear mixer

Nonlinear_Mixer::Nonlinear_Mixer() {
    // The console's triangle/noise/DMC output stage: 159.79 / (1 / (t/8227 +
    // n/12241 + d/22638) + 100), here over the summed synth levels, in units
    // of 2^18 of the integrated cells, scaled to 16 bits.
    const double k = 0.13159608840942383; // single-precision 0.13159609
    // Negative sums go to the top quarter of the table, so that masking alone finds them: a = -1
    // is stored at 2047.
    for (int a = -512; a < table_size - 512; a++) {
        int32_t e = 0;
        if (a != 0) e = int32_t(6971867.0 / (24329.0 / (a * k) + 100.0));
        table[a & (table_size - 1)] = int16_t(e);
    }
    prev = table[triangle_rest_index];
}

void Nonlinear_Mixer::enable(bool on, Bandlimited_Buffer* buf) {
    enabled = on;
    // Without a unit only the flag is kept; set_output_rate calls this again and does the routing.
    if (!apu) return;
    apu->route_voice(2, buf);
    apu->route_voice(3, buf);
    apu->route_voice(4, buf);
    if (on)
        apu->use_nonlinear_mix(1.0);
    else
        apu->use_linear_mix(1.0);
}

void Nonlinear_Mixer::clear() {
    integrator = 0;
    // The triangle rests at level 15 after a reset: that reads as silence.
    prev = table[triangle_rest_index];
}

long Nonlinear_Mixer::process(long count, Bandlimited_Buffer* buf) {
    count = std::min(count, buf->samples_ready());
    if (count <= 0 || !enabled) return count < 0 ? 0 : count;
    int32_t* cells = buf->cells();
    int32_t acc = integrator;
    int32_t last = prev;
    for (long i = 0; i < count; i++) {
        // Looked up from the level before this cell: the mixed output lags
        // the voices by one sample.
        int32_t e = table[(acc >> 18) & (table_size - 1)];
        int32_t cell = cells[i];
        // The factor 2^14 cancels the shift in fetch_samples: a move from 1000 to 1010 stores
        // 163840, which integrates back to 10.
        cells[i] = (e - last) * 16384;
        acc += cell;
        last = e;
    }
    integrator = acc;
    prev = last;
    return count;
}

// Nes_Buffer

Nes_Buffer::Nes_Buffer() : Multi_Buffer(1) {}

output_channel_t Nes_Buffer::channel(int index) {
    Bandlimited_Buffer* b = (index >= 2 && index <= 4) ? &tnd_buf : &main_buf;
    return {b, b, b};
}

emu_error_t Nes_Buffer::set_output_rate(long rate, long length_ms) {
    rate = limit_output_rate(rate);
    // Selecting the nonlinear mix zeroes every voice's last level, so pending cells and the
    // mixer's sum must restart from zero with them.
    if (mixer.enabled) clear();
    mixer.enable(mixer.enabled, &tnd_buf);
    if (mixer.apu) {
        mixer.apu->route_voice(0, &main_buf);
        mixer.apu->route_voice(1, &main_buf);
    }
    if (emu_error_t err = main_buf.set_output_rate(rate, length_ms)) return err;
    if (emu_error_t err = tnd_buf.set_output_rate(rate, length_ms)) return err;
    set_rate_info(main_buf.sample_rate(), main_buf.length_ms());
    return nullptr;
}

void Nes_Buffer::set_clock_rate(long rate) {
    main_buf.set_clock_rate(rate);
    tnd_buf.set_clock_rate(rate);
}

void Nes_Buffer::set_bass_cutoff(int hz) {
    main_buf.set_bass_cutoff(hz);
    tnd_buf.set_bass_cutoff(hz);
}

void Nes_Buffer::clear() {
    mixer.clear();
    main_buf.clear(true);
    tnd_buf.clear(true);
}

void Nes_Buffer::finish_frame(cpu_time_t time, bool added_stereo) {
    main_buf.finish_frame(time);
    tnd_buf.finish_frame(time);
}

long Nes_Buffer::fetch_samples(int16_t* out, long max) {
    long count = std::min(max, main_buf.samples_ready());
    // The cells are rewritten in place, so exactly this count has to be consumed below; a cell
    // left behind would go through the curve twice.
    count = mixer.process(count, &tnd_buf);
    if (count <= 0) return 0;

    const int32_t* main_cells = main_buf.cells();
    const int32_t* tnd_cells = tnd_buf.cells();
    const int main_shift = main_buf.highpass_shift();
    const int tnd_shift = tnd_buf.highpass_shift();
    int32_t main_acc = main_buf.integrator();
    int32_t tnd_acc = tnd_buf.integrator();
    for (long i = 0; i < count; i++) {
        out[i] = clamp_sample((main_acc >> 14) + (tnd_acc >> 14));
        // Subtracting a fraction of the sum lets a constant level decay to silence, which is the
        // high-pass.
        main_acc += main_cells[i] - (main_acc >> main_shift);
        tnd_acc += tnd_cells[i] - (tnd_acc >> tnd_shift);
    }
    main_buf.set_integrator(main_acc);
    tnd_buf.set_integrator(tnd_acc);
    main_buf.consume_samples(count);
    tnd_buf.consume_samples(count);
    return count;
}

// Silent_Buffer

emu_error_t Silent_Buffer::set_output_rate(long rate, long length_ms) {
    set_rate_info(limit_output_rate(rate), int(length_ms));
    return nullptr;
}
