// The desktop program saving without pause, for bench/kill_saves.sh to kill
// at random moments: battery RAM, input.cfg, core.cfg, sound.cfg, view.cfg,
// quick slots, a snapshot and a film, each through the program's own save
// paths, again and again with new contents.
//
//   vantarex_save_storm BASE CARTRIDGE   starts the program on BASE (which
//       clears leftover temporary files), checks every file there, prints
//       "ready PID" and saves until killed
//   vantarex_save_storm --check BASE CARTRIDGE   only checks, clearing
//       nothing
//
// Checking: every file is complete and one of the versions written. The
// battery RAM carries its own generation number and a pattern made from it;
// settings files have their signature and their exact size; bindings,
// snapshots and films load. A file that fails is printed ("bad PATH: why")
// and the exit status is 1.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "core/nes_cartridge.h"
#include "core/nes_emu.h"
#include "frontend/battery_file.h"
#include "frontend/cartridge_open.h"
#include "frontend/desktop.h"
#include "frontend/dinput.h"
#include "frontend/film_commands.h"
#include "frontend/input_i.h"
#include "frontend/recent_files.h"
#include "frontend/settings.h"
#include "frontend/view_i_null.h"
#include "io/file_io.h"
#include "record/film.h"

namespace {

constexpr int ram_size = 8192;

// Battery RAM of generation g: g in its first four bytes, then bytes that
// follow from g, so a file mixing two generations shows.
void fill_generation(uint8_t* ram, uint32_t g) {
    std::memcpy(ram, &g, 4);
    for (int i = 4; i < ram_size; i++) ram[i] = uint8_t(g * 31 + uint32_t(i) * 7);
}

bool is_generation(const uint8_t* ram) {
    uint32_t g;
    std::memcpy(&g, ram, 4);
    std::vector<uint8_t> want(ram_size);
    fill_generation(want.data(), g);
    return std::memcmp(ram, want.data(), ram_size) == 0;
}

struct Checker {
    uint32_t cartridge_crc;
    int bad = 0;

    void fail(const std::string& path, const char* why) {
        std::printf("bad %s: %s\n", path.c_str(), why);
        bad++;
    }

    void battery(const std::string& path) {
        Gzip_File_Reader_u in;
        std::vector<uint8_t> ram(ram_size + 1);
        if (in.open(path)) return fail(path, "does not open");
        if (in.read_some(ram.data(), ram_size + 1) != ram_size) return fail(path, "not 8 KB");
        if (!is_generation(ram.data())) return fail(path, "not one generation");
    }

    void settings(const std::string& path, const settings_file_t& file, long size) {
        std::vector<uint8_t> bytes(size + 1);
        Std_File_Reader_u in;
        if (in.open(path)) return fail(path, "does not open");
        if (in.read_some(bytes.data(), int32_t(size + 1)) != size) return fail(path, "wrong size");
        if (std::memcmp(bytes.data(), file.signature.bytes, 16) != 0)
            return fail(path, "no signature");
    }

    void bindings(const std::string& folder) {
        input_i input(std::make_unique<dinput_i_null>());
        if (input.init() || read_bindings(folder, input)) fail(folder + "input.cfg", "no bindings");
    }

    void film(const std::string& path) {
        Nes_Film f;
        if (emu_error_t err = read_film_file(f, path.c_str(), cartridge_crc)) fail(path, err);
    }

    void recent(const std::string& folder) {
        Recent_Files list;
        read_settings(folder, &list);
        if (list.entries().empty()) fail(folder + "recent.cfg", "no list");
    }

    void owner(const std::string& battery_path) {
        if (battery_owner(battery_path) != cartridge_crc) fail(battery_path + ".crc", "not ours");
    }
};

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// The size a settings file has, as the program writes it now.
template <class Record> long written_size(const std::string& scratch, const settings_file_t& file) {
    if (write_settings(scratch, Record())) return -1;
    Std_File_Reader_u in;
    if (in.open(scratch + file.name)) return -1;
    return in.size();
}

int check(const std::string& folder, const std::string& game, uint32_t crc) {
    Checker c{crc};
    char scratch_name[] = "/tmp/vantarex-storm-XXXXXX";
    if (!mkdtemp(scratch_name)) return 2;
    const std::string scratch = std::string(scratch_name) + "/";
    const long core_size = written_size<core_settings_t>(scratch, core_cfg);
    const long sound_size = written_size<sound_settings_t>(scratch, sound_cfg);
    const long view_size = written_size<view_settings_t>(scratch, view_cfg);
    for (const settings_file_t* f : {&core_cfg, &sound_cfg, &view_cfg})
        unlink((scratch + f->name).c_str());
    rmdir(scratch_name);
    const std::string sav = folder + "sram/" + game + ".sav";
    if (exists(sav)) c.battery(sav);
    if (exists(sav + ".crc")) c.owner(sav);
    if (exists(folder + "input.cfg")) c.bindings(folder);
    if (exists(folder + "core.cfg")) c.settings(folder + "core.cfg", core_cfg, core_size);
    if (exists(folder + "sound.cfg")) c.settings(folder + "sound.cfg", sound_cfg, sound_size);
    if (exists(folder + "view.cfg")) c.settings(folder + "view.cfg", view_cfg, view_size);
    if (exists(folder + "recent.cfg")) c.recent(folder);
    for (int slot = 0; slot < quick_slot_count; slot++) {
        const std::string path = folder + "snap/" + game + "." + std::to_string(slot) + ".sav";
        if (exists(path)) c.film(path);
    }
    for (const char* name : {"storm.sav", "storm.film"})
        if (exists(folder + name)) c.film(folder + name);
    return c.bad ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool check_only = argc == 4 && std::string(argv[1]) == "--check";
    if (argc != 3 && !check_only) {
        std::fprintf(stderr, "usage: vantarex_save_storm [--check] BASE CARTRIDGE\n");
        return 2;
    }
    const std::string base = argv[argc - 2];
    const std::string cartridge = argv[argc - 1];
    // Checking alone starts nothing, so that it clears nothing either.
    if (check_only) {
        Nes_Cartridge cart;
        opened_game_t game;
        if (emu_error_t err = open_cartridge_file(cartridge, &cart, &game)) {
            std::fprintf(stderr, "vantarex_save_storm: %s\n", err);
            return 2;
        }
        return check(base + "/Vantarex/", game.name, game.crc);
    }

    view_i_null view;
    Desktop desktop(view);
    session_platform_t platform;
    platform.controls = std::make_unique<input_i>(std::make_unique<dinput_i_null>());
    if (emu_error_t err = desktop.start(base, std::move(platform))) {
        std::fprintf(stderr, "vantarex_save_storm: %s\n", err);
        return 2;
    }
    desktop.open_cartridge(cartridge);
    if (!desktop.game_loaded() || desktop.config_folder().empty()) {
        std::fprintf(stderr, "vantarex_save_storm: cannot open %s\n", cartridge.c_str());
        return 2;
    }
    const std::string folder = desktop.config_folder();
    if (int bad = check(folder, desktop.game_name(), desktop.session().game_crc())) return bad;
    std::printf("ready %d\n", int(getpid()));
    std::fflush(stdout);

    Session& session = desktop.session();
    for (int i = 0; i < 120; i++) session.tick();
    uint8_t* ram = session.recorder().machine().save_ram;
    for (uint32_t g = 1;; g++) {
        // Nothing runs between a fill and its save: the file must hold
        // exactly that generation.
        fill_generation(ram, g);
        desktop.set_active(false);
        fill_generation(ram, g + 1000000);
        desktop.set_record_indefinitely(g & 1);
        sound_settings_t s = session.sound_settings();
        s.echo_depth = uint8_t(g);
        session.set_sound_settings(s);
        desktop.save_for_quit();
        desktop.quick_save(int(g % quick_slot_count));
        desktop.save_snapshot(folder + "storm.sav");
        desktop.save_movie(folder + "storm.film");
    }
}
