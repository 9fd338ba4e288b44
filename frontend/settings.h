// The configuration folder and the small settings files in it.
//
// The folder holds core.cfg, sound.cfg and input.cfg, the battery RAM of each
// game in "sram" and the quick-slot snapshots in "snap". Each settings file is
// a 16-byte signature followed by a fixed-size record; a file with another
// signature, a missing file and a short record leave the defaults (or what
// was read) in place.
#pragma once

#include <cstdint>
#include <string>

#include "core/nes_types.h"
#include "frontend/sound_settings.h"

struct core_settings_t {
    uint8_t record_indefinitely = 0; // keep all history instead of the last five minutes
    uint8_t status_bar = 1;          // status bar shown
};
static_assert(sizeof(core_settings_t) == 2);

// A signature GUID as it lies in memory (and in the files).
struct settings_signature_t {
    uint8_t bytes[16];
};
extern const settings_signature_t core_cfg_signature;
extern const settings_signature_t sound_cfg_signature;

// Creates (mode 0700) base/Vantarex with its "snap" and "sram" folders and
// returns the folder with a trailing '/'. "Setting up configuration
// directories" when base is empty, or a folder cannot be made or exists as
// something else.
emu_error_t set_up_config_folder(const std::string& base, std::string* folder);
// mkdir -p, private to the user where it creates; false when a part of the
// path exists as anything but a folder or cannot be made.
bool make_folder(const std::string& path);

// Reads signature + record: the record bytes read, or -1 when the file is
// missing or has another signature. A short record keeps the bytes past the
// end of the file as they were.
int32_t read_settings_file(const std::string& path, const settings_signature_t& signature,
                           void* record, int32_t size);
// Writes signature + record safely: the old file is kept on any failure.
emu_error_t write_settings_file(const std::string& path, const settings_signature_t& signature,
                                const void* record, int32_t size);

// core.cfg and sound.cfg in the configuration folder. Any non-zero flag byte
// means on. A short core.cfg sets what it holds; sound.cfg is taken only
// whole, and its sample rate is limited to 6000..48000 whatever it held.
void read_core_settings(const std::string& folder, core_settings_t* out);
emu_error_t write_core_settings(const std::string& folder, const core_settings_t& s);
void read_sound_settings(const std::string& folder, sound_settings_t* out);
emu_error_t write_sound_settings(const std::string& folder, const sound_settings_t& s);

extern const char core_cfg_name[];  // "core.cfg"
extern const char sound_cfg_name[]; // "sound.cfg"
extern const char input_cfg_name[]; // "input.cfg"
