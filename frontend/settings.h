// The configuration folder and every settings file in it.
//
// Beside core.cfg, sound.cfg, view.cfg, recent.cfg and input.cfg, the folder
// keeps each game's battery RAM in "sram" and its quick-slot snapshots in
// "snap". Each settings file is a 16-byte signature and then its content: a
// record of fixed fields for core.cfg, sound.cfg and view.cfg, the recent
// cartridges for recent.cfg, the bindings for input.cfg. A missing file, one
// with another signature and one cut short leave the defaults (or, where a
// file says so below, what was read) in place; writing keeps the old file on
// any failure.
#pragma once

#include <cstdint>
#include <string>

#include "core/bandlimited_buffer.h"
#include "core/nes_types.h"
#include "frontend/guid.h"
#include "frontend/sound_out.h"

class Data_Reader;
class Data_Writer;
class Recent_Files;
class input;

struct core_settings_t {
    uint8_t record_indefinitely = 0; // keep all history instead of the last five minutes
    uint8_t status_bar = 1;          // status bar shown
    uint8_t run_ahead = 0;           // Core > Run-ahead, frames

    enum { max_run_ahead = 3 };
};

struct sound_settings_t {
    uint16_t sample_rate = 44100; // Hz
    uint8_t effects = 0;          // the "Effects" check box
    uint8_t treble = 128;         // slider positions 0..255
    uint8_t bass = 128;
    uint8_t echo_depth = 31;
    // ms from a frame's sound being queued to its reaching the device
    uint16_t latency_ms = default_sound_latency_ms;
    // What the output hears: the synthesised samples scaled by volume
    // percent, or silence while muted. Neither reaches the emulation.
    uint8_t volume = 100; // percent
    uint8_t mute = 0;
};

struct view_settings_t {
    uint8_t window_scale = 1; // the last Window size chosen: the view is 602 x 480 times this
    uint8_t full_screen = 0;
    uint8_t composite_video = 1; // off: the console's pixels through the palette, sharp
    uint8_t integer_scaling = 0; // the picture only at whole multiples of its rows
    uint8_t on_screen_messages = 1;
    // The view's size in the window as the player left it, in pixels; 0 x 0
    // until the window was sized by hand (the chosen Window size then).
    uint16_t view_width = 0;
    uint16_t view_height = 0;
};

// The values a setting may take. A value outside them that comes from a
// file is brought to the nearer end, or, where the range refuses, leaves
// the whole record at what it was.
struct setting_range_t {
    int64_t lowest, highest;
    bool refuses = false;

    constexpr bool holds(int64_t v) const { return v >= lowest && v <= highest; }
    constexpr int64_t limit(int64_t v) const {
        return v < lowest ? lowest : v > highest ? highest : v;
    }
};
constexpr setting_range_t any_value = {INT64_MIN, INT64_MAX};
// The sound buffers work at these rates only.
constexpr setting_range_t sample_rate_range = {Bandlimited_Buffer::min_rate,
                                               Bandlimited_Buffer::max_rate};
// Configure sound's "Latency".
constexpr setting_range_t latency_range = {min_sound_latency_ms, max_sound_latency_ms};
constexpr setting_range_t run_ahead_range = {0, core_settings_t::max_run_ahead};
// View > Window size offers 1x to 4x; view.cfg holds nothing else.
constexpr int min_window_scale = 1;
constexpr int max_window_scale = 4;
constexpr setting_range_t window_scale_range = {min_window_scale, max_window_scale, true};
constexpr setting_range_t volume_range = {0, 100};
// A view larger than any screen is brought down to the screen by the window.
constexpr setting_range_t view_size_range = {0, 16384};

// The fields of each record in file order, each little-endian in its
// member's width: field(member) for a member any value suits,
// field(member, range) for one kept in a range. Reading, writing and
// limiting all walk these lists, so a field is one line here. Any non-zero
// flag byte means on.
//
// A field is added compatibly at the end of its list, with its default in
// the record: a file from before it ends early and the field keeps its
// default, and the readers from before it read no further than their own
// fields, so they ignore its bytes.
template <class Field> void settings_fields(core_settings_t& s, Field&& field) {
    field(s.record_indefinitely);
    field(s.status_bar);
    field(s.run_ahead, run_ahead_range);
}
template <class Field> void settings_fields(sound_settings_t& s, Field&& field) {
    field(s.sample_rate, sample_rate_range);
    field(s.effects);
    field(s.treble);
    field(s.bass);
    field(s.echo_depth);
    field(s.latency_ms, latency_range);
    field(s.volume, volume_range);
    field(s.mute);
}
template <class Field> void settings_fields(view_settings_t& s, Field&& field) {
    field(s.window_scale, window_scale_range);
    field(s.full_screen, setting_range_t{0, 1, true});
    field(s.composite_video);
    field(s.integer_scaling);
    field(s.on_screen_messages);
    field(s.view_width, view_size_range);
    field(s.view_height, view_size_range);
}

// A settings file: its name in the configuration folder, its signature (a
// GUID), and how much of a record a file must hold before any of it is
// taken (the record as first written; past it each whole field is taken as
// far as the file goes). input.cfg alone is gzip-compressed; the reader
// takes it plain as well.
struct settings_file_t {
    const char* name;
    guid_t signature;
    int32_t record_needed;
    bool gzip;
};
extern const settings_file_t core_cfg;   // a short file sets the fields it holds
extern const settings_file_t sound_cfg;  // taken only whole
extern const settings_file_t view_cfg;   // taken only whole, with every value in range
extern const settings_file_t recent_cfg; // see recent_files.h
extern const settings_file_t input_cfg;  // the bindings (bind_list::load)

// Creates (mode 0700) base/Vantarex with its "snap" and "sram" folders and
// returns the folder with a trailing '/'. "Setting up configuration
// directories" when base is empty, or a folder cannot be made or exists as
// something else; then *problem says which path is wrong and why ("/x/sram
// is a file, not a folder").
emu_error_t set_up_config_folder(const std::string& base, std::string* folder,
                                 std::string* problem = nullptr);
// mkdir -p, private to the user where it creates; false when a part of the
// path exists as anything but a folder or cannot be made.
bool make_folder(const std::string& path);
// After make_folder failed: the first part of the path that is something
// else ("/x/sram is a file, not a folder"), or why it could not be made.
std::string why_not_a_folder(const std::string& path);

// The settings files in the configuration folder. An empty folder reads
// nothing; whatever is read, the values end in their ranges.
void read_settings(const std::string& folder, core_settings_t* out);
void read_settings(const std::string& folder, sound_settings_t* out);
void read_settings(const std::string& folder, view_settings_t* out);
// A file that breaks any rule of recent.cfg gives an empty list.
void read_settings(const std::string& folder, Recent_Files* out);
emu_error_t write_settings(const std::string& folder, const core_settings_t& s);
emu_error_t write_settings(const std::string& folder, const sound_settings_t& s);
emu_error_t write_settings(const std::string& folder, const view_settings_t& s);
emu_error_t write_settings(const std::string& folder, const Recent_Files& recent);

// Brings every ranged field into its range, for values from elsewhere than
// a file (a dialog, the runner's options).
void limit_settings(sound_settings_t* s);

// input.cfg, through the input's own load and save (signature included):
// the file's error, or the input's result. The input is left untouched when
// the file cannot be opened.
emu_error_t read_bindings(const std::string& folder, input& in);
emu_error_t write_bindings(const std::string& folder, input& in);

// A settings file's first 16 bytes: a read error, or "Invalid signature"
// when they are not the file's signature.
emu_error_t read_signature(Data_Reader& in, const settings_file_t& file);
emu_error_t write_signature(Data_Writer& out, const settings_file_t& file);

extern const char err_invalid_signature[]; // "Invalid signature"
