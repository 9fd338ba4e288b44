// The battery files of the desktop program on fake devices: which file a
// cartridge keeps its battery RAM in, when it is written (a change, about a
// minute of play, the window losing the focus, Open and quitting) and when
// it is not (a film being watched, a file that cannot be read, another
// window), and the backup kept before RAM from a film, a snapshot or a quick
// slot replaces the player's file. The games are our spine cartridge with a
// battery, whose save RAM the tests set by hand, and our demo Starling,
// which keeps its high scores there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/nes_emu.h"
#include "frontend/battery_file.h"
#include "frontend/battery_ram.h"
#include "frontend/cartridge_open.h"
#include "frontend/desktop.h"
#include "io/file_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/write_faults.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The RAM a battery file holds (8192 bytes), or empty when it does not read.
Bytes saved_ram(const std::string& path) {
    Gzip_File_Reader_u in;
    Bytes ram(8192);
    if (in.open(path) || in.read(ram.data(), 8192)) return {};
    return ram;
}

class Battery_Test : public ::testing::Test {
protected:
    void SetUp() override {
        game = dir / "Quest.nes";
        write_bytes(game, spine_image(true));
    }
    std::string config(const std::string& name) const { return dir / ("config/Vantarex/" + name); }
    // A window on the test's configuration folder.
    std::unique_ptr<Desktop_Rig> window() {
        auto r = std::make_unique<Desktop_Rig>();
        EXPECT_EQ(r->start(dir / "config"), nullptr);
        return r;
    }
    static void open(Desktop_Rig& r, const std::string& path) {
        r.desktop.open_cartridge(path);
        ASSERT_TRUE(r.desktop.game_loaded()) << r.view.status;
    }
    static void fill_ram(Desktop_Rig& r, uint8_t value) {
        std::fill_n(r.session.recorder().machine().save_ram, 8192, value);
    }
    static Bytes ram_of(Desktop_Rig& r) {
        const uint8_t* ram = r.session.recorder().machine().save_ram;
        return Bytes(ram, ram + 8192);
    }

    Temp_Folder dir;
    std::string game;
};

} // namespace

// RAM that changed is written after about a minute of play, and at once
// when the window loses the focus; RAM that did not change is not written.
TEST_F(Battery_Test, ChangedRamIsWrittenAfterAMinuteAndOnFocusLoss) {
    auto r = window();
    ASSERT_NO_FATAL_FAILURE(open(*r, game));
    const std::string sav = config("sram/Quest.sav");
    r->ticks(Battery_File::ticks_between_writes);
    EXPECT_FALSE(file_exists(sav)) << "nothing changed";

    fill_ram(*r, 0x11);
    r->ticks(Battery_File::ticks_between_writes - 1);
    EXPECT_FALSE(file_exists(sav)) << "written at most once a minute";
    r->ticks(1);
    EXPECT_EQ(saved_ram(sav), Bytes(8192, 0x11));

    fill_ram(*r, 0x22);
    r->ticks(10);
    r->desktop.set_active(false);
    EXPECT_EQ(saved_ram(sav), Bytes(8192, 0x22));
    struct stat before;
    ASSERT_EQ(stat(sav.c_str(), &before), 0);
    r->desktop.set_active(true);
    r->desktop.set_active(false);
    r->ticks(Battery_File::ticks_between_writes);
    struct stat after;
    ASSERT_EQ(stat(sav.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "unchanged RAM is not written again";
    EXPECT_TRUE(r->view.notices.empty()) << r->view.notices.front();
}

namespace {

// Starling played as the demo's README says: start, then fly right into the
// thorn balls until the game is over, which puts a score in its table.
void play_a_game_of_starling(Desktop_Rig& r) {
    for (int i = 0; i < 700; i++) {
        const int32_t f = r.session.recorder().tell();
        r.keys->pads = f >= 422  ? joypad_right | joypad_up
                       : f >= 22 ? joypad_right
                       : f >= 20 ? joypad_start
                                 : 0;
        r.desktop.tick();
    }
    r.keys->pads = 0;
}

} // namespace

// A film, snapshot or quick slot of Starling made elsewhere holds another
// player's high scores. Watching the film writes nothing; once the player
// plays on from what such a file brought, the first write keeps the
// player's own file as demo.sav.bak and says so once. The player's own play
// makes no backup.
TEST_F(Battery_Test, RamFromAFileKeepsThePlayersSaveAsABackup) {
    const std::string demo = cart_path("demo.nes");
    {
        // Elsewhere: a game played, kept as a film and as a snapshot.
        Desktop_Rig elsewhere;
        ASSERT_EQ(elsewhere.start(""), nullptr);
        ASSERT_NO_FATAL_FAILURE(open(elsewhere, demo));
        play_a_game_of_starling(elsewhere);
        elsewhere.desktop.save_movie(dir / "theirs.film");
        elsewhere.desktop.save_snapshot(dir / "theirs.sav");
        ASSERT_TRUE(elsewhere.view.notices.empty());
    }
    enum source_t { own_play, film, snapshot, quick_slot };
    struct Case {
        const char* name;
        source_t source;
        const char* notice;
    };
    const Case cases[] = {
        {"own play", own_play, nullptr},
        {"a film", film, "Battery RAM from the film; your previous save is kept as demo.sav.bak"},
        {"a snapshot", snapshot,
         "Battery RAM from the snapshot; your previous save is kept as demo.sav.bak"},
        {"a quick slot", quick_slot,
         "Battery RAM from the quick slot; your previous save is kept as demo.sav.bak"},
    };
    const std::string sav = config("sram/demo.sav");
    const std::string bak = sav + ".bak";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(bak.c_str());
        {
            // The player's own save: a few seconds at the title screen.
            auto r = window();
            ASSERT_NO_FATAL_FAILURE(open(*r, demo));
            r->ticks(60);
            fill_ram(*r, 0x77); // the player's table, as the file shall hold it
            ASSERT_EQ(r->desktop.shut_down(), nullptr);
        }
        ASSERT_EQ(saved_ram(sav), Bytes(8192, 0x77));
        if (c.source == quick_slot) {
            std::remove(config("snap/demo.4.sav").c_str());
            ASSERT_EQ(symlink((dir / "theirs.sav").c_str(), config("snap/demo.4.sav").c_str()), 0);
        }

        auto r = window();
        ASSERT_NO_FATAL_FAILURE(open(*r, demo));
        r->ticks(30);
        switch (c.source) {
        case own_play: play_a_game_of_starling(*r); break;
        case film: r->desktop.play_movie(dir / "theirs.film"); break;
        case snapshot: r->desktop.load_snapshot(dir / "theirs.sav"); break;
        case quick_slot: r->command(cmd_quick_load_0 + 4); break;
        }
        ASSERT_TRUE(r->view.notices.empty()) << r->view.notices.front();
        // The player's own play went to the file before the file's RAM
        // took its place.
        const Bytes own = read_bytes(sav);
        if (c.source == film) {
            // Watched to its end and on for more than a minute, then quit:
            // the player's file stays as it is.
            r->ticks(700 + Battery_File::ticks_between_writes);
            ASSERT_NE(ram_of(*r), saved_ram(sav)) << "the film's table is another player's";
            r->desktop.set_active(false);
            ASSERT_EQ(r->desktop.shut_down(), nullptr);
            EXPECT_EQ(read_bytes(sav), own);
            EXPECT_FALSE(file_exists(bak));
            r = window();
            ASSERT_NO_FATAL_FAILURE(open(*r, demo));
            r->desktop.play_movie(dir / "theirs.film");
            r->ticks(700);
            // The player takes over from the film's end.
            r->keys->pads = joypad_start;
            r->ticks(1);
            r->keys->pads = 0;
        }
        r->ticks(5);
        const Bytes played = ram_of(*r);
        ASSERT_NE(played, saved_ram(sav));
        ASSERT_EQ(r->desktop.shut_down(), nullptr);
        EXPECT_EQ(saved_ram(sav), played);
        if (c.notice) {
            EXPECT_EQ(read_bytes(bak), own);
            EXPECT_EQ(r->view.notices, std::vector<std::string>{c.notice});
        } else {
            EXPECT_FALSE(file_exists(bak));
            EXPECT_TRUE(r->view.notices.empty());
        }
    }
}

// Before a file's RAM takes the place of the player's, what the player
// played since the last write is written.
TEST_F(Battery_Test, PlayersRamIsWrittenBeforeAFilesRamReplacesIt) {
    auto r = window();
    ASSERT_NO_FATAL_FAILURE(open(*r, game));
    r->ticks(20);
    r->desktop.save_snapshot(dir / "early.sav");
    fill_ram(*r, 0x3A);
    r->ticks(5);
    r->desktop.load_snapshot(dir / "early.sav");
    EXPECT_EQ(saved_ram(config("sram/Quest.sav")), Bytes(8192, 0x3A));
    EXPECT_FALSE(file_exists(config("sram/Quest.sav.bak")));
}

// Two different cartridges both called Quest.nes: each keeps its own battery
// RAM, the second beside the first's file under its CRC, and says so once.
TEST_F(Battery_Test, AnotherCartridgeOfTheSameNameKeepsItsOwnFile) {
    const std::string other = dir / "other/Quest.nes";
    ASSERT_EQ(mkdir((dir / "other").c_str(), 0700), 0);
    Bytes other_image = spine_image(true);
    other_image.back() ^= 0xFF; // another CHR ROM, another CRC
    write_bytes(other, other_image);
    Nes_Cartridge cart;
    ASSERT_EQ(load_cartridge_file(other.c_str(), &cart), nullptr);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", unsigned(cartridge_crc(cart)));
    const std::string sav = config("sram/Quest.sav");
    const std::string own = config("sram/Quest." + std::string(crc) + ".sav");

    auto r = window();
    ASSERT_NO_FATAL_FAILURE(open(*r, game));
    fill_ram(*r, 0xA1);
    r->ticks(2);
    ASSERT_EQ(r->desktop.shut_down(), nullptr);
    const Bytes first = read_bytes(sav);

    r = window();
    ASSERT_NO_FATAL_FAILURE(open(*r, other));
    EXPECT_NE(ram_of(*r), Bytes(8192, 0xA1)) << "not the other cartridge's save";
    EXPECT_EQ(r->view.notices,
              std::vector<std::string>{"Another cartridge named Quest keeps its battery RAM in "
                                       "Quest.sav; this one keeps its own in Quest." +
                                       std::string(crc) + ".sav"});
    fill_ram(*r, 0xB2);
    r->ticks(2);
    ASSERT_EQ(r->desktop.shut_down(), nullptr);
    EXPECT_EQ(read_bytes(sav), first);
    // Plain gzip of the 8 KB, as other programs read them.
    EXPECT_EQ(saved_ram(sav), Bytes(8192, 0xA1));
    EXPECT_EQ(saved_ram(own), Bytes(8192, 0xB2));

    for (const auto& [path, value] : {std::pair{game, 0xA1}, std::pair{other, 0xB2}}) {
        SCOPED_TRACE(path);
        r = window();
        ASSERT_NO_FATAL_FAILURE(open(*r, path));
        EXPECT_EQ(ram_of(*r), Bytes(8192, uint8_t(value)));
        r->desktop.shut_down();
    }
}

// A file from before the cartridge was kept beside it (or from another
// program) is taken by the first cartridge that opens it, which from then on
// owns it.
TEST_F(Battery_Test, FileWithoutItsCartridgeIsTakenByTheFirstThatOpensIt) {
    make_folder(config("sram"));
    {
        Desktop_Rig writer;
        ASSERT_EQ(writer.start(""), nullptr);
        ASSERT_NO_FATAL_FAILURE(open(writer, game));
        fill_ram(writer, 0xC3);
        ASSERT_EQ(save_battery_ram(writer.session.recorder(), true, config("sram/Quest.sav")),
                  nullptr);
    }
    ASSERT_FALSE(file_exists(config("sram/Quest.sav.crc")));
    auto r = window();
    ASSERT_NO_FATAL_FAILURE(open(*r, game));
    EXPECT_EQ(ram_of(*r), Bytes(8192, 0xC3));
    fill_ram(*r, 0xC4);
    ASSERT_EQ(r->desktop.shut_down(), nullptr);
    EXPECT_EQ(saved_ram(config("sram/Quest.sav")), Bytes(8192, 0xC4));
    EXPECT_EQ(battery_owner(config("sram/Quest.sav")),
              std::optional<uint32_t>(r->session.game_crc()));
}

// A battery file that is there but cannot be read may be the player's whole
// progress: the program says so with its path and leaves it as it is.
TEST_F(Battery_Test, FileThatCannotBeReadIsNeverReplaced) {
    Obey_File_Permissions obey;
    const std::string sav = config("sram/Quest.sav");
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"no permission", "Permission denied"},
        {"a folder", "Not a regular file"},
        {"damaged gzip", "Read error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        if (name == "no permission" && !obey.active()) continue;
        std::system(("rm -rf '" + sav + "'").c_str());
        auto r = window();
        Bytes before; // of the file in place; a folder has none
        if (name == "a folder") {
            ASSERT_EQ(mkdir(sav.c_str(), 0700), 0);
        } else {
            before = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
            before.resize(600, 0xEE); // a gzip header, then no deflate stream
            write_bytes(sav, before);
            if (name == "no permission") {
                ASSERT_EQ(chmod(sav.c_str(), 0), 0);
            }
        }
        ASSERT_NO_FATAL_FAILURE(open(*r, game));
        EXPECT_EQ(r->view.notices,
                  std::vector<std::string>{"Couldn't read battery save " + sav + ": " + c.reason +
                                           "; this game's battery RAM will not be saved"});
        fill_ram(*r, 0xD5);
        r->ticks(Battery_File::ticks_between_writes);
        r->desktop.set_active(false);
        r->desktop.open_cartridge(game); // Open saves the old game's first
        EXPECT_EQ(r->desktop.shut_down(), nullptr);
        struct stat st;
        ASSERT_EQ(stat(sav.c_str(), &st), 0);
        EXPECT_EQ(S_ISDIR(st.st_mode), name == "a folder");
        if (name == "no permission") {
            EXPECT_EQ(st.st_mode & 0777, 0u);
            ASSERT_EQ(chmod(sav.c_str(), 0600), 0);
        }
        if (name != "a folder") {
            EXPECT_EQ(read_bytes(sav), before);
        }
    }
}

// Two windows on one configuration folder: the second to open a game the
// first holds plays it without writing its battery RAM, and says so. Once
// the first has let the game go, a window writes it again.
TEST_F(Battery_Test, SecondWindowOnAGameDoesNotWriteItsBattery) {
    const std::string sav = config("sram/Quest.sav");
    auto first = window();
    auto second = window();
    ASSERT_NO_FATAL_FAILURE(open(*first, game));
    ASSERT_NO_FATAL_FAILURE(open(*second, game));
    EXPECT_EQ(second->view.notices,
              std::vector<std::string>{"This game is open in another Vantarex window; its "
                                       "battery RAM will not be saved here"});
    EXPECT_TRUE(first->view.notices.empty());
    fill_ram(*first, 0xE1);
    fill_ram(*second, 0xE2);
    first->ticks(2);
    second->ticks(2);
    first->desktop.set_active(false);
    second->desktop.set_active(false);
    EXPECT_EQ(saved_ram(sav), Bytes(8192, 0xE1));
    ASSERT_EQ(first->desktop.shut_down(), nullptr);
    ASSERT_EQ(second->desktop.shut_down(), nullptr);
    EXPECT_EQ(saved_ram(sav), Bytes(8192, 0xE1)) << "the last to quit wrote nothing";

    auto third = window();
    ASSERT_NO_FATAL_FAILURE(open(*third, game));
    EXPECT_TRUE(third->view.notices.empty());
    fill_ram(*third, 0xE3);
    ASSERT_EQ(third->desktop.shut_down(), nullptr);
    EXPECT_EQ(saved_ram(sav), Bytes(8192, 0xE3));
}

// Files that read, only short (an empty one, a byte, part of the RAM): the
// game takes what they hold and its next write replaces them as usual.
TEST_F(Battery_Test, ShortFilesAreTakenAndReplaced) {
    const std::string sav = config("sram/Quest.sav");
    for (size_t size : {0, 1, 100}) {
        SCOPED_TRACE(size);
        make_folder(config("sram"));
        write_bytes(sav, Bytes(size, 0x5E));
        auto r = window();
        ASSERT_NO_FATAL_FAILURE(open(*r, game));
        EXPECT_TRUE(r->view.notices.empty()) << r->view.notices.front();
        if (size == 100) {
            EXPECT_EQ(ram_of(*r)[99], 0x5E);
        }
        fill_ram(*r, 0x6F);
        ASSERT_EQ(r->desktop.shut_down(), nullptr);
        EXPECT_EQ(saved_ram(sav), Bytes(8192, 0x6F));
    }
}
