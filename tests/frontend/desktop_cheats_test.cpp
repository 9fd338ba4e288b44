// A game's cheat codes in the desktop program: "cheats/GAME.cht" read when
// the game opens, written when the player changes the list and at shutdown,
// the list following the codes a film or a seek brings, and the file kept
// when it cannot be read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "frontend/desktop.h"
#include "frontend/film_commands.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/write_faults.h"

namespace {

class Desktop_Cheats : public ::testing::Test {
protected:
    void SetUp() override {
        game = dir / "Quest.nes";
        write_bytes(game, spine_image(false));
        ASSERT_EQ(rig.start(dir / "config"), nullptr);
    }
    void open() {
        rig.desktop.open_cartridge(game);
        ASSERT_TRUE(rig.desktop.game_loaded()) << rig.view.status;
    }
    std::string cht() { return dir / "config/Vantarex/cheats/Quest.cht"; }
    int ram(int address) { return rig.session.recorder().machine().peek(address); }

    Temp_Folder dir;
    std::string game;
    Desktop_Rig rig;
};

} // namespace

TEST_F(Desktop_Cheats, TheGamesFileIsReadWhenItOpens) {
    ASSERT_TRUE(make_folder(dir / "config/Vantarex/cheats"));
    // The spine cartridge counts frames at $00; a damaged line is passed over.
    write_text(cht(), "0000:10 on Slow\n\x01garbage\n0001?00:03 off Pad\n");
    open();
    ASSERT_EQ(rig.desktop.cheats().entries().size(), 2u);
    EXPECT_EQ(rig.desktop.cheats().entries()[0].name, "Slow");
    rig.ticks(10);
    EXPECT_EQ(ram(0x00), 0x11) << "held past start-up";
    EXPECT_EQ(rig.session.film().find_snapshot(0)->cheats->count, 1u);
}

TEST_F(Desktop_Cheats, ChangesAreKeptAndFollowTheHistory) {
    open();
    rig.ticks(50);
    EXPECT_FALSE(file_exists(cht())) << "a game without codes writes none";

    Cheat_List list = rig.desktop.cheats();
    ASSERT_EQ(list.add("Slow", "0000:10", true), nullptr);
    ASSERT_EQ(list.add("Spare", "SXIOPO", false), nullptr);
    rig.desktop.set_cheats(list);
    EXPECT_EQ(read_text(cht()), "# Cheat codes: the code, \"on\" or \"off\", then its name.\n"
                                "0000:10 on Slow\nSXIOPO off Spare\n");
    rig.ticks(10);
    EXPECT_EQ(ram(0x00), 0x11);

    // Renamed, or another added switched off, the codes in force stay, and
    // so does the history after the shown frame.
    rig.session.seek(30);
    Cheat_List renamed = rig.desktop.cheats();
    renamed.rename(0, "Slow clock");
    ASSERT_EQ(renamed.add("", "0003:01", false), nullptr);
    const int32_t end = rig.session.film().end();
    rig.desktop.set_cheats(renamed);
    EXPECT_EQ(rig.session.film().end(), end);
    EXPECT_EQ(rig.desktop.cheats().entries()[0].name, "Slow clock");
    renamed.remove(2);
    rig.desktop.set_cheats(renamed);

    // Back before the change the codes in force are none, and the list says
    // so; at the end again they are on.
    rig.session.seek(20);
    EXPECT_FALSE(rig.desktop.cheats().entries()[0].on);
    rig.session.seek(rig.session.film().end());
    EXPECT_TRUE(rig.desktop.cheats().entries()[0].on);

    // A film of other codes: the list gains them and shows what is on.
    ASSERT_EQ(save_movie_file(rig.session.film(), (dir / "mine.film").c_str()), nullptr);
    Runner_Result r = run_runner({"--frames", "30", "--cheat", "0002:07", "--save-film",
                                  dir / "other.film", cart_path("spine.nes")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    rig.desktop.play_movie(dir / "other.film");
    ASSERT_TRUE(rig.desktop.game_loaded()) << rig.view.status;
    const Cheat_List& now = rig.desktop.cheats();
    ASSERT_EQ(now.entries().size(), 3u);
    EXPECT_FALSE(now.entries()[0].on);
    EXPECT_EQ(now.entries()[2].text, "0002:07");
    EXPECT_TRUE(now.entries()[2].on);

    // Shutdown writes the list as it stands.
    ASSERT_EQ(rig.desktop.shut_down(), nullptr);
    EXPECT_EQ(read_text(cht()), "# Cheat codes: the code, \"on\" or \"off\", then its name.\n"
                                "0000:10 off Slow clock\nSXIOPO off Spare\n0002:07 on 0002:07\n");
}

TEST_F(Desktop_Cheats, AFailedSaveIsANoticeAndTheCodesStillHold) {
    ASSERT_TRUE(make_folder(dir / "config/Vantarex"));
    write_text(dir / "config/Vantarex/cheats", "a file where the folder should be");
    open();
    rig.ticks(5);
    Cheat_List list;
    ASSERT_EQ(list.add("Slow", "0000:10", true), nullptr);
    rig.desktop.set_cheats(list);
    ASSERT_FALSE(rig.view.notices.empty());
    EXPECT_EQ(rig.view.notices.back(), "Couldn't save the cheat codes to " + cht() + ": " +
                                           dir / "config/Vantarex/cheats" +
                                           " is a file, not a folder");
    rig.ticks(2);
    EXPECT_EQ(ram(0x00), 0x11);
    EXPECT_TRUE(rig.session.game_loaded());
}

// A file a person wrote holds more than the list takes from it: left as the
// player found it, it is never written over, whatever the game did.
TEST_F(Desktop_Cheats, AListLeftAsItWasLeavesItsFileAlone) {
    std::string many = "# one code for each byte of a page\n";
    for (int i = 0; i < 300; i++) {
        char line[32];
        std::snprintf(line, sizeof line, "0%03X:01 off\n", 0x100 + i);
        many += line;
    }
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"comments and a line without a code",
         "# my codes\n0000:10 on Slow\n\x01garbage\n\n0001?00:03 off Pad\n"},
        {"more codes than a list holds", many},
    };
    ASSERT_TRUE(make_folder(dir / "config/Vantarex/cheats"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(cht(), c.text);
        open();
        rig.ticks(10);
        rig.session.seek(5);
        rig.ticks(2);
        ASSERT_EQ(rig.desktop.shut_down(), nullptr);
        EXPECT_EQ(read_text(cht()), c.text);
    }
}

// A code file that is there but cannot be read may hold codes typed in by
// hand: the notice names it with the reason, and nothing the session does
// writes over it, not a change of the list, not another game, not quitting.
TEST_F(Desktop_Cheats, AFileThatCannotBeReadIsNeverReplaced) {
    Obey_File_Permissions obey;
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"no permission", "Permission denied"},
        {"a folder", "Not a regular file"},
    };
    ASSERT_TRUE(make_folder(dir / "config/Vantarex/cheats"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool folder = std::string(c.name) == "a folder";
        if (!folder && !obey.active()) continue;
        std::system(("rm -rf '" + cht() + "'").c_str());
        if (folder) {
            ASSERT_TRUE(make_folder(cht()));
        } else {
            write_text(cht(), "0000:10 on Typed in by hand\n");
            ASSERT_EQ(chmod(cht().c_str(), 0), 0);
        }
        Desktop_Rig r;
        ASSERT_EQ(r.start(dir / "config"), nullptr);
        r.desktop.open_cartridge(game);
        ASSERT_TRUE(r.desktop.game_loaded()) << r.view.status;
        const std::vector<std::string> unread = {
            "Couldn't read the cheat codes " + cht() + ": " + c.reason +
            "; the game's codes will not be saved this session"};
        EXPECT_EQ(r.view.notices, unread);
        EXPECT_TRUE(r.desktop.cheats().empty());
        r.view.notices.clear();
        Cheat_List list;
        ASSERT_EQ(list.add("Slow", "0000:10", true), nullptr);
        r.desktop.set_cheats(list);
        r.ticks(10);
        EXPECT_EQ(r.session.recorder().machine().peek(0x00), 0x11) << "the codes still hold";
        r.desktop.open_cartridge(game); // Open saves the old game's first
        EXPECT_EQ(r.desktop.shut_down(), nullptr);
        EXPECT_EQ(r.view.notices, unread) << "said again when the game opens again, and only that";
        struct stat st;
        ASSERT_EQ(stat(cht().c_str(), &st), 0);
        EXPECT_EQ(S_ISDIR(st.st_mode), folder);
        if (!folder) {
            EXPECT_EQ(st.st_mode & 0777, 0u);
            ASSERT_EQ(chmod(cht().c_str(), 0600), 0);
            EXPECT_EQ(read_text(cht()), "0000:10 on Typed in by hand\n");
        }
    }
}
