// Film files and snapshot files: layout, keyframe choice, round trips,
// replay determinism through a file, and hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "io/block_file.h"
#include "io/snapshot.h"
#include "record/film_file.h"
#include "tests/support/recorder_rig.h"
#include "tests/support/runner.h"
#include "tests/support/write_faults.h"

namespace {

// A keyframe without a machine behind it: enough state to tell keyframes
// apart after a round trip.
void fill_keyframe(Nes_Snapshot* s, int32_t f) {
    s->clear();
    s->frame = f;
    s->timestamp = uint32_t(f % 341);
    s->has_timestamp = true;
    s->has_ram = true;
    for (int i = 0; i < Nes_Snapshot::ram_size; i++) s->ram[i] = uint8_t(f * 7 + i);
}

// Records frames first .. end - 1 with the joypad word joypads(f) and fake
// keyframes.
template <class Joypads>
void record_film(Nes_Film& film, int32_t first, int32_t end, Joypads joypads) {
    for (int32_t f = first; f < end; f++) {
        Nes_Snapshot* slot = nullptr;
        ASSERT_EQ(film.record_frame(f, joypads_t(uint16_t(joypads(f))), &slot), nullptr);
        if (slot) fill_keyframe(slot, f);
    }
}

int pad1_only(int32_t f) {
    return (f * 13) & 0x7F;
}

std::vector<uint8_t> save_bytes(Nes_Film& film, int32_t first, int32_t end, int32_t spacing,
                                emu_error_t* err = nullptr) {
    Mem_File_Writer out;
    emu_error_t e = film.save(out, first, end, spacing);
    if (err) *err = e;
    return out.bytes();
}

emu_error_t load_bytes(Nes_Film& film, const std::vector<uint8_t>& bytes) {
    Mem_File_Reader in(bytes.data(), int32_t(bytes.size()));
    return film.load(in);
}

// The top level of a film file: each item's tag, kind and size, and the
// frame of each keyframe group.
struct Item {
    std::string tag;
    int kind;
    int32_t size;
    int32_t frame; // keyframe groups
};

std::string tag_text(nes_tag_t t) {
    return {char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
}

std::vector<Item> top_level(const std::vector<uint8_t>& bytes) {
    std::vector<Item> items;
    Mem_File_Reader in(bytes.data(), int32_t(bytes.size()));
    Nes_File_Reader r;
    EXPECT_EQ(r.begin(in), nullptr);
    EXPECT_EQ(r.current_tag(), film_file_tag);
    for (;;) {
        EXPECT_EQ(r.advance_block(), nullptr);
        if (r.block_kind() == Nes_File_Reader::group_end) break;
        Item it{tag_text(r.current_tag()), r.block_kind(), r.remain(), -1};
        if (r.at_group(film_snapshot_tag)) {
            r.descend_group();
            do {
                if (r.advance_block()) return items;
            } while (!r.at_data_block(nes_tag("TIME")));
            uint8_t w[8] = {};
            EXPECT_EQ(r.read_block_data(w, 8), nullptr);
            it.frame = int32_t(get_le32(w + 4));
            EXPECT_EQ(r.ascend_group(), nullptr);
        }
        items.push_back(it);
    }
    return items;
}

std::vector<int32_t> keyframes_of(const std::vector<Item>& items) {
    std::vector<int32_t> frames;
    for (const Item& it : items)
        if (it.tag == "NESS") frames.push_back(it.frame);
    return frames;
}

film_info_t info_of(const std::vector<uint8_t>& bytes) {
    // INFO is the first block: group header (8), block header (8), 16 bytes.
    film_info_t info;
    info.decode(bytes.data() + 16);
    return info;
}

TEST(FilmSave, StretchFromTheKeyframeBeforeIt) {
    Nes_Film film;
    film.clear(1800);
    record_film(film, 0, 7000, [](int32_t f) { return pad1_only(f) | (f == 5500 ? 0x0100 : 0); });
    emu_error_t err;
    std::vector<uint8_t> bytes = save_bytes(film, 5000, 6000, 1800, &err);
    ASSERT_EQ(err, nullptr);

    film_info_t info = info_of(bytes);
    EXPECT_EQ(info.first_frame, 5000);
    EXPECT_EQ(info.frame_span, 1000);
    EXPECT_EQ(info.keyframe_period, 1800);
    EXPECT_EQ(info.lead_in, 1400);
    EXPECT_EQ(info.joypad_count, 2);
    EXPECT_EQ(info.unpolled_marked, 1);

    std::vector<Item> items = top_level(bytes);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].tag, "INFO");
    EXPECT_EQ(items[0].size, 16);
    for (int i : {1, 2}) {
        EXPECT_EQ(items[size_t(i)].tag, "JOYP");
        EXPECT_EQ(items[size_t(i)].size, 2400) << "frames 3600 to 5999";
    }
    EXPECT_EQ(keyframes_of(items), (std::vector<int32_t>{3600, 5400}));

    Nes_Film back;
    back.clear(1800);
    ASSERT_EQ(load_bytes(back, bytes), nullptr);
    EXPECT_EQ(back.begin(), 5000);
    EXPECT_EQ(back.end(), 6000);
    ASSERT_NE(back.find_snapshot(5000), nullptr);
    EXPECT_EQ(back.find_snapshot(5000)->frame, 3600) << "the lead-in keyframe is kept";
    EXPECT_EQ(back.find_snapshot(5999)->frame, 5400);
    EXPECT_TRUE(back.has_joypad2);
    for (int32_t f = 3600; f < 6000; f++) ASSERT_EQ(back.joypad_at(f), film.joypad_at(f)) << f;
    const Nes_Snapshot* k = back.find_snapshot(5400);
    EXPECT_EQ(k->ram[5], uint8_t(5400 * 7 + 5));
    EXPECT_EQ(k->timestamp, uint32_t(5400 % 341));
}

TEST(FilmSave, SecondJoypadStreamOnlyWhenJoypad2WasUsed) {
    struct Case {
        const char* name;
        int32_t pressed; // frame with a joypad-2 button, or -1
        int streams;
    } cases[] = {
        {"never pressed", -1, 1},
        {"pressed once in the stretch", 5100, 2},
        // The lead-in frames are replayed when the film is played, so
        // their joypad-2 bytes must be in the file.
        {"pressed only in the lead-in", 4000, 2},
        {"pressed only after the stretch", 6500, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nes_Film film;
        film.clear(1800);
        record_film(film, 0, 7000,
                    [&](int32_t f) { return pad1_only(f) | (f == c.pressed ? 0x8000 : 0); });
        std::vector<uint8_t> bytes = save_bytes(film, 5000, 6000, 1800);
        EXPECT_EQ(info_of(bytes).joypad_count, c.streams);
        std::vector<Item> items = top_level(bytes);
        int joyp = 0;
        for (const Item& it : items) joyp += it.tag == "JOYP";
        EXPECT_EQ(joyp, c.streams);
        Nes_Film back;
        back.clear(1800);
        ASSERT_EQ(load_bytes(back, bytes), nullptr);
        if (c.pressed >= 3600 && c.pressed < 6000) {
            EXPECT_EQ(back.joypad_at(c.pressed).pad(1), 0x80);
        }
    }
}

TEST(FilmSave, SnapshotSpacingSkipsKeyframes) {
    Nes_Film film;
    film.clear(1800);
    record_film(film, 0, 30000, pad1_only);
    // A snapshot file: the last 17999 frames at most, keyframes 3600 apart.
    std::vector<uint8_t> bytes = save_bytes(film, 30000 - 17999, 30000, 3600);
    EXPECT_EQ(keyframes_of(top_level(bytes)),
              (std::vector<int32_t>{10800, 12600, 14400, 18000, 21600, 25200, 28800}));
    EXPECT_EQ(info_of(bytes).lead_in, 12001 - 10800);
    // The film's own period writes every keyframe, up to the one at the end.
    EXPECT_EQ(keyframes_of(top_level(save_bytes(film, 0, 9000, 0))),
              (std::vector<int32_t>{0, 1800, 3600, 5400, 7200, 9000}));
}

TEST(FilmSave, RoundTripGivesTheSameFile) {
    Nes_Film film;
    film.clear(1800);
    record_film(film, 100, 20000, [](int32_t f) { return pad1_only(f) | (f % 777 == 0) << 9; });
    film.marks_unpolled = false;
    std::vector<uint8_t> bytes = save_bytes(film, film.begin(), film.end(), film.period());
    Nes_Film back;
    back.clear(1800);
    ASSERT_EQ(load_bytes(back, bytes), nullptr);
    EXPECT_EQ(back.begin(), 100);
    EXPECT_EQ(back.end(), 20000);
    EXPECT_FALSE(back.marks_unpolled);
    EXPECT_EQ(save_bytes(back, back.begin(), back.end(), back.period()), bytes);
}

TEST(FilmSave, NothingToSave) {
    Nes_Film film;
    film.clear(1800);
    emu_error_t err;
    std::vector<uint8_t> bytes = save_bytes(film, 0, 0, 0, &err);
    EXPECT_STREQ(err, err_nothing_to_save) << "an empty film has no keyframe";
    EXPECT_TRUE(bytes.empty()) << "nothing is written";

    // A keyframe further back than the 16-bit lead-in can say (a film read
    // from a file can lack keyframes).
    film.clear(Nes_Film::max_period);
    record_film(film, 0, 70000, pad1_only);
    film.edit_snapshot_slot(65536)->frame = Nes_Snapshot::empty_frame;
    save_bytes(film, 65536, 70000, 0, &err);
    EXPECT_STREQ(err, err_nothing_to_save);
    save_bytes(film, 65535, 70000, 0, &err);
    EXPECT_EQ(err, nullptr);
}

// The longest period keeps its keyframes as far apart as a loaded film may.
TEST(FilmSave, LongestPeriodFilmsLoadBack) {
    for (int32_t end : {65536, 65600}) {
        SCOPED_TRACE(end);
        Nes_Film film;
        film.clear(Nes_Film::max_period);
        record_film(film, 0, end, pad1_only);
        Nes_Film back;
        back.clear(Nes_Film::max_period);
        EXPECT_EQ(load_bytes(back, save_bytes(film, 0, end, 0)), nullptr);
        EXPECT_EQ(back.end(), end);
    }
}

TEST(FilmSave, ZeroLengthStretchIsASnapshotAtTheEnd) {
    Nes_Film film;
    film.clear(1800);
    record_film(film, 0, 2000, pad1_only);
    std::vector<uint8_t> bytes = save_bytes(film, 2000, 2000, 3600);
    Nes_Film back;
    back.clear(1800);
    ASSERT_EQ(load_bytes(back, bytes), nullptr);
    EXPECT_EQ(back.begin(), 2000);
    EXPECT_EQ(back.end(), 2000);
    EXPECT_EQ(back.find_snapshot(2000)->frame, 1800);
}

TEST(FilmSave, WriteErrorsAreReturned) {
    Nes_Film film;
    film.clear(1800);
    record_film(film, 0, 4000, pad1_only);
    const size_t full = save_bytes(film, 0, 4000, 0).size();
    for (int32_t n : {0, 7, 8, 30, 2000, int32_t(full) - 1}) {
        SCOPED_TRACE(n);
        Failing_Writer out(n);
        EXPECT_STREQ(film.save(out, 0, 4000, 0), err_write_error);
    }
    EXPECT_EQ(film.end(), 4000) << "the film is unchanged";
}

// Builds tagged block files by hand.
class Block_Bytes {
public:
    Block_Bytes& header(const char (&tag)[5], int32_t size) {
        for (int i = 0; i < 4; i++) bytes.push_back(uint8_t(tag[i]));
        for (int i = 0; i < 4; i++) bytes.push_back(uint8_t(uint32_t(size) >> (8 * i)));
        return *this;
    }
    Block_Bytes& group(const char (&tag)[5]) { return header(tag, -1); }
    Block_Bytes& end() { return header("gend", 0); }
    Block_Bytes& block(const char (&tag)[5], const std::vector<uint8_t>& data) {
        header(tag, int32_t(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    Block_Bytes& keyframe(int32_t frame, bool with_ram = true) {
        group("NESS").block("TIME", time_data(frame));
        if (with_ram) block("LRAM", std::vector<uint8_t>(2048, uint8_t(frame)));
        return end();
    }
    static std::vector<uint8_t> time_data(int32_t frame) {
        std::vector<uint8_t> w(8, 0);
        set_le32(w.data() + 4, uint32_t(frame));
        return w;
    }
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> info_data(int32_t first, int32_t span, int lead_in, int count = 1,
                               int marked = 1) {
    film_info_t info = {};
    info.first_frame = first;
    info.frame_span = span;
    info.keyframe_period = 1800;
    info.lead_in = uint16_t(lead_in);
    info.joypad_count = uint8_t(count);
    info.unpolled_marked = uint8_t(marked);
    std::vector<uint8_t> b(16);
    info.encode(b.data());
    return b;
}

std::vector<uint8_t> joypads(int32_t n, uint8_t v = 0x11) {
    return std::vector<uint8_t>(size_t(n), v);
}

// A film of frames 1000 .. 1099 with its keyframe at 900.
Block_Bytes good_film() {
    Block_Bytes b;
    b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(200));
    b.keyframe(900).keyframe(1800);
    return b;
}

TEST(FilmLoad, HandBuiltFilm) {
    Block_Bytes b = good_film();
    b.end();
    Nes_Film film;
    film.clear(1800);
    ASSERT_EQ(load_bytes(film, b.bytes), nullptr);
    EXPECT_EQ(film.begin(), 1000);
    EXPECT_EQ(film.end(), 1100);
    EXPECT_EQ(film.find_snapshot(1000)->frame, 900);
    EXPECT_EQ(film.find_snapshot(1000)->ram[0], uint8_t(900));
    EXPECT_EQ(film.joypad_at(950).bits, 0x11);
    EXPECT_FALSE(film.has_joypad2);
}

struct Hostile_Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error; // null: loads
};

std::vector<Hostile_Case> hostile_cases() {
    std::vector<Hostile_Case> cases;
    auto add = [&](const char* name, const Block_Bytes& b, const char* error) {
        cases.push_back({name, b.bytes, error});
    };
    {
        Block_Bytes b;
        b.bytes.assign({'H', 'e', 'l', 'l', 'o', ',', ' ', 'f', 'i', 'l', 'm', '\n'});
        add("plain text", b, err_wrong_file_type);
    }
    {
        Block_Bytes b;
        b.group("NESS").block("TIME", Block_Bytes::time_data(0)).end();
        add("a lone snapshot group", b, err_not_a_movie);
    }
    {
        Block_Bytes b;
        b.block("NMOV", joypads(16));
        add("a data block at the top", b, err_wrong_file_type);
    }
    add("empty file", Block_Bytes(), err_unexpected_eof);
    {
        Block_Bytes b;
        b.group("NMOV").end();
        add("empty movie group", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).end();
        add("only INFO", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("JOYP", joypads(200)).block("INFO", info_data(1000, 100, 100));
        b.keyframe(900).end();
        add("INFO after the joypads", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("JOYP", joypads(200)).keyframe(900).end();
        add("missing INFO", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).keyframe(900).end();
        add("no joypad stream", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(200)).end();
        add("no keyframe", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(200));
        b.keyframe(950).end();
        add("first keyframe inside the lead-in", b, nullptr);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 0)).block("JOYP", joypads(100));
        b.keyframe(1050).end();
        add("first keyframe after the first frame", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(199));
        b.keyframe(900).end();
        add("joypad stream shorter than the range", b, err_unexpected_eof);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(200));
        b.block("JOYP", joypads(200, 0x22)).block("JOYP", joypads(200, 0x33)).keyframe(900);
        b.end();
        add("third joypad stream", b, nullptr);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(250));
        b.keyframe(900).end();
        add("longer joypad stream", b, nullptr);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(50, 100, 100)).block("JOYP", joypads(200));
        b.keyframe(0).end();
        add("first frame before the lead-in (negative begin)", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(-1000, 100, 0)).block("JOYP", joypads(100));
        b.keyframe(-1000).end();
        add("negative first frame", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, -100, 100)).block("JOYP", joypads(0));
        b.keyframe(900).end();
        add("negative span", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(0x7FFFFF00, 0x200, 0)).block("JOYP", joypads(16));
        b.keyframe(0x7FFFFF00).end();
        add("range past the largest frame number", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(0x3FFFFFF0, 0, 0)).block("JOYP", joypads(0));
        b.keyframe(0x3FFFFFF0).end();
        add("frames meeting the empty-slot marker", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(200));
        b.group("NESS").block("LRAM", joypads(2048)).end().end();
        add("keyframe without TIME", b, err_past_end_of_blocks);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(200));
        b.block("NESS", joypads(64)).end();
        add("NESS as a data block", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100));
        b.group("JOYP").block("JOYP", joypads(200)).end().keyframe(900).end();
        add("JOYP as a group", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").group("INFO").end().block("JOYP", joypads(200)).keyframe(900).end();
        add("INFO as a group", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(200));
        b.group("NESS").group("TIME").end().block("LRAM", joypads(8)).end().end();
        add("TIME as a group", b, err_past_end_of_blocks);
    }
    {
        Block_Bytes b = good_film();
        b.header("XTRA", -8).end();
        add("negative block size", b, err_corrupt_file);
    }
    {
        Block_Bytes b = good_film();
        b.header("XTRA", 0x7FFFFFFF).end();
        // Refused before the reader is asked to skip it (a gzip reader would
        // decompress all of it).
        add("huge block size", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).header("JOYP", 0x7FFFFFF0);
        b.bytes.resize(b.bytes.size() + 200, 0x11);
        add("huge joypad block", b, err_corrupt_file);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(200));
        b.group("NESS").block("TIME", Block_Bytes::time_data(900)).header("NTAB", 100);
        b.bytes.resize(b.bytes.size() + 100, 0);
        b.end().end();
        add("short nametable block", b, err_unexpected_eof);
    }
    {
        Block_Bytes b = good_film();
        b.group("XTRA").block("INFO", info_data(0, 5, 0)).group("NESS").end().end();
        b.block("UNKN", joypads(3)).end();
        add("unknown blocks and groups", b, nullptr);
    }
    {
        Block_Bytes b = good_film();
        b.block("INFO", info_data(0, 50000, 0)).end();
        add("a second INFO is ignored", b, nullptr);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).keyframe(900);
        b.block("JOYP", joypads(200)).end();
        add("keyframes before the joypads", b, nullptr);
    }
    {
        Block_Bytes b = good_film();
        b.keyframe(-5).keyframe(0x40000000).keyframe(5000).end();
        add("keyframes outside the range are skipped", b, nullptr);
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(0, 70000, 0)).block("JOYP", joypads(70000));
        b.keyframe(0).end();
        add("keyframes too far apart to seek", b, err_corrupt_file);
    }
    {
        // Each group an earlier keyframe of the same period than the last:
        // every one would be read in full.
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(0, 300, 0)).block("JOYP", joypads(300));
        for (int32_t f = 299; f >= 0; f--) b.keyframe(f, false);
        b.end();
        add("one slot taken over and over", b, err_corrupt_file);
    }
    {
        // Checked before anything is read into the film.
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(100, max_film_frames - 99, 100));
        b.header("JOYP", max_film_frames + 1).end();
        add("longer than any film", b, err_corrupt_file);
    }
    {
        Block_Bytes b = good_film();
        add("no end of the movie group", b, err_unexpected_eof);
    }
    return cases;
}

TEST(FilmLoad, HostileFiles) {
    for (const Hostile_Case& c : hostile_cases()) {
        SCOPED_TRACE(c.name);
        Nes_Film film;
        film.clear(1800);
        // A previous history must never survive a load, failed or not.
        record_film(film, 0, 500, pad1_only);
        emu_error_t err = load_bytes(film, c.bytes);
        if (c.error) {
            EXPECT_STREQ(err, c.error);
            EXPECT_TRUE(film.empty());
            EXPECT_EQ(film.block_count(), 0);
            EXPECT_EQ(film.period(), 1800) << "cleared with its own period";
        } else {
            EXPECT_EQ(err, nullptr);
            ASSERT_FALSE(film.empty());
            EXPECT_NE(film.find_snapshot(film.begin()), nullptr) << "playable";
            EXPECT_NE(film.end(), 500) << "the old history is gone";
        }
    }
}

TEST(FilmLoad, OddButHarmlessFilesLoadAsWritten) {
    auto load = [](const Block_Bytes& b, Nes_Film& film) {
        film.clear(1800);
        return load_bytes(film, b.bytes);
    };
    Nes_Film film;
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(200));
        b.block("JOYP", joypads(200, 0x22)).block("JOYP", joypads(200, 0x33)).keyframe(900);
        b.end();
        ASSERT_EQ(load(b, film), nullptr);
        EXPECT_EQ(film.joypad_at(1000).bits, 0x2211) << "the third stream ignored";
        EXPECT_TRUE(film.has_joypad2);
    }
    {
        // Keyframes before the joypad streams are kept.
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).keyframe(900);
        b.block("JOYP", joypads(200)).block("JOYP", joypads(200, 0x22)).end();
        ASSERT_EQ(load(b, film), nullptr);
        EXPECT_EQ(film.find_snapshot(1000)->frame, 900);
        EXPECT_EQ(film.find_snapshot(1000)->ram[7], uint8_t(900));
        EXPECT_EQ(film.joypad_at(1000).bits, 0x2211);
    }
    {
        Block_Bytes b = good_film();
        b.block("INFO", info_data(0, 50000, 0)).end();
        ASSERT_EQ(load(b, film), nullptr);
        EXPECT_EQ(film.begin(), 1000) << "the first INFO counts";
        EXPECT_EQ(film.end(), 1100);
    }
    {
        // Two keyframes of one period: the earlier frame is kept, whatever
        // the order in the file.
        for (bool earlier_first : {true, false}) {
            SCOPED_TRACE(earlier_first);
            Block_Bytes b;
            b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(200));
            if (earlier_first)
                b.keyframe(900).keyframe(950);
            else
                b.keyframe(950).keyframe(900);
            b.end();
            ASSERT_EQ(load(b, film), nullptr);
            EXPECT_EQ(film.find_snapshot(1099)->frame, 900);
            EXPECT_EQ(film.find_snapshot(1099)->ram[0], uint8_t(900));
        }
    }
    {
        // A second TIME in a keyframe group cannot move it out of its slot.
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(200));
        b.group("NESS").block("TIME", Block_Bytes::time_data(900));
        b.block("TIME", Block_Bytes::time_data(-77777)).end().end();
        ASSERT_EQ(load(b, film), nullptr);
        EXPECT_EQ(film.find_snapshot(1000)->frame, 900);
    }
}

TEST(FilmLoad, TruncatedAnywhere) {
    Nes_Film film;
    film.clear(1800);
    record_film(film, 0, 4000, [](int32_t f) { return pad1_only(f) | (f % 100 == 0) << 8; });
    const std::vector<uint8_t> bytes = save_bytes(film, 0, 4000, 0);
    Nes_Film back;
    back.clear(1800);
    ASSERT_EQ(load_bytes(back, bytes), nullptr);
    for (size_t n = 0; n < bytes.size(); n += (n < 64 || bytes.size() - n < 64) ? 1 : 97) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        emu_error_t err = load_bytes(back, cut);
        ASSERT_NE(err, nullptr) << n;
        ASSERT_TRUE(back.empty()) << n;
    }
}

// Damaged bytes anywhere: an error or a playable film, never a crash.
TEST(FilmLoad, CorruptedBytes) {
    Nes_Film film;
    film.clear(1800);
    record_film(film, 0, 3000, [](int32_t f) { return pad1_only(f) | (f % 100 == 0) << 8; });
    const std::vector<uint8_t> bytes = save_bytes(film, 1000, 3000, 0);
    uint32_t seed = 12345;
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    Nes_Film back;
    for (int round = 0; round < 1500; round++) {
        std::vector<uint8_t> damaged = bytes;
        const int hits = 1 + int(rnd() % 4);
        for (int i = 0; i < hits; i++) {
            // Mostly the headers and records near the front, where sizes live.
            size_t at =
                rnd() % (round % 2 ? damaged.size() : std::min<size_t>(damaged.size(), 200));
            damaged[at] = uint8_t(rnd());
        }
        back.clear(1800);
        if (load_bytes(back, damaged) == nullptr) {
            ASSERT_FALSE(back.empty()) << round;
            ASSERT_NE(back.find_snapshot(back.begin()), nullptr) << round;
            ASSERT_LE(back.end(), Nes_Film::max_frame) << round;
        } else {
            ASSERT_TRUE(back.empty()) << round;
        }
    }
}

TEST(FilmLoad, GzipFileRoundTrip) {
    Nes_Film film;
    film.clear(1800);
    record_film(film, 0, 5000, pad1_only);
    char dir[] = "/tmp/vantarex_film_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/quest.film";
    ASSERT_EQ(write_file_safely(path.c_str(), true,
                                [&](Data_Writer& out) { return film.save(out, 0, 5000, 0); }),
              nullptr);
    uint8_t magic[2] = {};
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        EXPECT_EQ(std::fread(magic, 1, 2, f), 2u);
        std::fclose(f);
    }
    EXPECT_EQ(magic[0], 0x1F) << "films are gzip files";
    EXPECT_EQ(magic[1], 0x8B);

    Gzip_File_Reader_u in;
    ASSERT_EQ(in.open(path), nullptr);
    Nes_Film back;
    back.clear(1800);
    ASSERT_EQ(back.load(in), nullptr);
    EXPECT_EQ(back.end(), 5000);
    for (int32_t f = 0; f < 5000; f += 37) ASSERT_EQ(back.joypad_at(f), film.joypad_at(f));
    in.close();
    // A save that fails keeps the old file.
    Nes_Film empty;
    EXPECT_STREQ(write_file_safely(path.c_str(), true,
                                   [&](Data_Writer& out) { return empty.save(out, 0, 0, 0); }),
                 err_nothing_to_save);
    ASSERT_EQ(in.open(path), nullptr);
    EXPECT_EQ(back.load(in), nullptr);
    in.close();

    // Cut inside the first joypad stream.
    Mem_File_Writer whole;
    ASSERT_EQ(film.save(whole, 0, 5000, 0), nullptr);
    ASSERT_EQ(write_file_safely(path.c_str(), true,
                                [&](Data_Writer& out) { return out.write(whole.data(), 1000); }),
              nullptr);
    ASSERT_EQ(in.open(path), nullptr);
    EXPECT_STREQ(back.load(in), err_unexpected_eof);
    EXPECT_TRUE(back.empty());
    in.close();
    std::remove(path.c_str());
    rmdir(dir);
}

// Per-frame checksums of a live run, and of a replay of its film.
struct Frame_Sums {
    uint32_t picture;
    uint32_t sound;
    bool operator==(const Frame_Sums&) const = default;
};

void record_sums(Recorder_Rig& rig, int32_t frames, std::vector<Frame_Sums>* sums) {
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < frames; i++) {
        ASSERT_EQ(rig.record(&samples), nullptr);
        sums->push_back({picture_crc(*rig.rec.frame()),
                         sound_crc(crc_start, samples.data(), long(samples.size()))});
    }
}

// A film saved, read back into another recorder and replayed gives the same
// picture and sound on every frame.
void check_film_replay(const std::vector<uint8_t>& cart_image, const std::string& path,
                       int32_t frames) {
    Recorder_Rig live;
    ASSERT_EQ(path.empty() ? live.open(cart_image) : live.open_file(path), nullptr);
    std::vector<Frame_Sums> seen;
    record_sums(live, frames, &seen);
    Mem_File_Writer out;
    ASSERT_EQ(live.film.save(out, live.film.begin(), live.film.end(), live.film.period()), nullptr);

    Recorder_Rig replay;
    ASSERT_EQ(path.empty() ? replay.open(cart_image) : replay.open_file(path), nullptr);
    Mem_File_Reader in(out.data(), out.size());
    ASSERT_EQ(replay.film.load(in), nullptr);
    replay.rec.attach_film(&replay.film, replay.film.begin());
    std::vector<int16_t> samples;
    for (int32_t f = 0; f < frames; f++) {
        replay.rec.play_forward();
        ASSERT_EQ(replay.rec.tell(), f + 1);
        replay.fetch(&samples);
        Frame_Sums got{picture_crc(*replay.rec.frame()),
                       sound_crc(crc_start, samples.data(), long(samples.size()))};
        ASSERT_EQ(got.picture, seen[size_t(f)].picture) << "picture of frame " << f;
        ASSERT_EQ(got.sound, seen[size_t(f)].sound) << "sound of frame " << f;
    }
    EXPECT_EQ(std::memcmp(replay.rec.machine().work_ram, live.rec.machine().work_ram, 0x800), 0);
}

TEST(FilmReplay, SameFramesAsTheLiveRun) {
    check_film_replay(rig_cartridge_image(rig_all_voices), "", 4000);
}

TEST(FilmReplay, DemoCartridgesWithChangingInput) {
    const char* demos[] = {"other/Duelito.nes", "other/BladeBuster.nes"};
    int ran = 0;
    for (const char* demo : demos) {
        SCOPED_TRACE(demo);
        const std::string path = testrom_path(demo);
        if (path.empty()) continue;
        ran++;
        check_film_replay({}, path, 2400);
    }
    if (!ran) GTEST_SKIP() << "test cartridges not present";
}

// A snapshot file saved at frame K and continued with the same input gives
// the frames the live run went on to show.
TEST(FilmReplay, SnapshotContinuesLikeTheLiveRun) {
    Recorder_Rig live;
    ASSERT_EQ(live.open(rig_cartridge_image(rig_all_voices)), nullptr);
    const int32_t k = 2500, more = 600;
    std::vector<Frame_Sums> seen;
    record_sums(live, k, &seen);
    const int32_t end = live.film.end();
    const int32_t first = end - 17999 >= live.film.begin() ? end - 17999 : live.film.begin();
    Mem_File_Writer out;
    ASSERT_EQ(live.film.save(out, first, end, 3600), nullptr);
    record_sums(live, more, &seen);

    Recorder_Rig later;
    ASSERT_EQ(later.open(rig_cartridge_image(rig_all_voices)), nullptr);
    for (int i = 0; i < 100; i++) ASSERT_EQ(later.record(), nullptr); // some other history
    Mem_File_Reader in(out.data(), out.size());
    ASSERT_EQ(later.film.load(in), nullptr);
    later.rec.attach_film(&later.film, later.film.end());
    ASSERT_EQ(later.rec.tell(), k);
    ASSERT_EQ(later.rec.frame_count(), k);
    std::vector<Frame_Sums> continued;
    record_sums(later, more, &continued);
    for (int32_t i = 0; i < more; i++)
        ASSERT_EQ(continued[size_t(i)].picture, seen[size_t(k + i)].picture) << k + i;
    EXPECT_EQ(std::memcmp(later.rec.machine().work_ram, live.rec.machine().work_ram, 0x800), 0);
    EXPECT_EQ(later.film.begin(), 0) << "the history before the saved moment came along";
    EXPECT_EQ(later.film.end(), k + more);
}

} // namespace

namespace {

std::optional<uint32_t> peek_crc(const std::vector<uint8_t>& bytes, emu_error_t* err = nullptr) {
    Mem_File_Reader in(bytes.data(), int32_t(bytes.size()));
    std::optional<uint32_t> crc = 0xDEAD;
    emu_error_t e = read_film_cartridge_crc(in, &crc);
    if (err) *err = e;
    return crc;
}

std::vector<uint8_t> crc_data(uint32_t crc, size_t size = 4) {
    std::vector<uint8_t> b(std::max<size_t>(size, 4), 0x77);
    set_le32(b.data(), crc);
    b.resize(size);
    return b;
}

} // namespace

// The film carries its cartridge's CRC in a "CART" block after INFO; a film
// without one writes exactly what was written before the block existed.
TEST(FilmCartridgeCrc, SavedLoadedAndReadAhead) {
    for (bool with_crc : {true, false}) {
        SCOPED_TRACE(with_crc ? "with a CRC" : "without");
        Nes_Film film;
        film.clear(1800);
        record_film(film, 0, 4000, pad1_only);
        if (with_crc) film.cartridge_crc = 0x12345678;
        std::vector<uint8_t> bytes = save_bytes(film, 0, 4000, 0);
        std::vector<Item> items = top_level(bytes);
        ASSERT_GE(items.size(), 3u);
        EXPECT_EQ(items[0].tag, "INFO");
        EXPECT_EQ(items[1].tag, with_crc ? "CART" : "JOYP");
        if (with_crc) {
            EXPECT_EQ(items[1].size, 4);
        }

        Nes_Film back;
        back.clear(1800);
        back.cartridge_crc = 0xAAAAAAAA;
        ASSERT_EQ(load_bytes(back, bytes), nullptr);
        EXPECT_EQ(back.cartridge_crc, film.cartridge_crc);
        emu_error_t err;
        EXPECT_EQ(peek_crc(bytes, &err), film.cartridge_crc);
        EXPECT_EQ(err, nullptr);
        // Keyframes and the second pass do not depend on the block.
        EXPECT_EQ(keyframes_of(items), (std::vector<int32_t>{0, 1800, 3600}));
        EXPECT_EQ(save_bytes(back, 0, 4000, 0), bytes);

        // A load that fails leaves the film's CRC as the owner set it.
        back.cartridge_crc = 0xAAAAAAAA;
        EXPECT_NE(load_bytes(back, std::vector<uint8_t>(bytes.begin(), bytes.end() - 8)), nullptr);
        EXPECT_EQ(back.cartridge_crc, 0xAAAAAAAA);
    }
}

// Reading ahead and loading agree on which CRC a file carries.
TEST(FilmCartridgeCrc, HandBuiltFiles) {
    struct Case {
        const char* name;
        Block_Bytes file;
        std::optional<uint32_t> crc;
    };
    std::vector<Case> cases;
    {
        Block_Bytes b = good_film();
        b.block("CART", crc_data(0x11223344)).end();
        cases.push_back({"after the keyframes, too late to count", b, std::nullopt});
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("XTRA", joypads(10));
        b.block("CART", crc_data(0x55667788)).block("JOYP", joypads(200)).keyframe(900).end();
        cases.push_back({"after an unknown block", b, 0x55667788});
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100));
        b.block("CART", crc_data(1)).block("CART", crc_data(2));
        b.block("JOYP", joypads(200)).keyframe(900).end();
        cases.push_back({"the first of two", b, 1});
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("CART", crc_data(5, 3));
        b.block("JOYP", joypads(200)).keyframe(900).end();
        cases.push_back({"too short to hold one", b, std::nullopt});
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("CART", crc_data(6, 12));
        b.block("JOYP", joypads(200)).keyframe(900).end();
        cases.push_back({"a longer block from a newer writer", b, 6});
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).block("JOYP", joypads(200));
        b.group("NESS").block("TIME", Block_Bytes::time_data(900)).block("CART", crc_data(7));
        b.end().end();
        cases.push_back({"inside a keyframe group", b, std::nullopt});
    }
    {
        Block_Bytes b;
        b.group("NMOV").block("INFO", info_data(1000, 100, 100)).group("CART").end();
        b.block("JOYP", joypads(200)).keyframe(900).end();
        cases.push_back({"a group of that name", b, std::nullopt});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu_error_t err;
        EXPECT_EQ(peek_crc(c.file.bytes, &err), c.crc);
        EXPECT_EQ(err, nullptr);
        Nes_Film film;
        film.clear(1800);
        ASSERT_EQ(load_bytes(film, c.file.bytes), nullptr);
        EXPECT_EQ(film.cartridge_crc, c.crc);
    }
    emu_error_t err;
    Block_Bytes snapshot_only;
    snapshot_only.group("NESS").block("CART", crc_data(1)).end();
    peek_crc(snapshot_only.bytes, &err);
    EXPECT_STREQ(err, err_not_a_movie);
}
