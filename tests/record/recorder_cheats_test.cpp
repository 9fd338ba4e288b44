// Cheat codes switched during play are part of the history: replays, seeks,
// rewinds and film files apply each change at the frame it was made, a
// change while replaying cuts the recorded future, and what carries no codes
// plays without any.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "io/snapshot.h"
#include "record/film_file.h"
#include "tests/support/cheat_support.h"
#include "tests/support/recorder_rig.h"

namespace {

// The rig cartridge's NMI skips its joypad read in frames whose count ANDed
// with 7 is 3 (LDA $11; AND #$07; CMP #$03): the address of that 7.
uint16_t frame_mask_operand(const Nes_Cartridge& cart) {
    const uint8_t seq[] = {0xA5, 0x11, 0x29, 0x07, 0xC9, 0x03};
    const uint8_t* prg = cart.prg();
    const uint8_t* at = std::search(prg, prg + cart.prg_size(), seq, seq + sizeof seq);
    return uint16_t(0x8000 + (at - prg) + 3);
}

class Recorder_Cheats : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(rig.open(rig_cartridge_image()), nullptr);
        const uint16_t mask = frame_mask_operand(rig.cart);
        // Every frame reads the joypads; joypad 1 held at $55 (until the NMI
        // reads the joypads over it); every frame reading them with the
        // frame count held.
        read_always = cheat_set({{mask, 0x00, 0x07, cheat_compare, 0}});
        pad_held = cheat_set({{0x0010, 0x55, 0, 0, 0}});
        both = cheat_set({read_always.codes[0], {0x0011, 0x20, 0, 0, 0}});
    }

    // Live frames up to `end`, switching codes where `switches` says (before
    // the frame there is played), remembering each frame's picture and RAM.
    void record_to(int32_t end) {
        Nes_Machine& m = rig.rec.machine();
        while (m.frames_run < end) {
            const int32_t f = m.frames_run;
            auto s = switches.find(f);
            if (s != switches.end()) {
                ASSERT_EQ(rig.rec.set_cheats(s->second), nullptr);
            }
            ASSERT_EQ(rig.record(), nullptr);
            if (size_t(f) >= picture.size()) {
                picture.resize(size_t(f) + 1);
                ram.resize(size_t(f) + 1);
            }
            picture[size_t(f)] = picture_crc(*rig.rec.frame());
            ram[size_t(f)] = ram_crc(m);
        }
    }
    static uint32_t ram_crc(const Nes_Machine& m) {
        return uint32_t(crc32(0, m.work_ram, Nes_Machine::work_ram_size));
    }
    // Replays from `from` to the film's end; every frame as it was first played.
    void expect_replay_matches(Recorder_Rig& r, int32_t from) {
        r.rec.seek(from);
        ASSERT_EQ(r.rec.tell(), from);
        int checked = 0;
        while (r.rec.tell() < r.film.end()) {
            const int32_t f = r.rec.tell();
            r.rec.play_forward();
            r.fetch(nullptr);
            ASSERT_EQ(picture_crc(*r.rec.frame()), picture[size_t(f)]) << f;
            ASSERT_EQ(ram_crc(r.rec.machine()), ram[size_t(f)]) << f;
            checked++;
        }
        EXPECT_EQ(checked, r.film.end() - from);
    }

    Recorder_Rig rig;
    cheat_set_t read_always, pad_held, both;
    std::map<int32_t, cheat_set_t> switches;
    std::vector<uint32_t> picture, ram;
};

} // namespace

TEST_F(Recorder_Cheats, ReplaysSeeksAndRewindsApplyEachChangeAtItsFrame) {
    switches = {{0, read_always}, {150, pad_held}, {300, {}}, {450, both}, {451, pad_held}};
    record_to(700);
    ASSERT_EQ(rig.film.cheat_changes().size(), 4u) << "the first is in frame 0's keyframe";

    // The codes change what is played: the same input without them differs.
    Recorder_Rig plain;
    ASSERT_EQ(plain.open(rig_cartridge_image()), nullptr);
    int differing = 0;
    for (int32_t f = 0; f < 700; f++) {
        ASSERT_EQ(plain.record(), nullptr);
        if (picture_crc(*plain.rec.frame()) != picture[size_t(f)]) differing++;
    }
    EXPECT_GT(differing, 200);

    expect_replay_matches(rig, 0);
    // Seeks onto, just before and just after each change.
    for (int32_t a : {149, 150, 151, 299, 300, 301, 449, 450, 451, 452, 699}) {
        SCOPED_TRACE(a);
        rig.rec.seek(a);
        rig.rec.play_forward();
        EXPECT_EQ(picture_crc(*rig.rec.frame()), picture[size_t(a)]);
        EXPECT_EQ(ram_crc(rig.rec.machine()), ram[size_t(a)]);
    }
    // Back through the whole history, frame by frame.
    rig.rec.seek(rig.film.end());
    while (rig.film.begin() < rig.rec.tell()) {
        rig.rec.step_back();
        ASSERT_EQ(picture_crc(*rig.rec.frame()), picture[size_t(rig.rec.tell())]) << rig.rec.tell();
    }

    // A film file keeps the changes.
    Mem_File_Writer out;
    ASSERT_EQ(rig.film.save(out, rig.film.begin(), rig.film.end(), 0), nullptr);
    Recorder_Rig again;
    ASSERT_EQ(again.open(rig_cartridge_image()), nullptr);
    Mem_File_Reader in(out.data(), out.size());
    ASSERT_EQ(again.film.load(in), nullptr);
    again.rec.attach_film(&again.film, again.film.begin());
    ASSERT_EQ(again.film.cheat_changes().size(), 4u);
    expect_replay_matches(again, 0);
}

// A snapshot file cut long after the first change still starts with the
// codes of its first keyframe, and a history trimmed past a change keeps
// what its kept frames need.
TEST_F(Recorder_Cheats, CutHistoriesKeepTheCodesTheirFramesNeed) {
    switches = {{100, pad_held}, {15000, both}, {15800, {}}};
    record_to(16500);
    rig.film.trim(15500, rig.film.end());
    EXPECT_EQ(rig.film.base(), 14400) << "the first block went";
    ASSERT_EQ(rig.film.cheat_changes().size(), 2u);
    EXPECT_EQ(rig.film.cheat_changes()[0].frame, 15000);
    expect_replay_matches(rig, 15500);

    Mem_File_Writer out;
    ASSERT_EQ(rig.film.save(out, 16000, rig.film.end(), 3600), nullptr);
    Recorder_Rig snap;
    ASSERT_EQ(snap.open(rig_cartridge_image()), nullptr);
    Mem_File_Reader in(out.data(), out.size());
    ASSERT_EQ(snap.film.load(in), nullptr);
    snap.rec.attach_film(&snap.film, snap.film.begin());
    // Its first keyframe (14400) carries the codes switched on at 100.
    ASSERT_EQ(snap.film.find_snapshot(16000)->frame, 14400);
    EXPECT_EQ(snap.film.find_snapshot(16000)->cheats->count, 1u);
    EXPECT_EQ(snap.film.cheat_changes().size(), 2u);
    expect_replay_matches(snap, 16000);
}

TEST_F(Recorder_Cheats, SwitchingWhileReplayingTakesOverFromThere) {
    switches = {{100, pad_held}, {300, {}}};
    record_to(400);
    rig.rec.seek(200);
    ASSERT_EQ(rig.rec.set_cheats(both), nullptr);
    EXPECT_EQ(rig.film.end(), 200) << "the recorded future went";
    ASSERT_EQ(rig.film.cheat_changes().size(), 2u);
    EXPECT_EQ(rig.film.cheat_changes()[1].frame, 200);

    // The new future is recorded live, and replays as it was played.
    switches = {{250, read_always}};
    record_to(400);
    EXPECT_EQ(rig.film.end(), 400);
    expect_replay_matches(rig, 0);
}

TEST_F(Recorder_Cheats, SwitchingWhileRewindingPlaysTheShownFrameAgain) {
    record_to(300);
    for (int i = 0; i < 10; i++) rig.rec.step_back();
    const int32_t shown = rig.rec.tell();
    ASSERT_TRUE(rig.rec.reversing());
    ASSERT_EQ(rig.rec.set_cheats(both), nullptr);
    EXPECT_FALSE(rig.rec.reversing());
    EXPECT_EQ(rig.rec.machine().frames_run, shown);
    EXPECT_EQ(rig.film.end(), shown);
    ASSERT_NE(rig.film.cheats_at(shown), nullptr);
    switches.clear();
    record_to(320);
    // Held at $20 before each frame, counted once by its NMI.
    EXPECT_EQ(rig.rec.machine().peek(0x11), 0x21) << "held from the shown frame on";
    expect_replay_matches(rig, 0);
}

// Histories played without codes carry no trace of them, and a file without
// them plays without any, whatever the machine had before.
TEST_F(Recorder_Cheats, WithoutCodesNothingIsWritten) {
    record_to(2000);
    Mem_File_Writer out;
    ASSERT_EQ(rig.film.save(out, 0, rig.film.end(), 0), nullptr);
    const std::string bytes(out.bytes().begin(), out.bytes().end());
    EXPECT_EQ(bytes.find("CHTC"), std::string::npos);
    EXPECT_EQ(bytes.find("CHTS"), std::string::npos);

    rig.rec.machine().set_cheats(pad_held);
    Mem_File_Reader in(out.data(), out.size());
    ASSERT_EQ(rig.film.load(in), nullptr);
    rig.rec.attach_film(&rig.film, rig.film.begin());
    EXPECT_EQ(rig.rec.cheats().count, 0u);
    expect_replay_matches(rig, 0);
}

TEST_F(Recorder_Cheats, HostileChangeBlocks) {
    switches = {{100, pad_held}};
    record_to(200);
    Mem_File_Writer out;
    ASSERT_EQ(rig.film.save(out, 0, rig.film.end(), 0), nullptr);
    std::vector<uint8_t> file = out.bytes();
    const std::string text(file.begin(), file.end());
    const size_t at = text.find("CHTC");
    ASSERT_NE(at, std::string::npos);
    const int32_t size = int32_t(get_le32(&file[at + 4]));
    ASSERT_EQ(size, 5 + 6);

    struct Case {
        const char* name;
        std::vector<uint8_t> block; // replaces the block's data
        emu_error_t error;
        size_t changes;
    } cases[] = {
        {"as written", {100, 0, 0, 0, 1, 0x10, 0, 0x55, 0, 0, 0}, nullptr, 1},
        {"a frame past the film", {0x10, 0x27, 0, 0, 1, 0x10, 0, 0x55, 0, 0, 0}, nullptr, 0},
        {"a negative frame", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0x10, 0, 0x55, 0, 0, 0}, nullptr, 0},
        {"a count past the block", {100, 0, 0, 0, 2, 0x10, 0, 0x55, 0, 0, 0}, err_corrupt_file, 0},
        {"a code the console cannot apply",
         {100, 0, 0, 0, 1, 0x00, 0x20, 0x55, 0, 0, 0},
         nullptr,
         1},
        {"a cut header at the end", {100, 0, 0, 0, 0, 50, 0}, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> f(file.begin(), file.begin() + long(at) + 4);
        uint8_t n[4];
        set_le32(n, uint32_t(c.block.size()));
        f.insert(f.end(), n, n + 4);
        f.insert(f.end(), c.block.begin(), c.block.end());
        f.insert(f.end(), file.begin() + long(at) + 8 + size, file.end());
        Nes_Film film;
        film.clear(1800);
        Mem_File_Reader in(f.data(), int32_t(f.size()));
        EXPECT_STREQ(film.load(in), c.error);
        EXPECT_EQ(film.cheat_changes().size(), c.changes);
    }
}
