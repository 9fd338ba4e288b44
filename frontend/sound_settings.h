// How the sound dialog's choices reach the machine: treble and bass as the
// facade's equaliser, the echo depth as the stereo buffer's mix.
#pragma once

#include <cstdint>

#include "core/effects_buffer.h"
#include "core/nes_emu.h"
#include "frontend/settings.h"

// The equaliser the facade gets for these settings.
tone_settings_t tone_for_settings(const sound_settings_t& s);

// The effects buffer's configuration for these settings.
effects_config_t effects_for_settings(const sound_settings_t& s);

// The sample-rate text typed in the sound dialog: at most its first 7
// characters count, and only a text of 4 or 5 decimal digits gives a rate,
// limited to sample_rate_range. False (and *rate untouched) for anything
// else.
bool rate_from_dialog_text(const char* text, uint16_t* rate);

// The samples as the output is to play them: scaled by the volume (percent),
// or silence while muted; untouched at 100% (so that what reaches the output
// at full volume is the synthesis itself).
void apply_volume(const sound_settings_t& s, int16_t* samples, long count);

// Whether a and b differ in what is synthesised: anything but the volume and
// mute.
bool output_settings_differ(const sound_settings_t& a, const sound_settings_t& b);

// Applies both: the facade's tone and, when given, the effects buffer's
// configuration (whichever buffer is in use).
void apply_sound_settings(const sound_settings_t& s, Nes_Emu& emu, Effects_Buffer* effects);
