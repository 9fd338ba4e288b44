// view.cfg and recent.cfg from untrusted bytes, read from a configuration
// folder as start-up reads them. The window size they give must fit the
// rules whatever the screen; each recent entry is then used as the window
// and Open use it: the menu's check for a regular file, the game name taken
// from it (which names the battery file, the quick slots and screenshots, so
// it must never reach outside their folders), Open itself when the file is
// there, and the list's own update when the entry is opened again.
// The recent.cfg bytes also stand for a user-dirs.dirs file, from which the
// pictures folder is taken. The first byte n splits the rest: n bytes of
// view.cfg, then recent.cfg.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/nes_cartridge.h"
#include "frontend/battery_ram.h"
#include "frontend/cartridge_open.h"
#include "frontend/file_kind.h"
#include "frontend/picture_layout.h"
#include "frontend/recent_files.h"
#include "frontend/screenshot.h"
#include "frontend/window_size.h"
#include "fuzz/scratch_folder.h"

namespace {

void check_view(const view_settings_t& v) {
    if (v.window_scale < min_window_scale || v.window_scale > max_window_scale) std::abort();
    if (v.full_screen > 1) std::abort();
    if (!view_size_range.holds(v.view_width) || !view_size_range.holds(v.view_height)) std::abort();
    // The picture in the view the file asks for lies inside it, whatever the
    // picture's options.
    const picture_shape_t shape = shown_shape(v.composite_video, v.integer_scaling);
    const picture_rect_t r =
        fit_picture(v.view_width, v.view_height, shape, v.integer_scaling != 0);
    if (r.x < 0 || r.y < 0 || r.x + r.width > v.view_width || r.y + r.height > v.view_height)
        std::abort();
    // Screens from none at all to a large one, with and without room for bars.
    static const int screens[][4] = {
        {0, 0, 0, 0}, {640, 480, 40, 80}, {1920, 1080, 20, 90}, {7680, 4320, 0, 0}};
    for (const auto& s : screens) {
        int scale = fitting_window_scale(v.window_scale, s[0], s[1], s[2], s[3]);
        if (scale < min_window_scale || scale > v.window_scale) std::abort();
    }
}

void use_entry(const std::string& path, const std::string& folder) {
    std::string name, game_folder;
    split_game_path(path, &name, &game_folder);
    if (name.find('/') != std::string::npos) std::abort();
    if (game_folder + name != path.substr(0, game_folder.size() + name.size())) std::abort();
    const std::string battery = battery_ram_path(folder, name);
    if (!battery.empty() && battery.rfind('/') != folder.size() + 4) std::abort();
    if (screenshot_file_name(name, 0, 2).find('/') != std::string::npos) std::abort();
    if (!is_regular_file(path)) return;
    Nes_Cartridge cart;
    opened_game_t game;
    if (open_cartridge_file(path, &cart, &game) == nullptr && cart.prg_size() <= 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 24)) return 0;
    static const std::string folder = scratch_folder();
    const size_t view_size = std::min<size_t>(data[0], size - 1);
    put_file(folder + view_cfg.name, data + 1, view_size);
    put_file(folder + recent_cfg.name, data + 1 + view_size, size - 1 - view_size);

    view_settings_t view;
    read_settings(folder, &view);
    check_view(view);

    Recent_Files recent;
    read_settings(folder, &recent);
    const std::vector<std::string>& list = recent.entries();
    if (list.size() > size_t(Recent_Files::max_entries)) std::abort();
    for (size_t i = 0; i < list.size(); i++) {
        if (!Recent_Files::storable(list[i])) std::abort();
        if (std::find(list.begin(), list.begin() + long(i), list[i]) != list.begin() + long(i))
            std::abort();
        use_entry(list[i], folder);
    }

    // What was read writes and reads back as the same list.
    if (write_settings(folder, recent)) std::abort();
    Recent_Files again;
    read_settings(folder, &again);
    if (again.entries() != list) std::abort();

    // The same bytes as a user-dirs.dirs file: the pictures folder is always
    // an absolute folder named Vantarex.
    const std::string dirs(reinterpret_cast<const char*>(data + 1 + view_size),
                           size - 1 - view_size);
    const std::string pictures = pictures_folder_from(nullptr, dirs, "/home/p");
    if (pictures.empty() || pictures[0] != '/' || !pictures.ends_with("/Vantarex")) std::abort();

    // Opening an entry moves it to the front and keeps the rest in order.
    for (size_t i = 0; i < list.size(); i++) {
        Recent_Files moved = recent;
        const std::string path = list[i];
        moved.add(path);
        std::vector<std::string> expected = list;
        expected.erase(expected.begin() + long(i));
        expected.insert(expected.begin(), path);
        if (moved.entries() != expected) std::abort();
    }
    return 0;
}
