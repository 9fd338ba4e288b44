#include "core/mappers/vrc6_sound.h"

namespace {

// Output of one level unit, as a fraction of 16-bit full scale: a pulse at
// volume 15 reaches 0.0967, the sawtooth's top level 31 reaches 0.1934.
constexpr double pulse_volume = 0.0064466666666666665;
constexpr double saw_volume = 0.006238709677419354;

constexpr int saw = 2; // voice index of the sawtooth

int timer_period(const uint8_t* regs) {
    return ((regs[2] & 0x0F) << 8 | regs[1]) + 1;
}

} // namespace

Vrc6_Sound::Vrc6_Sound() {
    for (Voice& v : voices) v.output = nullptr;
    pulse_synth.set_volume(pulse_volume);
    saw_synth.set_volume(saw_volume);
    reset();
}

void Vrc6_Sound::reset() {
    last_time = 0;
    for (Voice& v : voices) {
        v.regs[0] = v.regs[1] = v.regs[2] = 0;
        v.delay = 0;
        v.last_level = 0;
        v.phase = 1;
        v.amp = 0;
    }
}

void Vrc6_Sound::route_voice(int voice, Bandlimited_Buffer* buf) {
    if (voice >= 0 && voice < voice_count) voices[voice].output = buf;
}

void Vrc6_Sound::set_treble_filter(const Bandlimited_Eq& eq) {
    pulse_synth.set_treble_filter(eq);
    saw_synth.set_treble_filter(eq);
}

void Vrc6_Sound::write_osc(cpu_time_t time, int voice, int reg, int data) {
    if (voice < 0 || voice >= voice_count || reg < 0 || reg > 2) return;
    run_until(time);
    voices[voice].regs[reg] = uint8_t(data);
}

void Vrc6_Sound::finish_frame(cpu_time_t length) {
    run_until(length);
    last_time -= length;
}

void Vrc6_Sound::run_until(cpu_time_t time) {
    if (time <= last_time) return;
    run_pulse(voices[0], time);
    run_pulse(voices[1], time);
    run_saw(time);
    last_time = time;
}

void Vrc6_Sound::run_pulse(Voice& v, cpu_time_t end) {
    if (!v.output) return;
    int volume = (v.regs[2] & 0x80) ? (v.regs[0] & 0x0F) : 0;
    int duty = ((v.regs[0] >> 4) & 7) + 1;
    bool constant = (v.regs[0] & 0x80) != 0;

    int amp = (constant || v.phase < duty) ? volume : 0;
    if (amp != v.last_level) {
        pulse_synth.add_step(last_time, amp - v.last_level, v.output);
        v.last_level = amp;
    }

    cpu_time_t time = last_time + v.delay;
    v.delay = 0;
    int period = timer_period(v.regs);
    // A silent or constant voice, or one faster than the chip can follow,
    // holds its phase.
    if (volume == 0 || constant || period <= 4) return;

    // High for the first duty of the 16 steps.
    while (time < end) {
        if (v.phase == 15) {
            v.phase = 0;
            v.last_level = volume;
            pulse_synth.add_step(time, volume, v.output);
        } else {
            v.phase++;
        }
        if (v.phase == duty) {
            v.last_level = 0;
            pulse_synth.add_step(time, -volume, v.output);
        }
        time += period;
    }
    v.delay = time - end;
}

void Vrc6_Sound::run_saw(cpu_time_t end) {
    Voice& v = voices[saw];
    if (!v.output) return;
    int rate = v.regs[0] & 0x3F;
    if ((v.regs[2] & 0x80) && (v.amp || rate)) {
        // The accumulator is added to every second timer clock and cleared on
        // the seventh: 0, r, 2r ... 6r, each level held for two periods.
        int period = 2 * timer_period(v.regs);
        cpu_time_t time = last_time + v.delay;
        while (time < end) {
            if (v.phase == 1) {
                v.amp = 0;
                v.phase = 7;
            } else {
                v.phase--;
            }
            int level = v.amp >> 3;
            if (level != v.last_level) {
                saw_synth.add_step(time, level - v.last_level, v.output);
                v.last_level = level;
            }
            time += period;
            v.amp = (v.amp + rate) & 0xFF;
        }
        v.delay = time - end;
    } else {
        // Disabled, it holds the accumulator's level.
        v.delay = 0;
        int level = v.amp >> 3;
        if (level != v.last_level) {
            saw_synth.add_step(last_time, level - v.last_level, v.output);
            v.last_level = level;
        }
    }
}

void Vrc6_Sound::save_state(vrc6_sound_state_t* out) const {
    for (int i = 0; i < voice_count; i++) {
        for (int r = 0; r < 3; r++) out->regs[i][r] = voices[i].regs[r];
        out->delays[i] = uint16_t(voices[i].delay);
        out->phases[i] = uint8_t(voices[i].phase);
    }
    out->saw_amp = uint8_t(voices[saw].amp);
    out->reserved = 0;
}

void Vrc6_Sound::load_state(const vrc6_sound_state_t& in) {
    reset();
    for (int i = 0; i < voice_count; i++) {
        for (int r = 0; r < 3; r++) voices[i].regs[r] = in.regs[i][r];
        voices[i].delay = in.delays[i];
        voices[i].phase = in.phases[i];
    }
    // A pulse phase past 15 would never meet its wrap again.
    voices[0].phase &= 15;
    voices[1].phase &= 15;
    // The sawtooth counts down to 1; from 0 it would never get there.
    if (voices[saw].phase == 0) voices[saw].phase = 1;
    voices[saw].amp = in.saw_amp;
}
