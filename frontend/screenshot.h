// PNG pictures of a frame, for the desktop program's screenshots and the
// headless runner: the picture as the composite filter shows it (RGB 5-6-5),
// or one RGB colour per pixel.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "core/nes_types.h"

class Composite_Filter;
struct frame_report_t;

extern const char err_no_picture[]; // "No picture to save"

// Writes width x height pixels of RGB 5-6-5, rows pitch_bytes apart, each
// channel widened to 8 bits. The file is replaced only once the new one is
// complete.
emu_error_t write_png_rgb565(const char* path, const uint16_t* pixels, int width, int height,
                             long pitch_bytes);

// Writes width x height pixels of 0xFFRRGGBB, rows packed.
emu_error_t write_png_rgb32(const char* path, const uint32_t* pixels, int width, int height);

// Writes width x height pixels of 3 bytes (red, green, blue), rows packed.
emu_error_t write_png_rgb888(const char* path, const uint8_t* rgb, int width, int height);

// The frame record's picture through the filter: output_width() x
// output_height() pixels (602 x 240). "No picture to save" for a record
// without a picture.
emu_error_t write_frame_png(const char* path, const Composite_Filter& filter,
                            const frame_report_t& frame);

// A screenshot's file name: the game's name with what cannot stand in a file
// name (path separators, control characters) turned into '_', the local
// time, and from n = 2 on "_n" to tell it from a file that exists, as in
// Quest_2026-12-25_14-03-07.png.
std::string screenshot_file_name(const std::string& game, std::time_t when, int n);
constexpr int max_screenshot_suffix = 1000;

// Where quick screenshots go: "Vantarex" in the user's pictures folder. That
// folder is $XDG_PICTURES_DIR when it is an absolute path, else the one the
// user-dirs.dirs file names (its text given, "$HOME" standing for home), else
// home + "/Pictures". Empty without a home.
std::string pictures_folder_from(const char* xdg_pictures_dir, const std::string& user_dirs,
                                 const char* home);
// The same from the environment and $XDG_CONFIG_HOME/user-dirs.dirs (or
// ~/.config/user-dirs.dirs), of which the first 64 KB are read.
std::string screenshot_folder();
