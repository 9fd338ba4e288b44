/*
 * Puts register writes and sample times into one order: a write first runs the core up to its own
 * time, so samples due before it still use the old registers. Each sample reaches a voice's buffer
 * as the difference from that voice's last level, which ties last_levels to what the buffers hold.
 * init must succeed before any call that reaches the core.
 */
#include "core/mappers/vrc7_sound.h"

#include <cstring>

namespace {

// A voice's output spans about +-2047.
constexpr double voice_volume = 1.0 / 12288;

} // namespace

Vrc7_Sound::Vrc7_Sound() {
    // Six voices at 2047 add up to 12282 / 12288, just under 1.
    synth.set_volume(voice_volume);
}

Vrc7_Sound::~Vrc7_Sound() {
    Vrc7_Fm_Synth::destroy(core);
}

emu_error_t Vrc7_Sound::init() {
    // A second init keeps the core it already has and only resets it.
    if (!core) core = Vrc7_Fm_Synth::create(master_clock);
    if (!core) return err_out_of_memory;
    reset();
    return nullptr;
}

void Vrc7_Sound::reset() {
    last_time = 0;
    tick_phase_ = 0;
    std::memset(shadow, 0, sizeof shadow);
    for (int& level : last_levels) level = 0;
    core->reset();
}

void Vrc7_Sound::route_voice(int voice, Bandlimited_Buffer* buffer) {
    outputs[voice] = buffer;
    any_output = false;
    for (Bandlimited_Buffer* b : outputs) any_output |= b != nullptr;
}

void Vrc7_Sound::write_data(cpu_time_t time, int data) {
    int reg = core->selected();
    // Only the registers the core honours per voice: $1v-$3v.
    if (reg >= 0x10 && reg < 0x40 && (reg & 15) < voice_count)
        shadow[reg & 15][(reg >> 4) - 1] = uint8_t(data);
    // A sample due exactly at time stays pending here and is taken later, with the new register
    // value.
    run_until(time);
    core->write(data);
}

void Vrc7_Sound::run_until(cpu_time_t time) {
    cpu_time_t clocks = time - last_time;
    if (clocks > 0) {
        // The core samples at the clock where tick_phase wraps from 35 to 0.
        cpu_time_t due = last_time + (clocks_per_sample - 1 - tick_phase_);
        // With no voice connected the core stands still, but tick_phase_ still advances, so the
        // sample grid keeps its place. From time 0 and phase 0 the first sample is due at 35:
        // running to 36 takes it and leaves phase 0.
        if (any_output)
            for (; due < time; due += clocks_per_sample) sample(due);
        tick_phase_ = int((tick_phase_ + clocks) % clocks_per_sample);
    }
    last_time = time;
}

void Vrc7_Sound::sample(cpu_time_t time) {
    core->clock();
    for (int v = 0; v < voice_count; v++) {
        Bandlimited_Buffer* out = outputs[v];
        if (!out) continue;
        int level = core->voice_output(v);
        if (level != last_levels[v]) {
            synth.add_step(time, level - last_levels[v], out);
            last_levels[v] = level;
        }
    }
}

void Vrc7_Sound::finish_frame(cpu_time_t length) {
    // A unit already past length keeps the excess: last_time 29790 with length 29780 becomes 10.
    if (last_time < length) run_until(length);
    last_time -= length;
}

void Vrc7_Sound::save_state(vrc7_sound_state_t* out) const {
    out->address = uint8_t(core->selected());
    for (int r = 0; r < 8; r++) out->user_instrument[r] = uint8_t(core->reg(r));
    std::memcpy(out->shadow, shadow, sizeof shadow);
    out->tick_phase = uint8_t(tick_phase_);
}

void Vrc7_Sound::load_state(const vrc7_sound_state_t& in) {
    // This also zeroes last_levels, so the voices' buffers have to be cleared along with it, or
    // the next step would start from the wrong level.
    reset();
    std::memcpy(shadow, in.shadow, sizeof shadow);
    // A damaged record must not stop the core's clock.
    tick_phase_ = in.tick_phase % clocks_per_sample;
    for (int r = 0; r < 8; r++) {
        core->select(r);
        core->write(in.user_instrument[r]);
    }
    for (int group = 0; group < 3; group++) {
        for (int v = 0; v < voice_count; v++) {
            core->select(0x10 * (group + 1) + v);
            core->write(shadow[v][group]);
        }
    }
    // The loops above moved the selection, so the saved one is put back last.
    core->select(in.address);
}
