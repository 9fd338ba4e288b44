// History on boards with more CHR RAM than most: UNROM 512's 32 KB, four
// banks each filled with its own patterns and shown in turn, so that a
// keyframe missing any of it shows other pictures. Recorded, rewound, sought
// and saved with all of it, while boards with 8 KB or CHR ROM keep the memory
// they always had; films move between the two kinds of board without
// overflowing anything.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/cartridge_open.h"
#include "frontend/film_commands.h"
#include "io/snapshot.h"
#include "tests/support/recorder_rig.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t common_room = Nes_Snapshot::chr_common;
constexpr int32_t largest_room = Nes_Snapshot::chr_max;

// The rig's cartridge with 8 KB of CHR RAM instead of its CHR ROM.
std::vector<uint8_t> chr_ram_rig_image() {
    std::vector<uint8_t> image = rig_cartridge_image();
    image[5] = 0; // no CHR ROM banks
    image.resize(16 + 0x8000);
    return image;
}

// A recorder on one board, with the picture CRC of every frame as first shown.
struct Board_History {
    enum Board { chr_rom, chr_ram_8k, chr_ram_32k };

    explicit Board_History(Board b) {
        emu_error_t err = b == chr_ram_32k  ? rig.open_file(cart_path("unrom512_board.nes"))
                          : b == chr_ram_8k ? rig.open(chr_ram_rig_image())
                                            : rig.open(rig_cartridge_image());
        EXPECT_EQ(err, nullptr);
    }

    void record_to(int32_t end) {
        while (rig.rec.frame_count() < end) {
            ASSERT_EQ(rig.record(), nullptr);
            live.push_back(shown());
        }
    }
    uint32_t shown() const { return picture_crc(*rig.rec.frame()); }

    // Ring and rewind cache, and the film.
    size_t memory() const { return rig.rec.memory_used() + rig.film.memory_used(); }

    Recorder_Rig rig;
    std::vector<uint32_t> live;
};

// The memory behind one hour of history: the ring of 127 keyframes and the
// rewind cache, and the film's working block (its stored blocks are the
// compressed changes). Boards with 8 KB of CHR RAM or CHR ROM have the 8 KB
// layout, 24 KB less CHR room per keyframe than a snapshot of any board;
// a 32 KB board has all of it, and a recorder going back to an 8 KB board
// gives it back.
TEST(RecorderChrRoom, EightKilobyteBoardsKeepTheirMemory) {
    const size_t cache = Nes_Recorder::reverse_count * sizeof(Nes_Recorder::reverse_frame_t);
    const size_t any_board_ring =
        Nes_Recorder::recent_count * (sizeof(Nes_Snapshot) + sizeof(Nes_Snapshot_Storage));
    const size_t cut = size_t(largest_room - common_room);
    // None of these boards has more than 8 KB of cartridge RAM.
    const size_t sram_cut =
        Nes_Recorder::recent_count * size_t(Nes_Snapshot::sram_max - Nes_Snapshot::sram_common);
    struct Case {
        const char* name;
        Board_History::Board board;
        int32_t room;
    } cases[] = {
        {"CHR ROM", Board_History::chr_rom, common_room},
        {"8 KB of CHR RAM", Board_History::chr_ram_8k, common_room},
        {"32 KB of CHR RAM", Board_History::chr_ram_32k, largest_room},
    };
    size_t work[3] = {};
    for (int i = 0; i < 3; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Board_History h(c.board);
        EXPECT_EQ(h.rig.film.rooms().chr, c.room);
        EXPECT_EQ(h.rig.rec.memory_used() - cache,
                  any_board_ring - sram_cut -
                      Nes_Recorder::recent_count * size_t(largest_room - c.room));
        h.record_to(200);
        work[i] = h.rig.film.work_block_size();
        const Nes_Snapshot* k = h.rig.rec.recent_keyframe(180);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->chr_capacity, c.room);
        // Ring and cache of 3.24 MB and the film's working block; ring and
        // cache alone took 6.36 MB when every board had the 32 KB layout.
        if (c.room == common_room) {
            EXPECT_LT(h.memory(), size_t(4e6));
        }
    }
    EXPECT_EQ(work[0], work[1]);
    EXPECT_EQ(work[2] - work[0], 8 * cut) << "eight keyframes per block";

    Board_History h(Board_History::chr_ram_32k);
    h.record_to(100);
    Nes_Cartridge small;
    ASSERT_EQ(load_cart(small, chr_ram_rig_image()), nullptr);
    ASSERT_EQ(h.rig.rec.load_cartridge(&small), nullptr);
    EXPECT_EQ(h.rig.rec.memory_used(),
              any_board_ring - sram_cut - Nes_Recorder::recent_count * cut + cache);
    EXPECT_EQ(h.rig.film.rooms().chr, common_room);
    h.record_to(100);
    EXPECT_EQ(h.rig.film.work_block_size(), work[1]);
}

// A 32 KB board's history shows every frame as it was first shown: rewound
// across ring keyframes and, with the ring emptied, across a film keyframe;
// sought to; and through a saved film and a saved snapshot in another
// recorder.
TEST(RecorderChrRoom, BankedChrRamBoardKeepsItsHistory) {
    Board_History h(Board_History::chr_ram_32k);
    h.rig.film.clear(300); // film keyframes every 300 frames
    h.record_to(720);
    int changes = 0;
    for (size_t i = 400; i < h.live.size(); i++) changes += h.live[i] != h.live[i - 1];
    ASSERT_GT(changes, 100) << "the picture must move for the CRCs to prove anything";
    ASSERT_NE(h.rig.film.find_snapshot(600), nullptr);
    EXPECT_EQ(h.rig.film.find_snapshot(600)->chr_size, largest_room);
    ASSERT_NE(h.rig.rec.recent_keyframe(660), nullptr);
    EXPECT_EQ(h.rig.rec.recent_keyframe(660)->chr_size, largest_room);

    Nes_Recorder& rec = h.rig.rec;
    while (rec.tell() > 530) {
        rec.step_back();
        ASSERT_EQ(h.shown(), h.live[size_t(rec.tell())]) << "ring, frame " << rec.tell();
    }
    rec.attach_film(&h.rig.film, 340); // empties the ring
    ASSERT_EQ(rec.recent_keyframe(240), nullptr);
    while (rec.tell() > 280) {
        rec.step_back();
        ASSERT_EQ(h.shown(), h.live[size_t(rec.tell())]) << "film, frame " << rec.tell();
    }
    for (int32_t f : {600, 433, 300, 0, 719}) {
        SCOPED_TRACE(f);
        rec.seek(f);
        rec.play_forward();
        EXPECT_EQ(h.shown(), h.live[size_t(f)]);
    }

    // Saved, and read by another recorder: the seeks start from the file's
    // keyframes at 600, 300 and 0.
    Temp_Folder files;
    const std::string movie = files / "movie.nmv", snapshot = files / "snapshot.nmv";
    ASSERT_EQ(save_movie_file(h.rig.film, movie.c_str()), nullptr);
    Board_History replay(Board_History::chr_ram_32k);
    ASSERT_EQ(play_movie_file(replay.rig.rec, replay.rig.film, movie.c_str(), true,
                              cartridge_crc(replay.rig.cart)),
              nullptr);
    ASSERT_NE(replay.rig.film.find_snapshot(700), nullptr);
    EXPECT_EQ(replay.rig.film.find_snapshot(700)->chr_size, largest_room);
    for (int32_t from : {650, 310, 5}) {
        replay.rig.rec.seek(from);
        for (int32_t f = from; f < from + 30; f++) {
            replay.rig.rec.play_forward();
            ASSERT_EQ(replay.shown(), h.live[size_t(f)]) << "movie, frame " << f;
        }
    }

    // A snapshot file whose one keyframe is the one at 600: play goes on from
    // its end as it does from the history's.
    h.rig.film.trim(610, h.rig.film.end());
    ASSERT_EQ(save_snapshot_file(h.rig.film, snapshot.c_str()), nullptr);
    Board_History resumed(Board_History::chr_ram_32k);
    ASSERT_EQ(load_snapshot_file(resumed.rig.rec, resumed.rig.film, snapshot.c_str(),
                                 cartridge_crc(resumed.rig.cart)),
              nullptr);
    ASSERT_EQ(resumed.rig.film.find_snapshot(720)->frame, 600);
    ASSERT_EQ(resumed.rig.rec.tell(), 720);
    rec.seek(720);
    for (int32_t f = 720; f < 800; f++) {
        ASSERT_EQ(h.rig.record(), nullptr);
        ASSERT_EQ(resumed.rig.record(), nullptr);
        ASSERT_EQ(resumed.shown(), h.shown()) << "snapshot, frame " << f;
    }
}

// A film holds no word of the board it was made on. Loaded while a board
// with other CHR RAM runs, it loads and plays: a 32 KB board's CHR RAM is cut
// to the 8 KB the running board has, and an 8 KB board's leaves the rest of
// a 32 KB board's CHR RAM zero. The same goes for a film already read and
// then attached.
TEST(RecorderChrRoom, FilmsOfOtherBoardsLoadWithinTheRoom) {
    Temp_Folder files;
    const std::string large_movie = files / "large.nmv", small_movie = files / "small.nmv";
    {
        Board_History large(Board_History::chr_ram_32k);
        large.record_to(400);
        ASSERT_EQ(save_movie_file(large.rig.film, large_movie.c_str()), nullptr);
        Board_History small(Board_History::chr_ram_8k);
        small.record_to(400);
        ASSERT_EQ(save_movie_file(small.rig.film, small_movie.c_str()), nullptr);
    }
    struct Case {
        const char* name;
        Board_History::Board running;
        const std::string& movie;
        int32_t room, chr_size;
    } cases[] = {
        {"32 KB film on an 8 KB board", Board_History::chr_ram_8k, large_movie, common_room,
         common_room},
        {"8 KB film on a 32 KB board", Board_History::chr_ram_32k, small_movie, largest_room,
         common_room},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board_History h(c.running);
        Nes_Recorder& rec = h.rig.rec;
        ASSERT_EQ(
            play_movie_file(rec, h.rig.film, c.movie.c_str(), true, cartridge_crc(h.rig.cart)),
            nullptr);
        EXPECT_EQ(h.rig.film.rooms().chr, c.room);
        const Nes_Snapshot* k = h.rig.film.find_snapshot(0);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->chr_size, c.chr_size);
        // The machine holds keyframe 0.
        const Nes_Picture_Unit& ppu = rec.machine().ppu();
        for (int32_t i = c.chr_size; i < ppu.chr_state_size(); i += 0x3FF)
            ASSERT_EQ(ppu.chr_ram[i], 0) << i;
        // Another board reads its joypads at other times, so the film's
        // frames do not all replay one by one: only the position is known.
        for (int i = 0; i < 130; i++) rec.play_forward();
        rec.seek(250);
        for (int i = 0; i < 70; i++) rec.step_back();
        EXPECT_GE(rec.tell(), 0);
        EXPECT_LE(rec.tell(), 400);
        ASSERT_EQ(h.rig.record(), nullptr) << "recording goes on from there";

        // Read by a film of its own (the largest room), then attached.
        auto film = std::make_unique<Nes_Film>();
        {
            Gzip_File_Reader_u in;
            ASSERT_EQ(in.open(c.movie.c_str()), nullptr);
            ASSERT_EQ(film->load(in), nullptr);
        }
        EXPECT_EQ(film->rooms().chr, largest_room);
        rec.attach_film(film.get(), 0);
        EXPECT_EQ(film->rooms().chr, c.room);
        ASSERT_NE(film->find_snapshot(399), nullptr);
        EXPECT_EQ(film->find_snapshot(0)->chr_size, c.chr_size);
        for (int i = 0; i < 100; i++) rec.play_forward();
        EXPECT_LE(rec.tell(), 400);
        rec.attach_film(&h.rig.film, 0);
    }
}

} // namespace
