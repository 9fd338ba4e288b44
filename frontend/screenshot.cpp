#include "frontend/screenshot.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <png.h>

#include "core/composite_filter.h"
#include "core/nes_emu.h"
#include "io/file_io.h"

const char err_no_picture[] = "No picture to save";

namespace {

// Far above any picture we write; keeps the widened copy small.
constexpr int max_side = 16384;

bool valid_size(int width, int height) {
    return width > 0 && height > 0 && width <= max_side && height <= max_side;
}

// Encodes the picture in memory, then saves it the way every user file is
// saved, so that a failure never leaves a truncated picture where an older
// one was. Readable by all: whoever views the picture may be another user.
emu_error_t write_rgb_file(const char* path, const uint8_t* rgb, int width, int height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // Room for the pixels stored as they are, which deflate never much exceeds;
    // libpng says how much more it needs if it does.
    std::vector<uint8_t> png;
    png_alloc_size_t size = size_t(width) * height * 3 + size_t(height) + 64 * 1024;
    for (int attempt = 0; attempt < 2; attempt++) {
        try {
            png.resize(size);
        } catch (const std::bad_alloc&) {
            png_image_free(&image);
            return err_out_of_memory;
        }
        const png_alloc_size_t room = size;
        if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb, width * 3, nullptr)) {
            png.resize(size);
            break;
        }
        png.clear();
        if (size <= room) break; // failed for another reason than room
    }
    png_image_free(&image);
    if (png.empty()) return err_write_error;
    return write_file_safely(
        path, false, [&](Data_Writer& out) { return out.write(png.data(), int32_t(png.size())); },
        0644);
}

} // namespace

emu_error_t write_png_rgb565(const char* path, const uint16_t* pixels, int width, int height,
                             long pitch_bytes) {
    if (!path || !pixels || !valid_size(width, height) || pitch_bytes < 2L * width)
        return err_write_error;
    std::unique_ptr<uint8_t[]> rgb(new (std::nothrow) uint8_t[size_t(width) * height * 3]);
    if (!rgb) return err_out_of_memory;

    const uint8_t* row = reinterpret_cast<const uint8_t*>(pixels);
    uint8_t* out = rgb.get();
    for (int y = 0; y < height; y++, row += pitch_bytes) {
        for (int x = 0; x < width; x++) {
            uint16_t v;
            std::memcpy(&v, row + 2 * x, 2);
            unsigned r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
            // Repeat the top bits in the new low bits, so that full scale stays full.
            *out++ = uint8_t(r << 3 | r >> 2);
            *out++ = uint8_t(g << 2 | g >> 4);
            *out++ = uint8_t(b << 3 | b >> 2);
        }
    }
    return write_rgb_file(path, rgb.get(), width, height);
}

emu_error_t write_png_rgb32(const char* path, const uint32_t* pixels, int width, int height) {
    if (!path || !pixels || !valid_size(width, height)) return err_write_error;
    std::unique_ptr<uint8_t[]> rgb(new (std::nothrow) uint8_t[size_t(width) * height * 3]);
    if (!rgb) return err_out_of_memory;
    uint8_t* out = rgb.get();
    for (size_t i = 0, n = size_t(width) * height; i < n; i++) {
        *out++ = uint8_t(pixels[i] >> 16);
        *out++ = uint8_t(pixels[i] >> 8);
        *out++ = uint8_t(pixels[i]);
    }
    return write_rgb_file(path, rgb.get(), width, height);
}

emu_error_t write_png_rgb888(const char* path, const uint8_t* rgb, int width, int height) {
    if (!path || !rgb || !valid_size(width, height)) return err_write_error;
    return write_rgb_file(path, rgb, width, height);
}

emu_error_t write_frame_png(const char* path, const Composite_Filter& filter,
                            const frame_report_t& frame) {
    if (!frame.picture_start) return err_no_picture;
    const int w = filter.output_width(), h = filter.output_height();
    if (!valid_size(w, h)) return err_no_picture; // a filter never prepared
    std::unique_ptr<uint16_t[]> out(new (std::nothrow) uint16_t[size_t(w) * h]);
    if (!out) return err_out_of_memory;
    filter.convert_picture(frame.picture_start, frame.row_stride, frame.chroma_phase,
                           frame.color_codes, out.get(), long(w) * 2);
    return write_png_rgb565(path, out.get(), w, h, long(w) * 2);
}

std::string screenshot_file_name(const std::string& game, std::time_t when, int n) {
    std::string name = game.empty() ? std::string("screenshot") : game;
    for (char& c : name) {
        if (c == '/' || c == '\\' || (unsigned char)c < 0x20 || c == 0x7F) c = '_';
    }
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "_%Y-%m-%d_%H-%M-%S", &local);
    name += stamp;
    if (n >= 2) name += "_" + std::to_string(n);
    return name + ".png";
}

namespace {

// The value of XDG_PICTURES_DIR in user-dirs.dirs: lines of NAME="VALUE",
// where VALUE is an absolute path or one starting with $HOME/. Empty when
// the file names none, or names home itself (the folder switched off).
std::string pictures_from_user_dirs(const std::string& text, const std::string& home) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    std::string found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        size_t lead = line.find_first_not_of(" \t");
        if (lead == std::string::npos || line.compare(lead, key.size(), key) != 0) continue;
        const size_t start = lead + key.size();
        const size_t close = line.find('"', start);
        if (close == std::string::npos) continue;
        std::string value = line.substr(start, close - start);
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) continue;
            value = home + value.substr(5);
        }
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        // The last line that names it counts, as when the file is sourced.
        found = (value.empty() || value[0] != '/' || value == home) ? std::string() : value;
    }
    return found;
}

} // namespace

std::string pictures_folder_from(const char* xdg_pictures_dir, const std::string& user_dirs,
                                 const char* home_dir) {
    const std::string home = home_dir ? home_dir : "";
    std::string folder;
    if (xdg_pictures_dir && xdg_pictures_dir[0] == '/') folder = xdg_pictures_dir;
    if (folder.empty()) folder = pictures_from_user_dirs(user_dirs, home);
    if (folder.empty() && !home.empty()) folder = home + "/Pictures";
    if (folder.empty()) return folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/Vantarex";
}

std::string screenshot_folder() {
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string path;
    if (config && config[0] == '/')
        path = std::string(config) + "/user-dirs.dirs";
    else if (home && *home)
        path = std::string(home) + "/.config/user-dirs.dirs";
    std::string text;
    Std_File_Reader_u in;
    if (!path.empty() && !in.open(path)) {
        text.resize(64 * 1024);
        const int32_t n = in.read_some(text.data(), int32_t(text.size()));
        text.resize(n > 0 ? size_t(n) : 0);
    }
    return pictures_folder_from(std::getenv("XDG_PICTURES_DIR"), text, home);
}
