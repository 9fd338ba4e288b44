#include "core/mappers/fme7_sound.h"

#include <cstring>

namespace {

// Output of one level unit, as a fraction of 16-bit full scale: the top
// volume (192 units) swings 0.38 of the range.
constexpr double unit_volume = 0.001979166666666667;

// Levels of the 4-bit volume, about 3 dB apart.
constexpr uint8_t volume_table[16] = {0, 1, 2, 3, 4, 6, 8, 12, 17, 24, 34, 48, 68, 96, 136, 192};

enum { reg_mixer = 7, reg_volume = 8 }; // 7: bit i set turns voice i off

} // namespace

Fme7_Sound::Fme7_Sound() {
    for (Bandlimited_Buffer*& out : outputs) out = nullptr;
    synth.set_volume(unit_volume);
    reset();
}

void Fme7_Sound::reset() {
    std::memset(&state, 0, sizeof state);
    for (int& level : last_levels) level = 0;
    last_time = 0;
}

void Fme7_Sound::route_voice(int voice, Bandlimited_Buffer* buf) {
    if (voice >= 0 && voice < voice_count) outputs[voice] = buf;
}

void Fme7_Sound::set_treble_filter(const Bandlimited_Eq& eq) {
    synth.set_treble_filter(eq);
}

void Fme7_Sound::write_data(cpu_time_t time, int data) {
    if (state.latch >= reg_count) return;
    run_until(time);
    state.regs[state.latch] = uint8_t(data);
}

void Fme7_Sound::finish_frame(cpu_time_t length) {
    run_until(length);
    last_time -= length;
}

void Fme7_Sound::load_state(const fme7_sound_state_t& in) {
    reset();
    state = in;
    for (uint8_t& phase : state.phases) phase &= 1;
}

void Fme7_Sound::run_until(cpu_time_t end) {
    if (end <= last_time) return;
    for (int i = 0; i < voice_count; i++) {
        Bandlimited_Buffer* out = outputs[i];
        if (!out) continue;
        int vol_reg = state.regs[reg_volume + i];
        // Each half of the square lasts 16 x the 12-bit period.
        int period = ((state.regs[2 * i + 1] & 0x0F) << 8 | state.regs[2 * i]) * 16;
        int volume = 0;
        if (period >= 64) {
            if (!((state.regs[reg_mixer] >> i) & 1) && !(vol_reg & 0x10))
                volume = volume_table[vol_reg & 0x0F];
        } else if (period == 0) {
            // Inaudible, but the timer still runs and the phase advances.
            period = 16;
        }

        int level = state.phases[i] ? volume : 0;
        if (level != last_levels[i]) {
            synth.add_step(last_time, level - last_levels[i], out);
            last_levels[i] = level;
        }

        cpu_time_t time = last_time + state.delays[i];
        if (time < end) {
            if (volume) {
                int delta = 2 * level - volume;
                do {
                    delta = -delta;
                    synth.add_step(time, delta, out);
                    time += period;
                } while (time < end);
                last_levels[i] = (volume + delta) >> 1;
                state.phases[i] = delta > 0 ? 1 : 0;
            } else {
                int n = (period + end - time - 1) / period;
                state.phases[i] ^= uint8_t(n & 1);
                time += n * period;
            }
        }
        state.delays[i] = uint16_t(time - end);
    }
    last_time = end;
}
