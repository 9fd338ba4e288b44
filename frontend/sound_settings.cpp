#include "frontend/sound_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

tone_settings_t tone_for_settings(const sound_settings_t& s) {
    tone_settings_t tone;
    if (s.effects) {
        int c = int(s.treble) - 128;
        // The slope is steeper below the middle: treble 0 gives -88 dB, 128 gives -8 and 255 gives
        // 7.875.
        tone.treble_level_db = (c / 128.0) * (c > 0 ? 16 : 80) - 8;
        // A higher slider lowers the cutoff: bass 0 gives 8194 Hz, 255 gives 3.
        tone.bass_cutoff_hz = int32_t(std::pow(2.0, (255 - s.bass) * 13 / 255.0) + 2);
    }
    return tone;
}

effects_config_t effects_for_settings(const sound_settings_t& s) {
    double x = s.echo_depth / 255.0;
    effects_config_t cfg;
    cfg.pan_a = -0.6 * x;
    cfg.pan_b = 0.6 * x;
    cfg.reverb_delay_ms = 88;
    cfg.reverb_level = 0.5 * x;
    cfg.echo_delay_ms = 61;
    cfg.echo_level = 0.3 * x;
    cfg.delay_spread_ms = 18;
    cfg.effects_on = s.effects != 0 && s.echo_depth != 0;
    return cfg;
}

void apply_sound_settings(const sound_settings_t& s, Nes_Emu& emu, Effects_Buffer* effects) {
    emu.set_tone(tone_for_settings(s));
    if (effects) effects->set_config(effects_for_settings(s));
}

void apply_volume(const sound_settings_t& s, int16_t* samples, long count) {
    if (s.mute) {
        std::fill(samples, samples + count, int16_t(0));
        return;
    }
    if (s.volume >= 100) return;
    const int32_t percent = s.volume;
    for (long i = 0; i < count; i++) samples[i] = int16_t(int32_t(samples[i]) * percent / 100);
}

bool output_settings_differ(const sound_settings_t& a, const sound_settings_t& b) {
    return a.sample_rate != b.sample_rate || a.effects != b.effects || a.treble != b.treble ||
           a.bass != b.bass || a.echo_depth != b.echo_depth;
}

bool rate_from_dialog_text(const char* text, uint16_t* rate) {
    // Past seven characters the text is not looked at, so a longer one never
    // has an accepted length.
    size_t len = strnlen(text, 7);
    if (len != 4 && len != 5) return false;
    long value = 0;
    for (size_t i = 0; i < len; i++) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    *rate = uint16_t(sample_rate_range.limit(value));
    return true;
}
