// What the desktop program does with files that are damaged, hostile or of
// another game: a broken input.cfg leaves the default keys playing, a load
// that fails leaves no history and no cartridge behind and the program
// usable, a game without a battery never writes the .sav of its name, and a
// film older than the cartridge CRC block still plays. The game is our spine
// cartridge, which reads joypad 1 into $01 every frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <zlib.h>

#include "core/nes_emu.h"
#include "frontend/desktop.h"
#include "frontend/input_i.h"
#include "io/file_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/old_film.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<uint8_t> gzip_of(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> out(compressBound(uLong(plain.size())) + 32);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef*>(plain.data());
    z.avail_in = uInt(plain.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::vector<uint8_t> signature_bytes() {
    return std::vector<uint8_t>(input_cfg.signature.bytes, input_cfg.signature.bytes + 16);
}

// The program with the real input over devices the test drives, and no
// display or sound.
struct Real_Input_Frame {
    explicit Real_Input_Frame(const std::string& config_base) {
        auto d = std::make_unique<dinput_i_null>();
        devices = d.get();
        session_platform_t p;
        p.controls = std::make_unique<input_i>(std::move(d));
        start_error = desktop.start(config_base, std::move(p));
    }
    Fake_View view;
    Desktop desktop{view};
    Session& session = desktop.session();
    dinput_i_null* devices = nullptr;
    emu_error_t start_error = nullptr;
};

} // namespace

TEST(Desktop_Hostile_Files, DamagedInputCfgLeavesTheDefaultKeysPlaying) {
    std::vector<uint8_t> cut_gzip = gzip_of(signature_bytes());
    cut_gzip.resize(cut_gzip.size() / 2);
    std::vector<uint8_t> other_signature = signature_bytes();
    other_signature[3] ^= 1;
    other_signature.resize(20, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> file; // input.cfg's bytes
        int kind;                  // 0: that file, 1: a folder, 2: a pipe
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"cut in its signature", std::vector<uint8_t>(7, 0x1E), 0},
        {"another signature", other_signature, 0},
        {"signature without a count", signature_bytes(), 0},
        {"gzip cut short", cut_gzip, 0},
        {"text", bytes_of("[keys]\nA=X\n"), 0},
        {"a folder", {}, 1},
        {"a pipe", {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Temp_Folder dir;
        write_bytes(dir / "Quest.nes", spine_image(false));
        ASSERT_TRUE(make_folder(dir / "Vantarex"));
        const std::string cfg = dir / "Vantarex/input.cfg";
        if (c.kind == 0) {
            write_bytes(cfg, c.file);
        } else if (c.kind == 1) {
            ASSERT_TRUE(make_folder(cfg));
        } else {
            ASSERT_EQ(mkfifo(cfg.c_str(), 0600), 0);
        }

        Real_Input_Frame f(dir.path());
        ASSERT_EQ(f.start_error, nullptr);
        f.desktop.open_cartridge(dir / "Quest.nes");
        ASSERT_TRUE(f.desktop.game_loaded()) << f.view.status;
        f.devices->queue(key_event(default_key_a, true));
        f.devices->queue(key_event(default_key_right, true));
        // The game reads its joypads from its fourth frame on.
        for (int i = 0; i < 6; i++) ASSERT_TRUE(f.session.tick());
        EXPECT_EQ(f.session.recorder().machine().peek(0x01), joypad_a | joypad_right);
    }
}

namespace {

class Failed_Loads : public ::testing::Test {
protected:
    void SetUp() override {
        game = dir / "Quest.nes";
        write_bytes(game, spine_image(true));
        ASSERT_EQ(rig.start(dir / "config"), nullptr);
    }
    void play() {
        rig.desktop.open_cartridge(game);
        ASSERT_TRUE(rig.desktop.game_loaded()) << rig.view.status;
        rig.ticks(40);
    }
    // Nothing of a game is left, and another opens and plays.
    void expect_no_game_and_usable() {
        EXPECT_EQ(rig.session.run_state(), Session::no_game);
        EXPECT_FALSE(rig.view.game_loaded);
        EXPECT_TRUE(rig.session.film().empty());
        EXPECT_FALSE(rig.session.tick());
        rig.desktop.open_cartridge(game);
        ASSERT_TRUE(rig.desktop.game_loaded()) << rig.view.status;
        EXPECT_TRUE(rig.session.tick());
        EXPECT_EQ(rig.session.film().end(), 1);
    }

    Temp_Folder dir;
    std::string game;
    Desktop_Rig rig;
};

} // namespace

// A snapshot or film of this game that fails to load has already replaced
// part of the history: the history is emptied and the game stops.
TEST_F(Failed_Loads, SnapshotsAndFilmsThatFailLeaveNoHistory) {
    ASSERT_NO_FATAL_FAILURE(play());
    rig.desktop.save_movie(dir / "good.film");
    rig.desktop.save_snapshot(dir / "good.sav");
    ASSERT_TRUE(rig.view.notices.empty());
    std::vector<uint8_t> film = read_bytes(dir / "good.film");
    std::vector<uint8_t> snapshot = read_bytes(dir / "good.sav");
    film.resize(film.size() * 2 / 3);
    snapshot.resize(snapshot.size() * 2 / 3);
    write_bytes(dir / "cut.film", film);
    write_bytes(dir / "cut.sav", snapshot);
    write_bytes(dir / "text.film", bytes_of("not a film"));

    struct Case {
        const char* name;
        const char* file;
        bool film;
    };
    const Case cases[] = {
        {"snapshot cut short", "cut.sav", false},
        {"film cut short", "cut.film", true},
        {"text as a film", "text.film", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rig.desktop.game_loaded());
        if (c.film)
            rig.desktop.play_movie(dir / c.file);
        else
            rig.desktop.load_snapshot(dir / c.file);
        EXPECT_FALSE(rig.view.status.empty());
        ASSERT_NO_FATAL_FAILURE(expect_no_game_and_usable());
        rig.ticks(20);
    }
}

TEST_F(Failed_Loads, CartridgeThatFailsLeavesNoCartridge) {
    std::vector<uint8_t> cut = spine_image(false);
    cut.resize(cut.size() / 2);
    std::vector<uint8_t> unknown_board = spine_image(false);
    unknown_board[6] = 0xF0; // mapper 255
    unknown_board[7] = 0xF0;
    write_bytes(dir / "cut.nes", cut);
    write_bytes(dir / "board.nes", unknown_board);
    write_bytes(dir / "patched.nes", spine_image(false));
    write_bytes(dir / "patched.ips", bytes_of("PATCH\x01") /* a record cut in its offset */);
    write_bytes(dir / "text.nes", bytes_of("not a cartridge"));
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"image cut short", "cut.nes"},
        {"unknown board", "board.nes"},
        {"broken patch beside it", "patched.nes"},
        {"not an image", "text.nes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(play());
        rig.desktop.open_cartridge(dir / c.file);
        EXPECT_FALSE(rig.view.status.empty());
        EXPECT_EQ(rig.session.history().cartridge().prg_size(), 0);
        EXPECT_EQ(rig.session.history().cartridge().chr_size(), 0);
        EXPECT_FALSE(rig.session.recorder().cartridge_loaded());
        EXPECT_TRUE(rig.desktop.game_name().empty());
        ASSERT_NO_FATAL_FAILURE(expect_no_game_and_usable());
    }
}

// A .sav of the same name may belong to another copy of the game that has a
// battery: a game without one reads it but never writes it.
TEST_F(Failed_Loads, GameWithoutABatteryNeverWritesItsSav) {
    write_bytes(game, spine_image(false));
    const std::string sav = dir / "config/Vantarex/sram/Quest.sav";
    const std::vector<uint8_t> kept = gzip_of(std::vector<uint8_t>(8192, 0x5C));
    write_bytes(sav, kept);
    ASSERT_NO_FATAL_FAILURE(play());
    std::fill_n(rig.session.recorder().machine().save_ram, 8192, uint8_t(0x11));
    rig.desktop.open_cartridge(game); // Open saves the previous game first
    ASSERT_TRUE(rig.desktop.game_loaded());
    rig.ticks(10);
    EXPECT_EQ(rig.desktop.shut_down(), nullptr);
    EXPECT_EQ(read_bytes(sav), kept);
}

// Films saved before films carried their cartridge's CRC name no cartridge:
// they play on whatever is loaded, and the game's battery file afterwards
// holds the game's own save RAM.
TEST_F(Failed_Loads, FilmFromBeforeTheCartridgeCrcPlaysInTheWindow) {
    ASSERT_NO_FATAL_FAILURE(play());
    write_bytes(dir / "old.film", spine_film_without_crc);
    rig.desktop.play_movie(dir / "old.film");
    ASSERT_TRUE(rig.view.notices.empty()) << rig.view.notices.front();
    ASSERT_TRUE(rig.desktop.game_loaded()) << rig.view.status;
    EXPECT_EQ(rig.session.film().end(), spine_film_without_crc_frames);
    for (int i = 0; i < spine_film_without_crc_frames; i++) ASSERT_TRUE(rig.session.tick());
    EXPECT_EQ(rig.session.shown_frame(), spine_film_without_crc_frames - 1);
    EXPECT_EQ(picture_crc(*rig.session.recorder().frame()), spine_film_without_crc_last_picture);

    std::vector<uint8_t> ram(rig.session.recorder().machine().save_ram,
                             rig.session.recorder().machine().save_ram + 8192);
    ASSERT_EQ(rig.desktop.shut_down(), nullptr);
    Gzip_File_Reader_u in;
    ASSERT_EQ(in.open(dir / "config/Vantarex/sram/Quest.sav"), nullptr);
    std::vector<uint8_t> saved(8192);
    ASSERT_EQ(in.read(saved.data(), 8192), nullptr);
    EXPECT_EQ(saved, ram);
}
