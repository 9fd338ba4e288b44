// What the desktop program does with files that are damaged, hostile or of
// another game: a broken input.cfg leaves the default keys playing, a load
// that fails changes nothing of the game that runs, a game without a battery
// never writes the .sav of its name, and a film older than the cartridge CRC
// block still plays. The game is our spine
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

    Temp_Folder dir;
    std::string game;
    Desktop_Rig rig;
};

// Everything of the running game a failed load must leave as it was.
struct Game_State {
    explicit Game_State(Desktop_Rig& r) {
        Nes_Recorder& rec = r.session.recorder();
        picture = rec.frame() ? picture_crc(*rec.frame()) : 0;
        range = {r.session.film().begin(), r.session.film().end(), r.position()};
        slider = {r.view.slider_begin, r.view.slider_end, r.view.slider_position};
        battery.assign(rec.machine().save_ram, rec.machine().save_ram + 8192);
        run = r.session.run_state();
        name = r.desktop.game_name();
        status = r.view.status;
    }
    bool operator==(const Game_State&) const = default;

    uint32_t picture;
    std::vector<int32_t> range, slider;
    std::vector<uint8_t> battery;
    Session::run_state_t run;
    std::string name, status;
};

std::ostream& operator<<(std::ostream& out, const Game_State& g) {
    return out << "game " << g.name << " state " << g.run << " frames " << g.range[0] << ".."
               << g.range[1] << " at " << g.range[2] << " picture " << g.picture << " status "
               << g.status;
}

} // namespace

// A file that fails to load changes nothing, whichever way it came: the game
// (running or paused), its history, its battery RAM and the slider stay as
// they were, the game plays on frame for frame as if nothing had been tried,
// and the notice names the file.
TEST_F(Failed_Loads, FileThatFailsToLoadChangesNothing) {
    // A second copy of the game, first on the recent list before it breaks.
    const std::string copy = dir / "Copy.nes";
    write_bytes(copy, spine_image(true));
    rig.desktop.open_cartridge(copy);
    ASSERT_NO_FATAL_FAILURE(play());
    std::fill_n(rig.session.recorder().machine().save_ram, 8192, uint8_t(0x5D));
    rig.desktop.save_movie(dir / "good.film");
    rig.desktop.save_snapshot(dir / "good.sav");
    ASSERT_TRUE(rig.view.notices.empty()) << rig.view.notices.front();

    std::vector<uint8_t> image = spine_image(true);
    image.resize(image.size() / 2);
    write_bytes(dir / "truncated.nes", image);
    write_bytes(copy, image);
    std::vector<uint8_t> unknown_board = spine_image(false);
    unknown_board[6] = 0xF0; // mapper 255
    unknown_board[7] = 0xF0;
    write_bytes(dir / "board.nes", unknown_board);
    write_bytes(dir / "patched.nes", spine_image(false));
    write_bytes(dir / "patched.ips", bytes_of("PATCH\x01") /* a record cut in its offset */);
    write_bytes(dir / "text.nes", bytes_of(std::string(64, 'J')));
    std::vector<uint8_t> film = read_bytes(dir / "good.film");
    std::vector<uint8_t> snapshot = read_bytes(dir / "good.sav");
    film.resize(film.size() * 2 / 3);
    snapshot.resize(snapshot.size() * 2 / 3);
    write_bytes(dir / "cut.film", film);
    write_bytes(dir / "cut.sav", snapshot);
    write_bytes(dir / "config/Vantarex/snap/Quest.2.sav", snapshot);
    write_bytes(dir / "text.film", bytes_of("not a film"));
    {
        // A snapshot of another game: refused before anything is read.
        Desktop_Rig other;
        ASSERT_EQ(other.start(""), nullptr);
        std::vector<uint8_t> other_image = spine_image(true);
        other_image.back() ^= 0xFF;
        write_bytes(dir / "Other.nes", other_image);
        other.desktop.open_cartridge(dir / "Other.nes");
        other.ticks(10);
        other.desktop.save_snapshot(dir / "other.sav");
    }
    // The same game played alongside, untouched, shows what must come next.
    Desktop_Rig reference;
    ASSERT_EQ(reference.start(""), nullptr);
    reference.desktop.open_cartridge(game);
    reference.ticks(40);

    enum way_t { open, drop, recent, snapshot_file, movie_file, quick_slot };
    struct Case {
        way_t way;
        const char* file;
        std::string notice;
    };
    const Case cases[] = {
        {open, "truncated.nes", "Unexpected end-of-file: truncated.nes"},
        {open, "text.nes", "Not an iNES file: text.nes"},
        {open, "board.nes", "Unsupported mapper 255: board.nes"},
        {open, "missing.nes", "Couldn't open file: missing.nes"},
        {drop, "truncated.nes", "Unexpected end-of-file: truncated.nes"},
        {recent, "Copy.nes", "Unexpected end-of-file: Copy.nes"},
        {snapshot_file, "cut.sav", ": cut.sav"},
        {snapshot_file, "other.sav", "File was made with another cartridge: other.sav"},
        {movie_file, "cut.film", ": cut.film"},
        {movie_file, "text.film", ": text.film"},
        {quick_slot, "config/Vantarex/snap/Quest.2.sav", ": Quest.2.sav"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Every other case while paused: it stays paused.
        const bool paused = n++ % 2 == 1;
        if (paused) rig.command(cmd_pause);
        const Game_State before(rig);
        rig.view.notices.clear();
        const std::string path = dir / c.file;
        switch (c.way) {
        case open: rig.desktop.open_cartridge(path); break;
        case drop: EXPECT_TRUE(rig.desktop.open_by_kind(path)); break;
        case recent:
            ASSERT_EQ(rig.desktop.recent().entries().at(1), path);
            rig.command(cmd_recent_0 + 1);
            break;
        case snapshot_file: rig.desktop.load_snapshot(path); break;
        case movie_file: rig.desktop.play_movie(path); break;
        case quick_slot: rig.command(cmd_quick_load_0 + 2); break;
        }
        ASSERT_EQ(rig.view.notices.size(), 1u);
        // ": NAME" alone stands for whatever the film reader found wrong.
        const std::string& notice = rig.view.notices[0];
        if (c.notice[0] == ':') {
            ASSERT_GT(notice.size(), c.notice.size());
            EXPECT_EQ(notice.substr(notice.size() - c.notice.size()), c.notice);
        } else {
            EXPECT_EQ(notice, c.notice);
        }
        EXPECT_EQ(Game_State(rig), before);
        if (paused) {
            EXPECT_FALSE(rig.session.tick());
            rig.command(cmd_pause);
        }
        for (int i = 0; i < 3; i++) {
            ASSERT_TRUE(rig.session.tick());
            ASSERT_TRUE(reference.session.tick());
            EXPECT_EQ(picture_crc(*rig.session.recorder().frame()),
                      picture_crc(*reference.session.recorder().frame()));
        }
    }
    EXPECT_EQ(rig.session.film().begin(), 0) << "the history from the start is all there";
    EXPECT_EQ(rig.session.film().end(), reference.session.film().end());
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
// they play on whatever is loaded.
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
}
