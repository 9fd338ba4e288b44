// Writes the seed corpora of fuzz_settings, fuzz_view_recent and
// fuzz_battery_ram with the program's own writers, into DIR/settings,
// DIR/view_recent and DIR/battery_ram (which must exist):
//   desktop_seeds DIR
// The settings and view seeds are a length byte, then the first file, then
// the second, as those targets split their input.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/nes_emu.h"
#include "frontend/battery_ram.h"
#include "frontend/recent_files.h"
#include "frontend/settings.h"
#include "frontend/window_size.h"
#include "io/data_reader.h"
#include "io/file_io.h"
#include "tests/support/cart_builder.h"

namespace {

std::string scratch;

std::vector<uint8_t> slurp(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    return bytes;
}

bool put(const std::string& path, const std::vector<uint8_t>& bytes) {
    emu_error_t err = write_file_safely(path, false, [&](Data_Writer& out) {
        return out.write(bytes.data(), int32_t(bytes.size()));
    });
    if (err) fprintf(stderr, "%s: %s\n", path.c_str(), err);
    return !err;
}

// A length byte, then first, then second.
bool put_pair(const std::string& path, const std::vector<uint8_t>& first,
              const std::vector<uint8_t>& second) {
    if (first.size() > 255) return false;
    std::vector<uint8_t> bytes(1, uint8_t(first.size()));
    bytes.insert(bytes.end(), first.begin(), first.end());
    bytes.insert(bytes.end(), second.begin(), second.end());
    return put(path, bytes);
}

// The two files just written into the scratch folder, as a pair.
bool put_written_pair(const std::string& path, const char* first, const char* second) {
    return put_pair(path, slurp(scratch + first), slurp(scratch + second));
}

bool settings_seeds(const std::string& dir) {
    struct seed {
        const char* name;
        core_settings_t core;
        sound_settings_t sound;
    };
    sound_settings_t loud;
    loud.sample_rate = 48000;
    loud.effects = 1;
    loud.treble = 255;
    loud.bass = 0;
    loud.echo_depth = 255;
    sound_settings_t low;
    low.sample_rate = 6000;
    low.effects = 1;
    low.treble = 0;
    low.bass = 255;
    low.echo_depth = 1;
    const seed seeds[] = {
        {"defaults", core_settings_t(), sound_settings_t()},
        {"loud_echo", {1, 0}, loud},
        {"low_rate", {0, 1}, low},
    };
    bool ok = true;
    for (const seed& s : seeds) {
        ok = ok && !write_settings(scratch, s.core) && !write_settings(scratch, s.sound) &&
             put_written_pair(dir + "/" + s.name, core_cfg.name, sound_cfg.name);
    }
    return ok;
}

bool view_recent_seeds(const std::string& dir) {
    view_settings_t big;
    big.window_scale = 4;
    big.full_screen = 1;
    Recent_Files few;
    few.add("/home/player/games/Quest.nes");
    few.add("/home/player/games/Quest & Quest 2 (ROM).nes.gz");
    few.add("relative/game.nes");
    Recent_Files full;
    for (int i = 0; i < Recent_Files::max_entries; i++)
        full.add("/media/cartridges/" + std::string(size_t(i) * 40, char('a' + i)) + ".nes");
    struct seed {
        const char* name;
        view_settings_t view;
        const Recent_Files& recent;
    };
    const Recent_Files none;
    const seed seeds[] = {
        {"defaults_none", view_settings_t(), none},
        {"full_screen_few", big, few},
        {"ten_entries", view_settings_t(), full},
    };
    bool ok = true;
    for (const seed& s : seeds) {
        ok = ok && !write_settings(scratch, s.view) && !write_settings(scratch, s.recent) &&
             put_written_pair(dir + "/" + s.name, view_cfg.name, recent_cfg.name);
    }
    return ok;
}

// Save RAM as the battery target's cartridge reads it: the board's registers
// at $6000, the palette at $6004, the picture unit's control and mask at
// $6024, tiles at $6100 and a name table at $6200; and a table of scores, as
// a game keeps them.
bool battery_ram_seeds(const std::string& dir) {
    cart_layout layout;
    layout.mapper = 1;
    layout.prg_banks = 2;
    layout.chr_banks = 0;
    layout.flags6 = 2;
    Nes_Cartridge cart;
    Nes_Emu emu;
    if (load_cart(cart, build_ines(layout)) || emu.load_cartridge(&cart)) return false;
    uint8_t* ram = emu.machine().save_ram;
    std::fill_n(ram, Nes_Machine::default_save_ram_size, uint8_t(0));
    const uint8_t registers[4] = {0x0E, 0x00, 0x01, 0x00}; // vertical, PRG mode 3
    std::copy(std::begin(registers), std::end(registers), ram);
    for (int i = 0; i < 32; i++) ram[4 + i] = uint8_t(i * 2 + 1);
    ram[0x24] = 0x80; // NMI on
    ram[0x25] = 0x1E; // background and sprites
    for (int i = 0; i < 256; i++) ram[0x100 + i] = uint8_t(i & 8 ? 0xF0 : 0x0F);
    for (int i = 0; i < 256; i++) ram[0x200 + i] = uint8_t(i & 1);
    bool ok = !save_battery_ram(emu, true, dir + "/picture.sav");
    for (int i = 0; i < Nes_Machine::default_save_ram_size; i++) ram[i] = uint8_t(i * 7 >> 3);
    ok = ok && !save_battery_ram(emu, true, dir + "/scores.sav");
    // The same bytes plain, as older versions left them.
    Mem_File_Writer plain;
    ok = ok && !emu.store_save_ram(plain) && put(dir + "/scores_plain.sav", plain.bytes());
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: desktop_seeds DIR\n");
        return 2;
    }
    char pattern[] = "/tmp/vantarex-seeds-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    scratch = std::string(pattern) + "/";
    const std::string dir = argv[1];
    bool ok = settings_seeds(dir + "/settings") && view_recent_seeds(dir + "/view_recent") &&
              battery_ram_seeds(dir + "/battery_ram");
    for (const char* name : {core_cfg.name, sound_cfg.name, view_cfg.name, recent_cfg.name})
        std::remove((scratch + name).c_str());
    std::remove(pattern);
    return ok ? 0 : 1;
}
