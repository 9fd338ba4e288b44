// The user's sound settings (sound.cfg) and the rules that turn them into the
// facade's equaliser and the effects buffer's configuration.
#pragma once

#include <cstdint>

#include "core/effects_buffer.h"
#include "core/nes_emu.h"

struct sound_settings_t {
    uint16_t sample_rate = 44100; // Hz, kept within 6000..48000
    uint8_t effects = 0;          // the "Effects" check box; any value but 0 is on
    uint8_t treble = 128;         // slider positions 0..255
    uint8_t bass = 128;
    uint8_t echo_depth = 31;
};
static_assert(sizeof(sound_settings_t) == 6);

// Sample rates the program works with.
constexpr long min_sample_rate = 6000;
constexpr long max_sample_rate = 48000;
inline uint16_t limit_sample_rate(long rate) {
    return uint16_t(rate < min_sample_rate   ? min_sample_rate
                    : rate > max_sample_rate ? max_sample_rate
                                             : rate);
}

// The equaliser the facade gets for these settings.
tone_settings_t tone_for_settings(const sound_settings_t& s);

// The effects buffer's configuration for these settings.
effects_config_t effects_for_settings(const sound_settings_t& s);

// The sample-rate text typed in the sound dialog: at most its first 7
// characters count, and only a text of 4 or 5 decimal digits gives a rate,
// limited to 6000..48000. False (and *rate untouched) for anything else.
bool rate_from_dialog_text(const char* text, uint16_t* rate);

// Applies both: the facade's tone and, when given, the effects buffer's
// configuration (whichever buffer is in use).
void apply_sound_settings(const sound_settings_t& s, Nes_Emu& emu, Effects_Buffer* effects);
