// The snapshot and movie commands: files made on another cartridge are
// refused without changing anything, files written before films carried the
// cartridge's CRC still load.
#include "frontend/film_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frontend/cartridge_open.h"
#include "io/block_file.h"
#include "io/snapshot.h"
#include "record/film_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/old_film.h"
#include "tests/support/recorder_rig.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<uint8_t> battery_image(uint8_t voices) {
    std::vector<uint8_t> image = rig_cartridge_image(voices);
    image[6] |= Nes_Cartridge::flag_battery;
    return image;
}

// Opens a game as the desktop program does: its battery RAM restored (every
// byte `fill`), the film told which cartridge it records.
void open_game(Recorder_Rig& rig, const std::vector<uint8_t>& image, uint8_t fill) {
    ASSERT_EQ(rig.open(image), nullptr);
    std::vector<uint8_t> sram(Nes_Machine::default_save_ram_size, fill);
    Mem_File_Reader in(sram.data(), int32_t(sram.size()));
    ASSERT_EQ(rig.rec.restore_save_ram(in), nullptr);
    rig.film.cartridge_crc = cartridge_crc(rig.cart);
}

void play(Recorder_Rig& rig, int frames) {
    for (int i = 0; i < frames; i++) ASSERT_EQ(rig.record(), nullptr);
}

// Everything a refused load must leave as it was.
struct Game_State {
    std::vector<uint8_t> history; // the whole film, saved
    std::vector<uint8_t> machine; // a snapshot of the machine, written out
    std::vector<uint8_t> save_ram;
    int32_t tell = 0;
    std::optional<uint32_t> crc;
    bool operator==(const Game_State&) const = default;
};

Game_State state_of(Recorder_Rig& rig) {
    Game_State s;
    Mem_File_Writer history;
    EXPECT_EQ(rig.film.save(history, rig.film.begin(), rig.film.end(), 0), nullptr);
    s.history = history.bytes();
    Nes_Free_Snapshot snapshot;
    rig.rec.save_state(&snapshot);
    Mem_File_Writer machine;
    Nes_File_Writer out;
    EXPECT_EQ(out.begin(machine, film_snapshot_tag), nullptr);
    EXPECT_EQ(write_snapshot(snapshot, out), nullptr);
    EXPECT_EQ(out.close_group(), nullptr);
    s.machine = machine.bytes();
    Mem_File_Writer sram;
    EXPECT_EQ(rig.rec.store_save_ram(sram), nullptr);
    s.save_ram = sram.bytes();
    s.tell = rig.rec.tell();
    s.crc = rig.film.cartridge_crc;
    return s;
}

std::optional<uint32_t> crc_in_file(const std::string& path) {
    Gzip_File_Reader_u in;
    std::optional<uint32_t> crc;
    EXPECT_EQ(in.open(path), nullptr);
    EXPECT_EQ(read_film_cartridge_crc(in, &crc), nullptr);
    return crc;
}

} // namespace

// A snapshot of game B loaded while game A runs would restore B's save RAM
// into A, and the next exit would write it into A's battery file.
TEST(FilmCommands, FilesOfAnotherCartridgeAreRefusedAndChangeNothing) {
    Temp_Folder files;
    const std::string snapshot = files / "other.sav", movie = files / "other.film";
    Recorder_Rig other;
    open_game(other, battery_image(rig_all_voices), 0xBB);
    play(other, 200);
    ASSERT_EQ(save_snapshot_file(other.film, snapshot.c_str()), nullptr);
    ASSERT_EQ(save_movie_file(other.film, movie.c_str()), nullptr);
    EXPECT_EQ(crc_in_file(snapshot), cartridge_crc(other.cart));
    EXPECT_EQ(crc_in_file(movie), cartridge_crc(other.cart));

    Recorder_Rig game;
    open_game(game, battery_image(rig_squares_noise), 0xAA);
    play(game, 100);
    const uint32_t crc = cartridge_crc(game.cart);
    ASSERT_NE(crc, cartridge_crc(other.cart));
    const Game_State before = state_of(game);

    EXPECT_STREQ(load_snapshot_file(game.rec, game.film, snapshot.c_str(), crc),
                 err_other_cartridge);
    EXPECT_TRUE(state_of(game) == before);
    for (bool record_indefinitely : {false, true}) {
        EXPECT_STREQ(play_movie_file(game.rec, game.film, movie.c_str(), record_indefinitely, crc),
                     err_other_cartridge);
        EXPECT_TRUE(state_of(game) == before);
    }
    // The game goes on as if nothing had been asked.
    play(game, 10);
    EXPECT_EQ(game.film.end(), 110);

    // On their own cartridge the same files load, and keep their CRC when
    // saved again.
    Recorder_Rig again;
    open_game(again, battery_image(rig_all_voices), 0);
    const uint32_t other_crc = cartridge_crc(again.cart);
    ASSERT_EQ(load_snapshot_file(again.rec, again.film, snapshot.c_str(), other_crc), nullptr);
    EXPECT_EQ(again.rec.tell(), 200);
    Mem_File_Writer sram;
    ASSERT_EQ(again.rec.store_save_ram(sram), nullptr);
    EXPECT_EQ(sram.bytes()[0], 0xBB) << "the snapshot's save RAM";
    ASSERT_EQ(play_movie_file(again.rec, again.film, movie.c_str(), false, other_crc), nullptr);
    EXPECT_EQ(again.film.begin(), 0);
    const std::string resaved = files / "resaved.film";
    ASSERT_EQ(save_movie_file(again.film, resaved.c_str()), nullptr);
    EXPECT_EQ(crc_in_file(resaved), other_crc);
}

TEST(FilmCommands, FilmsWithoutACartridgeCrcStillLoad) {
    Temp_Folder files;
    const std::string old = files / "old.film";
    write_bytes(old, spine_film_without_crc);
    ASSERT_EQ(crc_in_file(old), std::nullopt);

    Recorder_Rig rig;
    ASSERT_EQ(rig.open_file(cart_path("spine.nes")), nullptr);
    const uint32_t crc = cartridge_crc(rig.cart);
    rig.film.cartridge_crc = crc;
    ASSERT_EQ(play_movie_file(rig.rec, rig.film, old.c_str(), true, crc), nullptr);
    EXPECT_EQ(rig.film.begin(), 0);
    EXPECT_EQ(rig.film.end(), spine_film_without_crc_frames);
    EXPECT_EQ(rig.film.cartridge_crc, crc) << "what is recorded next is this cartridge's";
    while (rig.rec.tell() < rig.film.end()) rig.rec.play_forward();
    ASSERT_NE(rig.rec.frame(), nullptr);
    EXPECT_EQ(picture_crc(*rig.rec.frame()), spine_film_without_crc_last_picture);

    ASSERT_EQ(load_snapshot_file(rig.rec, rig.film, old.c_str(), crc), nullptr);
    EXPECT_EQ(rig.rec.tell(), spine_film_without_crc_frames);
    const std::string resaved = files / "resaved.sav";
    ASSERT_EQ(save_snapshot_file(rig.film, resaved.c_str()), nullptr);
    EXPECT_EQ(crc_in_file(resaved), crc);
}
