#include "core/mappers/mmc5_sound.h"

#include <algorithm>

namespace {

// The mix: a pulse level unit weighs 17 PCM units, so that a pulse at volume
// 15 swings as far as the whole PCM range (approximation: the chip's own
// balance is not measured here). A PCM unit is 15 / 32768 of full scale,
// which the synth's step multiplier holds exactly; a pulse unit is then
// within 4% of the sound unit's square unit.
constexpr int pulse_weight = 17;
constexpr double mix_unit = 15.0 / 32768;

enum { voice_pcm = 2 };

} // namespace

int Mmc5_Sound::Pulse::level() const {
    if (!length_counter) return 0;
    // Duties 0-2 are high for 1, 2 and 4 of 8 steps from phase 0; duty 3 is
    // duty 1 inverted, as on the sound unit's squares.
    int d = regs[0] >> 6;
    int duty = d == 3 ? 2 : 1 << d;
    bool high = (phase < duty) != (d == 3);
    return high ? volume() : 0;
}

Mmc5_Sound::Mmc5_Sound() {
    for (Bandlimited_Buffer*& out : outputs) out = nullptr;
    synth.set_volume(mix_unit);
    reset();
}

void Mmc5_Sound::reset() {
    for (Pulse& p : pulses) {
        for (int i = 0; i < 4; i++) {
            p.regs[i] = 0;
            p.reg_dirty[i] = false;
        }
        p.output = nullptr;
        p.length_counter = 0;
        p.delay = 0;
        p.last_level = 0;
        p.env_level = 0;
        p.env_delay = 0;
        p.phase = 0;
    }
    enables = 0;
    pcm_control = 0;
    pcm_level = 0;
    step_delay = step_period;
    last_time = 0;
    for (int& sum : last_sums) sum = 0;
}

void Mmc5_Sound::route_voice(int voice, Bandlimited_Buffer* buf) {
    if (voice >= 0 && voice < voice_count) outputs[voice] = buf;
}

void Mmc5_Sound::set_treble_filter(const Bandlimited_Eq& eq) {
    synth.set_treble_filter(eq);
}

void Mmc5_Sound::write(cpu_time_t time, uint32_t address, int data) {
    run_until(time);
    data &= 0xFF;
    if (address >= 0x5000 && address <= 0x5007) {
        Pulse& p = pulses[(address >> 2) & 1];
        int reg = int(address & 3);
        p.regs[reg] = uint8_t(data);
        if (reg == 3) {
            if ((enables >> ((address >> 2) & 1)) & 1) p.length_counter = length_table[data >> 3];
            p.reg_dirty[3] = true; // the envelope restarts
            p.phase = 7;
        }
    } else if (address == 0x5010) {
        pcm_control = data;
    } else if (address == 0x5011) {
        // A zero is no level: the chip ignores it in write mode.
        if (!(pcm_control & 1) && data) pcm_level = data;
    } else if (address == 0x5015) {
        enables = data & 3;
        for (int i = 0; i < 2; i++)
            if (!((data >> i) & 1)) pulses[i].length_counter = 0;
    } else {
        return;
    }
    update_mix(time);
}

int Mmc5_Sound::read_status(cpu_time_t time) {
    run_until(time);
    return (pulses[0].length_counter ? 1 : 0) | (pulses[1].length_counter ? 2 : 0);
}

void Mmc5_Sound::finish_frame(cpu_time_t length) {
    run_until(length);
    last_time -= length;
}

void Mmc5_Sound::run_until(cpu_time_t end) {
    // Levels not yet put out (after a restore or a new route) go out first.
    if (last_time < end) update_mix(last_time);
    while (last_time < end) {
        cpu_time_t stop = std::min<cpu_time_t>(end, last_time + step_delay);
        run_pulses(stop);
        step_delay -= stop - last_time;
        last_time = stop;
        if (step_delay <= 0) {
            step_delay = step_period;
            step_counters();
            update_mix(last_time);
        }
    }
}

// The pulses' timers from last_time to end, with lengths and volumes fixed.
void Mmc5_Sound::run_pulses(cpu_time_t end) {
    cpu_time_t next[2];
    bool heard[2];
    for (int i = 0; i < 2; i++) {
        Pulse& p = pulses[i];
        next[i] = last_time + p.delay;
        // A silent voice only keeps its phase.
        heard[i] = p.length_counter && p.volume();
        if (!heard[i] && next[i] < end) {
            int timer = p.timer();
            int n = int((end - next[i] + timer - 1) / timer);
            p.phase = (p.phase + n) & 7;
            next[i] += cpu_time_t(n) * timer;
        }
    }
    for (;;) {
        cpu_time_t t = end;
        for (int i = 0; i < 2; i++)
            if (heard[i]) t = std::min(t, next[i]);
        if (t >= end) break;
        for (int i = 0; i < 2; i++) {
            if (!heard[i] || next[i] != t) continue;
            pulses[i].phase = (pulses[i].phase + 1) & 7;
            next[i] += pulses[i].timer();
        }
        update_mix(t);
    }
    for (int i = 0; i < 2; i++) pulses[i].delay = int(next[i] - end);
}

void Mmc5_Sound::step_counters() {
    for (Pulse& p : pulses) {
        p.clock_length(0x20);
        p.clock_envelope();
    }
}

void Mmc5_Sound::update_mix(cpu_time_t time) {
    const int levels[voice_count] = {pulse_weight * pulses[0].level(),
                                     pulse_weight * pulses[1].level(), pcm_level};
    for (int i = 0; i < voice_count; i++) {
        Bandlimited_Buffer* out = outputs[i];
        if (!out) continue;
        // The first voice of each buffer adds the step for all of them.
        bool first = true;
        for (int j = 0; j < i; j++) first &= outputs[j] != out;
        if (!first) continue;
        int sum = 0;
        for (int j = i; j < voice_count; j++)
            if (outputs[j] == out) sum += levels[j];
        if (sum != last_sums[i]) {
            synth.add_step(time, sum - last_sums[i], out);
            last_sums[i] = sum;
        }
    }
}

void Mmc5_Sound::save_state(mmc5_sound_state_t* out) const {
    *out = mmc5_sound_state_t{};
    for (int i = 0; i < 2; i++) {
        const Pulse& p = pulses[i];
        mmc5_pulse_state_t& s = out->pulses[i];
        for (int r = 0; r < 4; r++) s.regs[r] = p.regs[r];
        s.length = uint8_t(p.length_counter);
        s.env_level = uint8_t(p.env_level);
        s.env_delay = uint8_t(p.env_delay);
        s.env_restart = p.reg_dirty[3] ? 1 : 0;
        s.phase = uint8_t(p.phase);
        s.delay = uint16_t(p.delay);
    }
    out->enables = uint8_t(enables);
    out->pcm_control = uint8_t(pcm_control);
    out->pcm_level = uint8_t(pcm_level);
    out->step_delay = uint16_t(step_delay);
}

void Mmc5_Sound::load_state(const mmc5_sound_state_t& in) {
    reset();
    for (int i = 0; i < 2; i++) {
        Pulse& p = pulses[i];
        const mmc5_pulse_state_t& s = in.pulses[i];
        for (int r = 0; r < 4; r++) p.regs[r] = s.regs[r];
        p.length_counter = s.length;
        p.env_level = s.env_level & 15;
        p.env_delay = s.env_delay & 15;
        p.reg_dirty[3] = s.env_restart != 0;
        p.phase = s.phase & 7;
        // A delay past the longest timer step would only postpone the voice.
        p.delay = std::min<int>(s.delay, p.timer());
    }
    enables = in.enables & 3;
    pcm_control = in.pcm_control;
    pcm_level = in.pcm_level;
    step_delay = std::clamp<int>(in.step_delay, 1, step_period);
}
