// The files the desktop program writes for the player besides snapshots and
// films (battery RAM, core.cfg, sound.cfg, view.cfg, recent.cfg, input.cfg,
// the cheat codes and screenshots) under write faults: the kernel refusing bytes past a limit
// (during the writes, or only at the close that flushes what stdio, zlib or
// libpng buffered), a full file system, and a saver whose writer fails after
// N bytes. Each save reports its error and leaves the folder as it was: the
// previous file byte-identical, no temporary file beside it. In the program
// the error is a notice and the game goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/nes_emu.h"
#include "frontend/battery_ram.h"
#include "frontend/cheat_list.h"
#include "frontend/desktop.h"
#include "frontend/input_i.h"
#include "frontend/recent_files.h"
#include "frontend/screenshot.h"
#include "frontend/settings.h"
#include "frontend/window_size.h"
#include "io/file_io.h"
#include "tests/support/cart_builder.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/write_faults.h"

namespace {

using Tree = std::map<std::string, std::vector<uint8_t>>;

// Every file below dir by its path relative to dir, with its bytes: a
// temporary file left behind, a changed file or a missing one all show.
Tree tree(const std::string& dir) {
    Tree files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        files[std::filesystem::relative(e.path(), dir).string()] = read_bytes(e.path().string());
    }
    return files;
}

// The files that differ between two trees: "+name" new, "-name" gone, "name"
// changed. Empty when the folder is as it was.
std::vector<std::string> changes(const Tree& before, const Tree& after) {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : after) {
        auto old = before.find(name);
        if (old == before.end())
            out.push_back("+" + name);
        else if (old->second != bytes)
            out.push_back(name);
    }
    for (const auto& entry : before)
        if (!after.count(entry.first)) out.push_back("-" + entry.first);
    return out;
}

using No_Change = std::vector<std::string>;

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

// Everything the writers save, set away from the defaults.
struct Player_State {
    Player_State() {
        cart_layout layout;
        layout.flags6 = 2; // battery
        EXPECT_EQ(load_cart(cart, build_ines(layout)), nullptr);
        EXPECT_EQ(emu.load_cartridge(&cart), nullptr);
        const std::vector<uint8_t> ram = noise(Nes_Machine::default_save_ram_size, 1);
        std::copy(ram.begin(), ram.end(), emu.machine().save_ram);
        core.record_indefinitely = 1;
        core.status_bar = 0;
        sound.sample_rate = 32000;
        sound.effects = 1;
        sound.echo_depth = 200;
        view.window_scale = 3;
        recent.add("/games/Quest.nes");
        recent.add("/games/Other.nes");
        EXPECT_EQ(input.init(), nullptr);
        input.set_default_bindings();
        EXPECT_EQ(cheats.add("Infinite lives", "SXIOPO", true), nullptr);
        EXPECT_EQ(cheats.add("", "075A:09", false), nullptr);
        // A picture that deflate cannot shrink, so that its bytes reach the
        // kernel during the writes and not only at the close.
        const std::vector<uint8_t> bytes = noise(602 * 240 * 2, 2);
        picture.resize(602 * 240);
        std::memcpy(picture.data(), bytes.data(), bytes.size());
    }
    Nes_Cartridge cart;
    Nes_Emu emu;
    core_settings_t core;
    sound_settings_t sound;
    view_settings_t view;
    Recent_Files recent;
    input_i input{std::make_unique<dinput_i_null>()};
    Cheat_List cheats;
    std::vector<uint16_t> picture;
};

struct Writer {
    const char* name;
    const char* file; // in the configuration folder
    std::function<emu_error_t(Player_State&, const std::string& folder)> save;
};

const Writer writers[] = {
    {"battery RAM", "sram/Quest.sav",
     [](Player_State& p, const std::string& folder) {
         return save_battery_ram(p.emu, true, battery_ram_path(folder, "Quest"));
     }},
    {"core.cfg", "core.cfg",
     [](Player_State& p, const std::string& folder) { return write_settings(folder, p.core); }},
    {"sound.cfg", "sound.cfg",
     [](Player_State& p, const std::string& folder) { return write_settings(folder, p.sound); }},
    {"view.cfg", "view.cfg",
     [](Player_State& p, const std::string& folder) { return write_settings(folder, p.view); }},
    {"recent.cfg", "recent.cfg",
     [](Player_State& p, const std::string& folder) { return write_settings(folder, p.recent); }},
    {"input.cfg", "input.cfg",
     [](Player_State& p, const std::string& folder) { return write_bindings(folder, p.input); }},
    {"cheat codes", "cheats/Quest.cht",
     [](Player_State& p, const std::string& folder) {
         return save_cheat_file(cheat_file_path(folder, "Quest"), p.cheats);
     }},
    {"screenshot", "screenshots/Quest.png",
     [](Player_State& p, const std::string& folder) {
         return write_png_rgb565((folder + "screenshots/Quest.png").c_str(), p.picture.data(), 602,
                                 240, 602 * 2);
     }},
};

// A configuration folder holding an older copy of every file.
void put_old_files(const std::string& folder) {
    std::filesystem::create_directories(folder + "sram");
    std::filesystem::create_directories(folder + "screenshots");
    std::filesystem::create_directories(folder + "cheats");
    for (const Writer& w : writers)
        write_bytes(folder + w.file, bytes_of("older " + std::string(w.name)));
}

// The size each writer's file has when nothing goes wrong.
size_t written_size(const Writer& w, Player_State& p) {
    Temp_Folder scratch;
    const std::string folder = scratch.path() + "/";
    put_old_files(folder);
    EXPECT_EQ(w.save(p, folder), nullptr) << w.name;
    return read_bytes(folder + w.file).size();
}

} // namespace

TEST(Desktop_File_Faults, RefusedWritesKeepEveryPreviousFile) {
    Player_State p;
    Temp_Folder dir;
    const std::string folder = dir.path() + "/";
    put_old_files(folder);
    const Tree before = tree(folder);
    for (const Writer& w : writers) {
        const uint64_t size = written_size(w, p);
        ASSERT_GT(size, 1u) << w.name;
        // Nothing at all, one byte, half the file and all but its last byte.
        for (uint64_t limit : {uint64_t(0), uint64_t(1), size / 2, size - 1}) {
            SCOPED_TRACE(std::string(w.name) + ", " + std::to_string(limit) + " of " +
                         std::to_string(size) + " bytes allowed");
            EXPECT_EQ(with_file_size_limit(limit, [&] { return w.save(p, folder); }),
                      err_write_error);
            EXPECT_EQ(changes(before, tree(folder)), No_Change());
        }
    }
    // With room for them every file is written, screenshots readable by all
    // (as far as the umask lets them) and the rest by the player alone.
    const mode_t mask = umask(0);
    umask(mask);
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(with_file_size_limit(written_size(w, p), [&] { return w.save(p, folder); }), "");
        EXPECT_NE(read_bytes(folder + w.file), before.at(w.file));
        struct stat st;
        ASSERT_EQ(stat((folder + w.file).c_str(), &st), 0);
        const mode_t wanted = std::string(w.file).ends_with(".png") ? 0644 : 0600;
        EXPECT_EQ(st.st_mode & 0777, wanted & ~mask);
    }
}

TEST(Desktop_File_Faults, FullFileSystemKeepsEveryPreviousFile) {
    Small_Tmpfs disk(2 * 1024 * 1024); // room for the screenshot of noise
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    Player_State p;
    const std::string folder = disk.dir() + "/Vantarex/"; // the filler stays outside
    put_old_files(folder);
    const Tree before = tree(folder);
    disk.fill();
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        EXPECT_STREQ(w.save(p, folder), err_write_error);
        EXPECT_EQ(changes(before, tree(folder)), No_Change());
    }
    disk.unfill();
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(w.save(p, folder), nullptr);
        EXPECT_NE(read_bytes(folder + w.file), before.at(w.file));
    }
}

// The savers that write into a Data_Writer pass on its failure, whichever
// write meets it, instead of reporting a partial file as saved.
TEST(Desktop_File_Faults, SaversReportAWriterThatFailsPartWay) {
    Player_State p;
    struct Saver {
        const char* name;
        std::function<emu_error_t(Data_Writer&)> save;
    };
    const Saver savers[] = {
        {"battery RAM", [&](Data_Writer& out) { return p.emu.store_save_ram(out); }},
        {"input.cfg", [&](Data_Writer& out) { return p.input.save(out); }},
        {"cheat codes", [&](Data_Writer& out) { return p.cheats.write(out); }},
    };
    for (const Saver& s : savers) {
        SCOPED_TRACE(s.name);
        Failing_Writer whole(1 << 20);
        ASSERT_EQ(s.save(whole), nullptr);
        for (int64_t budget = 0; budget < whole.written(); budget++) {
            Failing_Writer out(budget);
            ASSERT_STREQ(s.save(out), err_write_error) << budget << " bytes accepted";
        }
    }
}

namespace {

// The program on fake devices with its configuration folder in base (a
// temporary folder or a small tmpfs), and two games beside it.
class Frame_Faults {
public:
    explicit Frame_Faults(const std::string& base) : base_(base) {
        write_bytes(games / "Quest.nes", spine_image(true));
        std::vector<uint8_t> other = spine_image(true);
        other.back() ^= 0xFF; // another CHR ROM: another game
        write_bytes(games / "Other.nes", other);
        EXPECT_EQ(rig.start(base), nullptr);
    }
    std::string folder() const { return base_ + "/Vantarex/"; }
    std::string game(const char* name) const { return games / name; }
    void open(const char* name) {
        rig.desktop.open_cartridge(game(name));
        ASSERT_TRUE(rig.desktop.game_loaded()) << rig.view.status;
    }
    void fill_save_ram(uint32_t seed) {
        const std::vector<uint8_t> ram = noise(Nes_Machine::default_save_ram_size, seed);
        std::copy(ram.begin(), ram.end(), rig.session.recorder().machine().save_ram);
    }
    // The player types in a code (a hold of RAM at `value`): cheats/Quest.cht
    // is written at once.
    void give_code(int value) {
        Cheat_List list;
        char text[8];
        std::snprintf(text, sizeof text, "0010:%02X", value);
        ASSERT_EQ(list.add("Held", text, true), nullptr);
        rig.desktop.set_cheats(list);
    }
    // What a step under a fault reports: the notice it showed, when the game
    // it is given went on running; else a text that says what went wrong.
    emu_error_t notice_while_playing(const std::string& game_name) {
        if (rig.desktop.game_name() != game_name) return "(another game is loaded)";
        if (rig.session.run_state() != Session::running) return "(the game stopped)";
        if (!rig.session.tick()) return "(the next tick failed)";
        return rig.view.notices.empty() ? "(no notice)" : rig.view.notices.back().c_str();
    }

    Temp_Folder games;
    Desktop_Rig rig;

private:
    std::string base_;
};

// What quitting reports when every one of its saves failed for one cause,
// for a game with cheat codes. bindings: whether quitting writes input.cfg,
// which only a new user's defaults (or bindings a failed write left unsaved)
// make it do.
std::vector<std::string> every_save_failed(const std::string& folder, const std::string& cause,
                                           bool bindings = true) {
    const std::string why = ": " + cause;
    std::vector<std::string> failed = {
        "Couldn't save battery RAM to " + folder + "sram/Quest.sav" + why,
        "Couldn't save the cheat codes to " + folder + "cheats/Quest.cht" + why,
        "Couldn't save the key bindings to " + folder + "input.cfg" + why,
        "Couldn't save the settings to " + folder + "core.cfg" + why,
        "Couldn't save the sound settings to " + folder + "sound.cfg" + why,
        "Couldn't save the window size to " + folder + "view.cfg" + why};
    if (!bindings) failed.erase(failed.begin() + 2);
    return failed;
}

} // namespace

// The game's progress is not thrown away for another game: it keeps running
// until its battery RAM can be saved.
TEST(Desktop_File_Faults, AnotherGameOpensOnlyOnceTheBatteryIsSaved) {
    Temp_Folder base;
    Frame_Faults f(base.path());
    const std::string sav = f.folder() + "sram/Quest.sav";
    write_bytes(sav, noise(3000, 3)); // an older save, which the game takes
    f.open("Quest.nes");
    f.fill_save_ram(4);
    f.rig.ticks(10);
    const Tree before = tree(f.folder());
    for (uint64_t limit : {0, 1, 4096, 8000}) {
        SCOPED_TRACE(std::to_string(limit) + " bytes allowed");
        EXPECT_EQ(with_file_size_limit(limit,
                                       [&] {
                                           f.rig.desktop.open_cartridge(f.game("Other.nes"));
                                           return f.notice_while_playing("Quest");
                                       }),
                  "Couldn't save battery RAM to " + sav + ": File too large");
        EXPECT_EQ(changes(before, tree(f.folder())), No_Change());
    }

    Small_Tmpfs disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    Frame_Faults full(disk.dir());
    full.open("Quest.nes");
    full.fill_save_ram(5);
    full.rig.ticks(10);
    const Tree saved = tree(full.folder());
    disk.fill();
    full.rig.desktop.open_cartridge(full.game("Other.nes"));
    EXPECT_EQ(full.notice_while_playing("Quest"),
              "Couldn't save battery RAM to " + full.folder() +
                  "sram/Quest.sav: " + "No space left on device");
    EXPECT_EQ(changes(saved, tree(full.folder())), No_Change());
    disk.unfill();
    full.open("Other.nes");
    Gzip_File_Reader_u in;
    ASSERT_EQ(in.open(full.folder() + "sram/Quest.sav"), nullptr);
    std::vector<uint8_t> ram(Nes_Machine::default_save_ram_size);
    ASSERT_EQ(in.read(ram.data(), int32_t(ram.size())), nullptr);
    EXPECT_EQ(ram, noise(Nes_Machine::default_save_ram_size, 5));
}

// Shutdown tries every file and reports each failure by its file and cause;
// what could not be written keeps the previous session's bytes.
TEST(Desktop_File_Faults, ShutdownKeepsThePreviousSessionsFiles) {
    Temp_Folder base;
    {
        Frame_Faults first(base.path());
        first.open("Quest.nes");
        first.fill_save_ram(6);
        first.give_code(1);
        first.rig.ticks(5);
        ASSERT_EQ(first.rig.desktop.shut_down(), nullptr);
    }
    Frame_Faults f(base.path());
    const Tree before = tree(f.folder());
    ASSERT_EQ(before.size(), 9u) << "battery RAM with its cartridge and lock, cheat codes, input, "
                                    "core, sound, view and recent files";
    f.open("Quest.nes");
    f.fill_save_ram(7);
    f.rig.ticks(5);
    f.rig.command(cmd_status_bar);
    f.rig.command(cmd_record_indefinitely);
    sound_settings_t s;
    s.echo_depth = 99;
    f.rig.session.set_sound_settings(s);
    view_settings_t v;
    v.window_scale = 2;
    f.rig.desktop.set_view_settings(v);
    const Tree opened = tree(f.folder()); // recent.cfg written by the open
    // Below the smallest file's 18 bytes every write fails.
    for (uint64_t limit : {0, 1, 17}) {
        SCOPED_TRACE(std::to_string(limit) + " bytes allowed");
        EXPECT_EQ(with_file_size_limit(limit, [&] { return f.rig.desktop.shut_down(); }),
                  "Couldn't save battery RAM to " + f.folder() + "sram/Quest.sav: File too large");
        EXPECT_EQ(changes(opened, tree(f.folder())), No_Change());
    }

    Small_Tmpfs disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    {
        Frame_Faults first(disk.dir());
        first.open("Quest.nes");
        first.give_code(1);
        first.rig.ticks(5);
        ASSERT_EQ(first.rig.desktop.shut_down(), nullptr);
    }
    Frame_Faults full(disk.dir());
    full.open("Quest.nes");
    full.fill_save_ram(8);
    full.rig.command(cmd_status_bar);
    const Tree kept = tree(full.folder());
    disk.fill();
    full.give_code(3); // a list changed: written at once, which fails
    full.rig.desktop.shut_down();
    EXPECT_EQ(full.rig.desktop.quit_failures(),
              every_save_failed(full.folder(), "No space left on device", false))
        << "the bindings read from input.cfg are not written back";
    EXPECT_EQ(changes(kept, tree(full.folder())), No_Change());
}

// recent.cfg is written whenever the list changes; failing that is a notice,
// and the game that was opened plays.
TEST(Desktop_File_Faults, RecentListKeptWhenItCannotBeWritten) {
    Temp_Folder base;
    Frame_Faults f(base.path());
    // Without a battery: opening the other game writes only recent.cfg.
    write_bytes(f.game("Quest.nes"), spine_image(false));
    f.open("Quest.nes");
    const std::string other = f.game("Other.nes");
    write_bytes(other, spine_image(false));
    const Tree before = tree(f.folder());
    for (uint64_t limit : {0, 1, 40}) {
        SCOPED_TRACE(std::to_string(limit) + " bytes allowed");
        EXPECT_EQ(with_file_size_limit(limit,
                                       [&] {
                                           f.rig.desktop.open_cartridge(other);
                                           return f.notice_while_playing("Other");
                                       }),
                  "Couldn't save the recent cartridges to " + f.folder() +
                      "recent.cfg: File too large");
        EXPECT_EQ(changes(before, tree(f.folder())), No_Change());
    }
}

// Screenshots, chosen or quick: the error is the result and a notice, an
// older picture of the same name stays, and the game goes on.
TEST(Desktop_File_Faults, ScreenshotFailuresKeepTheOlderPicture) {
    Temp_Folder base;
    Frame_Faults f(base.path());
    f.open("Quest.nes");
    f.rig.ticks(30);
    const std::string chosen = f.folder() + "Quest.png";
    write_bytes(chosen, bytes_of("an older picture"));
    ASSERT_EQ(f.rig.desktop.save_screenshot(f.folder() + "new.png"), nullptr);
    const uint64_t size = read_bytes(f.folder() + "new.png").size();
    std::filesystem::remove(f.folder() + "new.png");
    const std::string pictures = f.rig.pictures();
    std::filesystem::create_directories(pictures);
    write_bytes(pictures + "/older.png", bytes_of("an older picture"));
    const Tree before = tree(f.folder()), pictures_before = tree(pictures);
    // Both of the same frame, so of the same size. Each notice names its
    // file (the quick one by the time it was taken) and the cause.
    const std::string quick = pictures + "/Quest_";
    auto both = [&]() -> emu_error_t {
        if (emu_error_t err = f.rig.desktop.save_screenshot(chosen); err != err_write_error)
            return err ? err : "(saved)";
        if (emu_error_t err = f.rig.desktop.quick_screenshot(); err != err_write_error)
            return err ? err : "(saved)";
        const std::vector<std::string>& n = f.rig.view.notices;
        const std::string why = ": File too large";
        if (n.size() < 2 || n.end()[-2] != "Couldn't save the screenshot to " + chosen + why ||
            n.back().rfind("Couldn't save the screenshot to " + quick, 0) != 0 ||
            n.back().substr(n.back().size() - why.size()) != why)
            return "(not the two notices)";
        return f.notice_while_playing("Quest") == n.back() ? "(both named)" : "(game stopped)";
    };
    for (uint64_t limit : {uint64_t(0), uint64_t(1), size / 2, size - 1}) {
        SCOPED_TRACE(std::to_string(limit) + " of " + std::to_string(size) + " bytes allowed");
        EXPECT_EQ(with_file_size_limit(limit, both), "(both named)");
        EXPECT_EQ(changes(before, tree(f.folder())), No_Change());
        EXPECT_EQ(changes(pictures_before, tree(pictures)), No_Change());
    }

    Small_Tmpfs disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    Frame_Faults full(disk.dir());
    full.open("Quest.nes");
    full.rig.ticks(30);
    std::filesystem::create_directories(full.rig.pictures());
    write_bytes(full.folder() + "Quest.png", bytes_of("an older picture"));
    const Tree kept = tree(full.folder());
    disk.fill();
    EXPECT_STREQ(full.rig.desktop.save_screenshot(full.folder() + "Quest.png"), err_write_error);
    EXPECT_EQ(full.notice_while_playing("Quest"), "Couldn't save the screenshot to " +
                                                      full.folder() +
                                                      "Quest.png: No space left on device");
    EXPECT_STREQ(full.rig.desktop.quick_screenshot(), err_write_error);
    EXPECT_EQ(changes(kept, tree(full.folder())), No_Change());
}

// Quitting with saves that fail lists every one of them, by its file and
// cause, and offers to try again: a retry after the cause is mended writes
// them all; quitting anyway keeps the old files.
TEST(Desktop_File_Faults, QuitListsEveryFailedSaveAndRetries) {
    Obey_File_Permissions obey;
    if (!obey.active()) GTEST_SKIP() << "file permissions cannot be made to hold here";
    for (bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "retried" : "quit anyway");
        Temp_Folder base;
        Frame_Faults f(base.path());
        f.open("Quest.nes");
        f.fill_save_ram(9);
        f.give_code(2);
        f.rig.ticks(2);
        const Tree before = tree(f.folder());
        const char* const folders[] = {"", "sram", "cheats"};
        for (const char* sub : folders) ASSERT_EQ(chmod((f.folder() + sub).c_str(), 0500), 0);
        f.give_code(3); // a list changed: written at once, which fails
        auto mend = [&] {
            for (const char* sub : folders) chmod((f.folder() + sub).c_str(), 0700);
        };
        if (retry) f.rig.view.answer_retry = [&] { return mend(), true; };
        f.rig.desktop.quit();
        mend();
        ASSERT_EQ(f.rig.view.failed_saves.size(), 1u);
        EXPECT_EQ(f.rig.view.failed_saves[0], every_save_failed(f.folder(), "Permission denied"));
        if (retry) {
            EXPECT_TRUE(f.rig.desktop.quit_failures().empty());
            EXPECT_EQ(changes(before, tree(f.folder())),
                      (std::vector<std::string>{"cheats/Quest.cht", "+core.cfg", "+input.cfg",
                                                "+sound.cfg", "+sram/Quest.sav",
                                                "+sram/Quest.sav.crc", "+view.cfg"}))
                << "written once the folders took files again";
        } else {
            EXPECT_EQ(f.rig.desktop.quit_failures(), f.rig.view.failed_saves[0]);
            EXPECT_EQ(changes(before, tree(f.folder())), No_Change());
        }
    }
}
