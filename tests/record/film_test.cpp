#include "record/film.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "io/snapshot.h"

namespace {

constexpr int32_t empty_range = Nes_Film::empty_range;
constexpr int32_t empty_slot = Nes_Film::empty_slot;

// The joypad word recorded for frame f: a held pattern that changes every
// few frames, with joypad 2 pressed now and then.
joypads_t joypad_for(int32_t f) {
    return joypads_t(uint16_t(((f / 7) & 0xFF) | (f % 1000 == 0 ? 0x1000 : 0)));
}

uint8_t byte_for(int32_t f, size_t i, int area) {
    return uint8_t((f * 7 + i * 13 + area) >> 2);
}

// Fills a keyframe slot the way the machine's save_state does, with bytes
// that depend on the frame so that each keyframe is recognisable.
void fill_keyframe(Nes_Snapshot* s, int32_t f) {
    s->clear();
    s->frame = f;
    s->timestamp = uint32_t(f & 0xFFFF);
    s->has_timestamp = s->has_cpu = s->has_joypad = s->has_apu = s->has_ppu = true;
    s->has_mapper = s->has_ram = s->has_sprite_memory = true;
    s->cpu->pc = uint32_t(0x8000 + f % 0x8000);
    s->cpu->a = uint8_t(f);
    s->joypad->shift[0] = uint32_t(f);
    for (size_t i = 0; i < sizeof(apu_regs_t); i++)
        reinterpret_cast<uint8_t*>(s->apu)[i] = byte_for(f, i, 1);
    for (size_t i = 0; i < sizeof(ppu_regs_t); i++)
        reinterpret_cast<uint8_t*>(s->ppu)[i] = byte_for(f, i, 2);
    s->mapper->count = 16;
    for (size_t i = 0; i < mapper_regs_t::max_size; i++) s->mapper->data[i] = byte_for(f, i, 3);
    for (size_t i = 0; i < Nes_Snapshot::ram_size; i++) s->ram[i] = byte_for(f, i / 64, 4);
    for (size_t i = 0; i < Nes_Snapshot::sprite_memory_size; i++)
        s->sprite_memory[i] = byte_for(f, i, 5);
    s->nametable_size = Nes_Snapshot::nametable_max;
    for (size_t i = 0; i < Nes_Snapshot::nametable_max; i++) s->nametable[i] = byte_for(f, i, 6);
    s->chr_size = s->chr_capacity;
    for (size_t i = 0; i < size_t(s->chr_capacity); i++) s->chr[i] = byte_for(f, i, 7);
    s->sram_size = s->sram_capacity;
    for (size_t i = 0; i < size_t(s->sram_capacity); i++) s->sram[i] = byte_for(f, i / 256, 8);
}

// kept: the CHR RAM and cartridge RAM bytes the keyframe still holds (-1:
// all its room); its rooms past them must be zero.
::testing::AssertionResult keyframe_intact(const Nes_Snapshot* s, int32_t f,
                                           snapshot_rooms_t kept = {-1, -1}) {
    if (!s) return ::testing::AssertionFailure() << "no keyframe";
    if (s->frame != f) return ::testing::AssertionFailure() << "frame " << s->frame;
    const int32_t chr = kept.chr < 0 ? s->chr_capacity : kept.chr;
    const int32_t sram = kept.sram < 0 ? s->sram_capacity : kept.sram;
    if (s->timestamp != uint32_t(f & 0xFFFF) || !s->has_ram || !s->has_mapper ||
        s->nametable_size != 4096 || s->chr_size != chr || s->sram_size != sram)
        return ::testing::AssertionFailure() << "header of " << f;
    if (s->cpu->pc != uint32_t(0x8000 + f % 0x8000) || s->cpu->a != uint8_t(f) ||
        s->joypad->shift[0] != uint32_t(f) || s->mapper->count != 16)
        return ::testing::AssertionFailure() << "records of " << f;
    auto area_ok = [&](const void* p, size_t n, int area, size_t div) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; i++)
            if (b[i] != byte_for(f, i / div, area)) return false;
        return true;
    };
    if (!area_ok(s->apu, sizeof(apu_regs_t), 1, 1) || !area_ok(s->ppu, sizeof(ppu_regs_t), 2, 1) ||
        !area_ok(s->mapper->data, mapper_regs_t::max_size, 3, 1) ||
        !area_ok(s->ram, Nes_Snapshot::ram_size, 4, 64) ||
        !area_ok(s->sprite_memory, Nes_Snapshot::sprite_memory_size, 5, 1) ||
        !area_ok(s->nametable, Nes_Snapshot::nametable_max, 6, 1) ||
        !area_ok(s->chr, size_t(chr), 7, 1) || !area_ok(s->sram, size_t(sram), 8, 256))
        return ::testing::AssertionFailure() << "data of " << f;
    auto zero = [](uint8_t b) { return b == 0; };
    if (!std::all_of(s->chr + chr, s->chr + s->chr_capacity, zero))
        return ::testing::AssertionFailure() << "CHR room past the CHR RAM of " << f;
    if (!std::all_of(s->sram + sram, s->sram + s->sram_capacity, zero))
        return ::testing::AssertionFailure() << "cartridge RAM room past the RAM of " << f;
    return ::testing::AssertionSuccess();
}

// Records frames first .. last - 1 as the recorder does, filling every slot
// that comes back. Returns the frames that were given a slot.
std::vector<int32_t> record(Nes_Film& film, int32_t first, int32_t last) {
    std::vector<int32_t> keyframes;
    for (int32_t f = first; f < last; f++) {
        Nes_Snapshot* slot = nullptr;
        emu_error_t err = film.record_frame(f, joypad_for(f), &slot);
        EXPECT_EQ(err, nullptr) << f;
        if (err) break;
        if (slot) {
            fill_keyframe(slot, f);
            keyframes.push_back(f);
        }
    }
    return keyframes;
}

int32_t frame_of(const Nes_Snapshot* s) {
    return s ? s->frame : -1;
}

TEST(FilmRecord, KeyframesAndJoypadsOfFiveThousandFrames) {
    Nes_Film film;
    film.clear(1800);
    EXPECT_EQ(record(film, 0, 5000), (std::vector<int32_t>{0, 1800, 3600}));
    EXPECT_EQ(film.begin(), 0);
    EXPECT_EQ(film.end(), 5000);
    EXPECT_EQ(film.base(), 0);
    EXPECT_EQ(film.frames_per_block(), 14400);
    EXPECT_EQ(film.block_count(), 2) << "one spare block after the one that holds end";

    struct Case {
        int32_t frame;
        int32_t keyframe; // -1: none
    } cases[] = {{0, 0},         {1, 0},       {1799, 0},        {1800, 1800},
                 {3599, 1800},   {3600, 3600}, {4999, 3600},     {5000, 3600},
                 {100000, 3600}, {-1, -1},     {empty_range, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(frame_of(film.find_snapshot(c.frame)), c.keyframe);
    }
    for (int32_t f = 0; f < 5000; f++) ASSERT_EQ(film.joypad_at(f), joypad_for(f)) << f;
    EXPECT_TRUE(keyframe_intact(film.find_snapshot(1800), 1800));
}

TEST(FilmRecord, KeyframesSurviveCompressionAcrossBlocks) {
    Nes_Film film;
    film.clear(1800);
    std::vector<int32_t> keyframes = record(film, 0, 50000); // blocks 0-3
    ASSERT_EQ(keyframes.size(), 28u);
    EXPECT_EQ(film.block_count(), 5);
    // Visit them out of order so that every block is stored and reopened.
    for (int pass = 0; pass < 2; pass++) {
        for (size_t i = 0; i < keyframes.size(); i++) {
            int32_t k = keyframes[(i * 11) % keyframes.size()];
            SCOPED_TRACE(k);
            EXPECT_TRUE(keyframe_intact(film.find_snapshot(k + 5), k));
        }
    }
    for (int32_t f = 0; f < 50000; f += 97) ASSERT_EQ(film.joypad_at(f), joypad_for(f)) << f;
}

TEST(FilmRecord, StartingInsideAPeriod) {
    Nes_Film film;
    film.clear(3600);
    EXPECT_EQ(record(film, 100, 11000), (std::vector<int32_t>{100, 3600, 7200, 10800}));
    EXPECT_EQ(film.base(), 0);
    EXPECT_EQ(film.begin(), 100);
    EXPECT_EQ(frame_of(film.find_snapshot(99)), -1);
    EXPECT_EQ(frame_of(film.find_snapshot(3599)), 100);
}

TEST(FilmRecord, RecordingInsideTheRangeCutsTheFuture) {
    Nes_Film film;
    film.clear(3600);
    record(film, 0, 10000);
    Nes_Snapshot* slot = nullptr;
    ASSERT_EQ(film.record_frame(5000, joypads_t(0x0102), &slot), nullptr);
    EXPECT_EQ(slot, nullptr) << "period 1 already has its keyframe at 3600";
    EXPECT_EQ(film.end(), 5001);
    EXPECT_EQ(film.joypad_at(5000).bits, 0x0102);
    EXPECT_EQ(frame_of(film.find_snapshot(5000)), 3600);
    EXPECT_EQ(frame_of(film.find_snapshot(9999)), 3600) << "limited to end";
    EXPECT_EQ(frame_of(film.snapshot_slot(7200)), 7200) << "stays in its slot beyond end";

    // Going on from there replaces the abandoned timeline's keyframe at the
    // next multiple of the period.
    std::vector<int32_t> again = record(film, 5001, 8000);
    EXPECT_EQ(again, std::vector<int32_t>{7200});
    EXPECT_TRUE(keyframe_intact(film.find_snapshot(7999), 7200));
}

TEST(FilmRecord, RecordingPastTheEndStartsANewRange) {
    Nes_Film film;
    film.clear(3600);
    record(film, 0, 10000);
    EXPECT_EQ(record(film, 20000, 20001), std::vector<int32_t>{20000});
    EXPECT_EQ(film.begin(), 20000);
    EXPECT_EQ(film.end(), 20001);
    EXPECT_EQ(film.base(), 18000);
    EXPECT_EQ(film.period(), 3600);
    EXPECT_EQ(frame_of(film.find_snapshot(19999)), -1);
    EXPECT_EQ(frame_of(film.find_snapshot(20000)), 20000);
    EXPECT_EQ(film.joypad_at(5000).bits, 0) << "the old range is gone";
}

TEST(FilmRecord, FramesOutsideTheUsableRangeAreRefused) {
    Nes_Film film;
    film.clear(1800);
    record(film, 0, 100);
    for (int32_t f : {-1, -1800, int32_t(0x80000000), Nes_Film::max_frame + 1, empty_slot}) {
        SCOPED_TRACE(f);
        Nes_Snapshot* slot = reinterpret_cast<Nes_Snapshot*>(1);
        EXPECT_STREQ(film.record_frame(f, {}, &slot), "Corrupt file");
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(film.begin(), 0);
        EXPECT_EQ(film.end(), 100);
    }
}

TEST(FilmRecord, UnpolledMarkAndJoypad2) {
    Nes_Film film;
    film.clear(1800);
    EXPECT_TRUE(film.marks_unpolled);
    EXPECT_FALSE(film.has_joypad2);
    record(film, 0, 10);
    EXPECT_EQ(film.set_joypad(5, joypads_t(0xFF)), nullptr);
    EXPECT_EQ(film.joypad_at(5).bits, 0x00FF);
    EXPECT_TRUE(film.has_joypad2);
    film.clear(1800);
    EXPECT_FALSE(film.has_joypad2);
}

TEST(FilmClamp, Ranges) {
    Nes_Film film;
    film.clear(1800);
    struct Case {
        int32_t frame, empty_film, recorded;
    } cases[] = {
        {empty_slot, empty_slot, empty_slot},
        {0, 0, 100},
        {99, 99, 100},
        {100, 100, 100},
        {150, 150, 150},
        {200, 200, 200},
        {201, 201, 200},
        {-5, -5, 100},
        {empty_range, empty_range, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(film.clamp(c.frame), c.empty_film);
    }
    record(film, 100, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(film.clamp(c.frame), c.recorded);
    }
}

TEST(FilmTrim, EmptyFilmStaysEmptyWithNoBlocks) {
    // What the front-end's first tick does with the default five-minute
    // history: trim to (end - 18000) on a film that holds nothing yet.
    Nes_Film film;
    film.clear(1800);
    for (int round = 0; round < 2; round++) {
        film.trim(film.clamp(film.end() - 18000), film.end());
        film.trim(film.begin(), film.clamp(0));
        EXPECT_TRUE(film.empty());
        EXPECT_EQ(film.begin(), empty_range);
        EXPECT_EQ(film.end(), empty_range);
        EXPECT_EQ(film.block_count(), 0);
        EXPECT_EQ(film.find_snapshot(0), nullptr);
    }
    // And the film still records normally afterwards.
    EXPECT_EQ(record(film, 0, 10), std::vector<int32_t>{0});
}

TEST(FilmTrim, BeginMovesWithinTheFirstBlock) {
    Nes_Film film;
    film.clear(3600);
    record(film, 0, 30000);
    const int32_t blocks = film.block_count();
    film.trim(26000, film.end());
    EXPECT_EQ(film.begin(), 26000);
    EXPECT_EQ(film.base(), 0);
    EXPECT_EQ(film.block_count(), blocks);
    EXPECT_EQ(film.clamp(0), 26000);
}

TEST(FilmTrim, DropsTheBlocksBeforeTheNeededKeyframe) {
    Nes_Film film;
    film.clear(3600);
    record(film, 0, 60000);
    EXPECT_EQ(film.block_count(), 4);
    const size_t before = film.memory_used();
    film.trim(30000, film.end());
    EXPECT_EQ(film.begin(), 30000);
    EXPECT_EQ(film.base(), 28800);
    EXPECT_EQ(film.block_count(), 3);
    EXPECT_LT(film.memory_used(), before);
    EXPECT_TRUE(keyframe_intact(film.find_snapshot(30000), 28800));
    for (int32_t f = 30000; f < 60000; f += 101) ASSERT_EQ(film.joypad_at(f), joypad_for(f)) << f;
    // Recording goes on at the end as before.
    EXPECT_EQ(record(film, 60000, 65000), (std::vector<int32_t>{61200, 64800}));
    EXPECT_TRUE(keyframe_intact(film.find_snapshot(64999), 64800));
}

TEST(FilmTrim, KeepsTheBlockOfAKeyframeFromAnEarlierBlock) {
    // Keyframes only at the start: begin can only be reached from frame 0.
    Nes_Film film;
    film.clear(1800);
    ASSERT_EQ(film.prepare_range(0, 40000), nullptr);
    fill_keyframe(film.edit_snapshot_slot(0), 0);
    film.trim(35000, film.end());
    EXPECT_EQ(film.base(), 0);
    EXPECT_TRUE(keyframe_intact(film.find_snapshot(35000), 0));
}

TEST(FilmTrim, EndShrinksAndFreesBlocks) {
    Nes_Film film;
    film.clear(1800);
    record(film, 0, 60000);
    EXPECT_EQ(film.block_count(), 6);
    film.trim(film.begin(), 20000);
    EXPECT_EQ(film.end(), 20000);
    EXPECT_EQ(film.block_count(), 3);
    film.trim(film.begin(), 70000); // beyond end: ignored
    EXPECT_EQ(film.end(), 20000);
    film.trim(film.begin(), -5); // before begin: ignored
    EXPECT_EQ(film.end(), 20000);
    EXPECT_TRUE(keyframe_intact(film.find_snapshot(19999), 19800));
}

TEST(FilmTrim, FiveMinutesOfHistoryHoldAFewBlocks) {
    // The front-end's rule when not recording indefinitely, every frame.
    Nes_Film film;
    film.clear(1800);
    int32_t max_blocks = 0;
    for (int32_t f = 0; f < 100000; f++) {
        Nes_Snapshot* slot = nullptr;
        ASSERT_EQ(film.record_frame(f, joypad_for(f), &slot), nullptr);
        if (slot) fill_keyframe(slot, f);
        film.trim(film.clamp(film.end() - 18000), film.end());
        max_blocks = std::max(max_blocks, film.block_count());
        if (f % 5000 == 0) {
            ASSERT_GE(frame_of(film.find_snapshot(film.begin())), 0) << f;
            ASSERT_LE(film.begin() - film.base(), 2 * film.frames_per_block());
        }
    }
    EXPECT_EQ(film.begin(), 100000 - 18000);
    EXPECT_LE(max_blocks, 4);
    EXPECT_TRUE(keyframe_intact(film.find_snapshot(film.begin()), 81000));
}

TEST(FilmBlocks, ResizeTreatsNegativeCountsAsZero) {
    Nes_Film film;
    film.clear(1800);
    EXPECT_EQ(film.resize_blocks(-5), nullptr);
    EXPECT_EQ(film.block_count(), 0);
    EXPECT_EQ(film.resize_blocks(3), nullptr);
    EXPECT_EQ(film.block_count(), 3);
    EXPECT_NE(film.edit_block(2), nullptr);
    EXPECT_EQ(film.resize_blocks(-74563), nullptr);
    EXPECT_EQ(film.block_count(), 0);
    EXPECT_EQ(film.open_index(), -1);
}

TEST(FilmBlocks, CountsBeyondEveryFrameAreRefused) {
    Nes_Film film;
    film.clear(1800);
    record(film, 0, 100);
    EXPECT_STREQ(film.resize_blocks(0x7FFFFFFF), "Out of memory");
    EXPECT_EQ(film.block_count(), 2);
    EXPECT_EQ(film.joypad_at(50), joypad_for(50));
    // The largest count a frame can need is still granted.
    EXPECT_EQ(film.resize_blocks(Nes_Film::max_frame / 14400 + 2), nullptr);
}

TEST(FilmBlocks, InvalidIndicesAndFrames) {
    Nes_Film film;
    film.clear(1800);
    EXPECT_EQ(film.open_block(0), nullptr) << "no blocks yet";
    record(film, 0, 100);
    for (int32_t i : {-1, 2, 1000}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(film.open_block(i), nullptr);
        EXPECT_EQ(film.edit_block(i), nullptr);
    }
    EXPECT_EQ(film.snapshot_slot(-1), nullptr);
    EXPECT_EQ(film.snapshot_slot(2 * 14400), nullptr);
    EXPECT_EQ(film.edit_snapshot_slot(2 * 14400), nullptr);
    EXPECT_EQ(film.joypad_at(-1).bits, 0);
    EXPECT_EQ(film.joypad_at(1 << 29).bits, 0);
    EXPECT_EQ(frame_of(film.snapshot_slot(14400)), empty_slot) << "never written block";
}

TEST(FilmBlocks, SlotsOwnSeparateAreasOfTheWorkingBlock) {
    Nes_Film film;
    film.clear(1800);
    record(film, 0, 1);
    const uint8_t* work = film.open_block(0);
    ASSERT_NE(work, nullptr);
    const uint8_t* work_end = work + film.work_block_size();
    struct Range {
        const uint8_t* p;
        size_t n;
    };
    std::vector<Range> ranges;
    for (int i = 0; i < 8; i++) {
        const Nes_Snapshot* s = film.snapshot_slot(i * 1800);
        ASSERT_NE(s, nullptr);
        ranges.push_back({reinterpret_cast<const uint8_t*>(s), sizeof(Nes_Snapshot)});
        ranges.push_back({reinterpret_cast<const uint8_t*>(s->cpu), sizeof(cpu_state_t)});
        ranges.push_back({reinterpret_cast<const uint8_t*>(s->joypad), sizeof(pad_ports_t)});
        ranges.push_back({reinterpret_cast<const uint8_t*>(s->apu), sizeof(apu_regs_t)});
        ranges.push_back({reinterpret_cast<const uint8_t*>(s->ppu), sizeof(ppu_regs_t)});
        ranges.push_back({reinterpret_cast<const uint8_t*>(s->mapper), sizeof(mapper_regs_t)});
        ranges.push_back({s->ram, Nes_Snapshot::ram_size});
        ranges.push_back({s->sram, Nes_Snapshot::sram_max});
        ranges.push_back({s->sprite_memory, Nes_Snapshot::sprite_memory_size});
        ranges.push_back({s->nametable, Nes_Snapshot::nametable_max});
        ranges.push_back({s->chr, size_t(s->chr_capacity)});
    }
    ranges.push_back({film.joypad_bytes(0), size_t(film.frames_per_block())});
    ranges.push_back({film.joypad_bytes(1), size_t(film.frames_per_block())});
    std::sort(ranges.begin(), ranges.end(), [](auto& a, auto& b) { return a.p < b.p; });
    EXPECT_GE(ranges.front().p, work);
    EXPECT_LE(ranges.back().p + ranges.back().n, work_end);
    for (size_t i = 1; i < ranges.size(); i++)
        EXPECT_LE(ranges[i - 1].p + ranges[i - 1].n, ranges[i].p) << "overlap at " << i;
}

TEST(FilmBlocks, JoypadOnlyStorageKeepsJoypadsAndDropsKeyframes) {
    // The film reader's way: joypad streams first, with joypad-only storage.
    Nes_Film film;
    film.clear(1800);
    ASSERT_EQ(film.prepare_range(3600, 6000), nullptr);
    EXPECT_EQ(film.base(), 3600);
    EXPECT_EQ(film.begin(), 3600);
    EXPECT_EQ(film.end(), 6000);
    EXPECT_EQ(film.block_count(), 2);
    film.set_joypad_only(true);
    ASSERT_NE(film.edit_block(0), nullptr);
    fill_keyframe(film.edit_snapshot_slot(3600), 3600); // lost when stored
    for (int i = 0; i < 2400; i++) {
        film.joypad_bytes(0)[i] = uint8_t(i);
        film.joypad_bytes(1)[i] = uint8_t(i >> 8);
    }
    film.set_joypad_only(false);
    EXPECT_EQ(film.find_snapshot(5000), nullptr);
    EXPECT_EQ(film.joypad_at(3600 + 300).bits, 300);
    EXPECT_EQ(film.joypad_at(3600 + 2399).bits, 2399);
    EXPECT_EQ(frame_of(film.snapshot_slot(3600)), empty_slot) << "opened with empty slots";
    EXPECT_EQ(film.find_snapshot(5000), nullptr);
    // Keyframes written afterwards are stored in full.
    fill_keyframe(film.edit_snapshot_slot(5400), 5400);
    film.open_block(1);
    EXPECT_TRUE(keyframe_intact(film.find_snapshot(5999), 5400));
    EXPECT_EQ(film.joypad_at(3600 + 300).bits, 300);
}

TEST(FilmBlocks, PrepareRangeRefusesImpossibleRanges) {
    struct Case {
        const char* name;
        int32_t first, end;
    } cases[] = {
        {"negative first", -1400, 1000},
        {"end before first", 5000, 4999},
        {"end at the empty-slot marker", 0, empty_slot},
        {"end beyond the limit", 0, Nes_Film::max_frame + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nes_Film film;
        film.clear(1800);
        record(film, 0, 100);
        EXPECT_STREQ(film.prepare_range(c.first, c.end), "Corrupt file");
        EXPECT_TRUE(film.empty());
        EXPECT_EQ(film.block_count(), 0);
    }
}

TEST(FilmMemory, StoredBlocksAreSmallAndClearFreesThem) {
    Nes_Film film;
    film.clear(1800);
    EXPECT_EQ(film.memory_used(), 0u);
    record(film, 0, 14400 * 5);
    const size_t work = film.work_block_size();
    const size_t slot_bytes = Nes_Snapshot::ram_size + Nes_Snapshot::sram_max +
                              Nes_Snapshot::sprite_memory_size + Nes_Snapshot::nametable_max +
                              Nes_Snapshot::chr_max;
    EXPECT_GT(work, 8 * slot_bytes + 2 * 14400) << "eight keyframes and two joypad streams";
    const size_t used = film.memory_used();
    EXPECT_GT(used, work);
    // Five full blocks of these keyframes (in part repetitive) plus the
    // working block and the table: far below five uncompressed blocks.
    EXPECT_LT(used, work + 16384 + 5 * work / 3);
    film.clear(1800);
    EXPECT_EQ(film.memory_used(), 16384u) << "only the coder's table is kept";
    EXPECT_EQ(film.block_count(), 0);
}

// The rooms follow the loaded board. Changing them lays every stored block
// out anew: keyframes keep their state, CHR RAM and cartridge RAM up to the
// new rooms, and the joypad bytes stay; blocks holding joypad bytes alone
// stay so.
TEST(FilmRooms, NewRoomsKeepKeyframesAndJoypads) {
    constexpr snapshot_rooms_t small = Nes_Snapshot::common_rooms;
    constexpr snapshot_rooms_t large = Nes_Snapshot::largest_rooms;
    Nes_Film film;
    film.clear(1800);
    EXPECT_EQ(film.rooms(), large) << "the most any board needs, until told";
    const std::vector<int32_t> keyframes = record(film, 0, 2 * 14400 + 100);
    ASSERT_EQ(keyframes.size(), 17u);
    const size_t large_work = film.work_block_size();
    const size_t large_used = film.memory_used();

    auto check = [&](snapshot_rooms_t kept) {
        for (int32_t f : keyframes) {
            SCOPED_TRACE(f);
            EXPECT_TRUE(keyframe_intact(film.find_snapshot(f + 1799), f, kept));
        }
        for (int32_t f = 0; f < film.end(); f += 37)
            ASSERT_EQ(film.joypad_at(f), joypad_for(f)) << f;
    };
    ASSERT_EQ(film.set_rooms(small), nullptr);
    EXPECT_EQ(film.rooms(), small);
    EXPECT_EQ(large_work - film.work_block_size(),
              size_t(8 * (large.chr - small.chr + large.sram - small.sram)));
    EXPECT_LT(film.memory_used(), large_used);
    check(small);

    ASSERT_EQ(film.set_rooms({small.chr, large.sram}), nullptr);
    check(small);
    ASSERT_EQ(film.set_rooms(large), nullptr);
    EXPECT_EQ(film.work_block_size(), large_work);
    check(small);
    // Recording goes on in the new layout.
    const std::vector<int32_t> later = record(film, film.end(), film.end() + 3600);
    ASSERT_FALSE(later.empty());
    for (int32_t f : later) EXPECT_TRUE(keyframe_intact(film.find_snapshot(f), f)) << f;

    // The film reader's joypad-only blocks.
    Nes_Film read;
    read.clear(1800);
    ASSERT_EQ(read.prepare_range(0, 20000), nullptr);
    read.set_joypad_only(true);
    for (int32_t b = 0; b < 2; b++) {
        ASSERT_NE(read.edit_block(b), nullptr);
        for (int i = 0; i < 14400; i++) read.joypad_bytes(0)[i] = uint8_t(i + b);
    }
    read.set_joypad_only(false);
    fill_keyframe(read.edit_snapshot_slot(0), 0);
    const size_t used = read.memory_used();
    ASSERT_EQ(read.set_rooms(small), nullptr);
    EXPECT_TRUE(keyframe_intact(read.find_snapshot(100), 0, small));
    EXPECT_EQ(read.joypad_at(14400 + 5000).bits, uint8_t(5000 + 1));
    EXPECT_EQ(frame_of(read.snapshot_slot(14400 + 1800)), empty_slot);
    EXPECT_LT(read.memory_used(), used) << "no keyframe arrays stored for joypad-only blocks";
}

// An empty film takes the rooms without work; requests become whole
// kilobytes between the common 8 KB and 32 KB.
TEST(FilmRooms, EmptyFilmTakesTheRooms) {
    struct Case {
        snapshot_rooms_t asked, rooms;
    } cases[] = {{{0, 0}, {8192, 8192}},
                 {{8192, 32768}, {8192, 32768}},
                 {{13000, 2048}, {13312, 8192}},
                 {{16384, 16384}, {16384, 16384}},
                 {{90000, 90000}, {32768, 65536}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked.chr << ", " << c.asked.sram);
        Nes_Film film;
        film.clear(1800);
        ASSERT_EQ(film.set_rooms(c.asked), nullptr);
        EXPECT_EQ(film.rooms(), c.rooms);
        film.clear(600);
        EXPECT_EQ(film.rooms(), c.rooms) << "kept through clear";
        record(film, 0, 10);
        const Nes_Snapshot* k = film.find_snapshot(5);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->chr_capacity, c.rooms.chr);
        EXPECT_EQ(k->sram_capacity, c.rooms.sram);
        EXPECT_TRUE(keyframe_intact(k, 0));
    }
}

TEST(FilmMemory, PeriodSetsTheBlockSize) {
    Nes_Film film;
    film.clear(600);
    record(film, 0, 10);
    const size_t small = film.work_block_size();
    film.clear(3600);
    record(film, 0, 10);
    EXPECT_EQ(film.frames_per_block(), 28800);
    EXPECT_EQ(film.work_block_size() - small, 2u * 8 * (3600 - 600));
    for (int32_t p : {0, -5}) {
        film.clear(p);
        EXPECT_EQ(film.period(), 1) << p;
    }
}

} // namespace
