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
    for (output_group_t& group : groups) group.last_sum = 0;
    core->reset();
}

void Vrc7_Sound::route_voice(int voice, Bandlimited_Buffer* buffer) {
    outputs[voice] = buffer;
    listening = 0;
    group_count = 0;
    for (int v = 0; v < voice_count; v++) {
        if (!outputs[v]) continue;
        listening |= 1u << v;
        int g = 0;
        while (g < group_count && groups[g].buffer != outputs[v]) g++;
        if (g == group_count) groups[group_count++] = {outputs[v], {}, 0, 0};
        groups[g].voices[groups[g].size++] = uint8_t(v);
        groups[g].last_sum += last_levels[v];
    }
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
        if (listening && due < time) {
            int count = int((time - 1 - due) / clocks_per_sample) + 1;
            for (int n; count > 0; count -= n, due += n * clocks_per_sample) {
                n = count < Vrc7_Fm_Synth::max_block ? count : Vrc7_Fm_Synth::max_block;
                run_samples(due, n);
            }
        }
        tick_phase_ = int((tick_phase_ + clocks) % clocks_per_sample);
    }
    last_time = time;
}

void Vrc7_Sound::run_samples(cpu_time_t time, int count) {
    int levels[Vrc7_Fm_Synth::max_block][voice_count];
    core->clock_voices(count, listening, levels[0]);
    // Steps at one time through one synth add up exactly, so the voices of a
    // buffer cost one step together.
    for (int g = 0; g < group_count; g++) {
        output_group_t& group = groups[g];
        Bandlimited_Buffer* buffer = group.buffer;
        uint32_t pos = buffer->position_of(time);
        const uint32_t pos_step = clocks_per_sample * buffer->clock_factor();
        int last = group.last_sum;
        for (int k = 0; k < count; k++, pos += pos_step) {
            int sum = 0;
            for (int i = 0; i < group.size; i++) sum += levels[k][group.voices[i]];
            if (sum != last) synth.add_step_at(pos, sum - last, buffer);
            last = sum;
        }
        group.last_sum = last;
    }
    for (int v = 0; v < voice_count; v++)
        if (listening >> v & 1) last_levels[v] = levels[count - 1][v];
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
