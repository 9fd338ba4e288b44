// Lines a history keeps: films that share their blocks, take-overs kept as
// lines, undo and redo to the exact frame, the five-minute trim, and the
// branch group of film files, read back by readers that know it and passed
// over by those that do not.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "io/block_file.h"
#include "io/data_reader.h"
#include "record/film_branches.h"
#include "record/film_file.h"
#include "tests/support/recorder_rig.h"

namespace {

// Another player's input: differs from rig_joypads on every frame.
joypads_t other_joypads(int32_t frame) {
    return joypads_t(uint16_t((rig_joypads(frame).bits ^ 0x15) & 0x7F));
}

class Branches_Fixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(rig.open(rig_cartridge_image()), nullptr); }

    // Plays live up to `end` with `pad`, keeping each frame's picture CRC
    // under its line.
    void play_to(int32_t end, joypads_t (*pad)(int32_t), int line) {
        auto& crcs = seen[line];
        while (rig.rec.tell() < end) {
            const int32_t f = rig.rec.tell();
            ASSERT_EQ(rig.rec.advance_frame(pad(f)), nullptr);
            rig.fetch(nullptr);
            if (size_t(f) >= crcs.size()) crcs.resize(size_t(f) + 1);
            crcs[size_t(f)] = picture_crc(*rig.rec.frame());
        }
    }

    // Takes over at `at` as the session does: the future is kept, then cut.
    void take_over_at(int32_t at) {
        rig.rec.seek(at);
        ASSERT_EQ(rig.rec.tell(), at);
        ASSERT_EQ(branches.take_over(rig.film, at), nullptr);
        rig.film.trim(rig.film.begin(), at);
    }

    // The picture replaying frame f of the film shows.
    uint32_t replayed(int32_t f) {
        rig.rec.seek(f);
        rig.rec.play_forward();
        return rig.rec.frame() ? picture_crc(*rig.rec.frame()) : 0;
    }

    ::testing::AssertionResult replays_as_seen(int line, int32_t first, int32_t end, int step) {
        for (int32_t f = first; f < end; f += step) {
            const uint32_t got = replayed(f);
            if (got != seen[line][size_t(f)])
                return ::testing::AssertionFailure() << "line " << line << " frame " << f;
        }
        return ::testing::AssertionSuccess();
    }

    Recorder_Rig rig;
    Film_Branches branches;
    std::vector<uint32_t> seen[6];
};

TEST_F(Branches_Fixture, SharedCopyKeepsItsFramesWhileTheOriginalGoesOn) {
    play_to(20000, rig_joypads, 0);
    std::vector<uint16_t> recorded;
    for (int32_t f = 0; f < 20000; f++) recorded.push_back(rig.film.joypad_at(f).bits);
    Nes_Film copy;
    ASSERT_EQ(rig.film.share_into(copy), nullptr);
    const size_t alone = rig.film.memory_used();

    // The original is cut and recorded anew past the first block.
    rig.rec.seek(15000);
    rig.film.trim(rig.film.begin(), 15000);
    play_to(22000, other_joypads, 1);
    for (int32_t f = 0; f < 20000; f++) ASSERT_EQ(copy.joypad_at(f).bits, recorded[size_t(f)]) << f;
    EXPECT_EQ(copy.end(), 20000);
    EXPECT_NE(rig.film.joypad_at(15001).bits, recorded[15001]);
    EXPECT_EQ(rig.film.joypad_at(14999).bits, recorded[14999]);
    // The first block is still held once for both.
    copy.release_work_block();
    EXPECT_LT(copy.memory_used() + rig.film.memory_used(), 2 * alone);

    // The copy outlives the original's blocks.
    rig.film.clear();
    const Nes_Snapshot* k = copy.find_snapshot(19000);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->frame, 18000);
}

TEST_F(Branches_Fixture, UndoAndRedoReturnToTheExactFrameLeft) {
    play_to(3000, rig_joypads, 0);
    take_over_at(1500);
    play_to(2600, other_joypads, 1);
    EXPECT_TRUE(branches.can_undo());
    EXPECT_FALSE(branches.can_redo());

    int32_t go = -1;
    ASSERT_EQ(branches.undo(rig.film, rig.rec.tell(), &go), nullptr);
    EXPECT_EQ(go, 1500);
    EXPECT_EQ(rig.film.end(), 3000);
    rig.rec.attach_film(&rig.film, go);
    rig.rec.play_forward();
    EXPECT_EQ(picture_crc(*rig.rec.frame()), seen[0][1500]);
    EXPECT_TRUE(replays_as_seen(0, 1400, 3000, 97));

    ASSERT_TRUE(branches.can_redo());
    ASSERT_EQ(branches.redo(rig.film, rig.rec.tell(), &go), nullptr);
    EXPECT_EQ(go, 2600);
    EXPECT_EQ(rig.film.end(), 2600);
    rig.rec.attach_film(&rig.film, go);
    EXPECT_TRUE(replays_as_seen(1, 1500, 2600, 89));
    // Frames before the take-over are the ones both lines share.
    EXPECT_TRUE(replays_as_seen(0, 1000, 1500, 83));
}

TEST_F(Branches_Fixture, RecentKeyframesBeforeTheForkOutliveASwitch) {
    play_to(3000, rig_joypads, 0);
    take_over_at(1500);
    play_to(2000, other_joypads, 1);
    ASSERT_NE(rig.rec.recent_keyframe(1740), nullptr); // the new branch's
    int32_t go = -1;
    ASSERT_EQ(branches.undo(rig.film, rig.rec.tell(), &go), nullptr);
    const int32_t same_until = branches.divergence(1, rig.film);
    EXPECT_EQ(same_until, 1500);
    rig.rec.film_changed(same_until, go);
    EXPECT_NE(rig.rec.recent_keyframe(1440), nullptr);
    // The fork's own state can differ too (codes switched there).
    EXPECT_EQ(rig.rec.recent_keyframe(1500), nullptr);
    EXPECT_EQ(rig.rec.recent_keyframe(1560), nullptr);
    EXPECT_EQ(rig.rec.recent_keyframe(1740), nullptr);
    EXPECT_EQ(rig.rec.tell(), 1500);
    EXPECT_TRUE(replays_as_seen(0, 1400, 3000, 37));
}

TEST_F(Branches_Fixture, LinesFormATreeAndEachKeepsItsFrames) {
    play_to(4000, rig_joypads, 0);
    take_over_at(3000); // line 1 leaves line 0 at 3000
    play_to(5000, other_joypads, 1);
    take_over_at(2000); // before line 1's fork: line 2 leaves line 0
    play_to(2500, rig_joypads, 2);
    // At the end there is no future to keep.
    ASSERT_EQ(branches.take_over(rig.film, rig.film.end()), nullptr);
    ASSERT_EQ(branches.lines().size(), 3u);
    EXPECT_EQ(branches.line(2)->parent, 0);
    EXPECT_EQ(branches.line(1)->parent, 0);

    struct Case {
        int32_t line, divergence;
    };
    const Case cases[] = {{0, 2000}, {1, 2000}, {2, rig.film.begin()}};
    for (const Case& c : cases)
        EXPECT_EQ(branches.divergence(c.line, rig.film), c.divergence) << c.line;

    int32_t go = -1;
    ASSERT_EQ(branches.switch_to(rig.film, 1, rig.rec.tell(), &go), nullptr);
    EXPECT_EQ(go, 2000);
    rig.rec.attach_film(&rig.film, go);
    EXPECT_EQ(rig.film.end(), 5000);
    EXPECT_TRUE(replays_as_seen(1, 3000, 5000, 101));
    EXPECT_TRUE(replays_as_seen(0, 1900, 3000, 103));
    // Seen from line 1, line 0 leaves at 3000 and line 2 at 2000.
    EXPECT_EQ(branches.divergence(0, rig.film), 3000);
    EXPECT_EQ(branches.divergence(2, rig.film), 2000);
    ASSERT_EQ(branches.switch_to(rig.film, 1, 2345, &go), nullptr);
    EXPECT_EQ(go, 2345);
    EXPECT_EQ(branches.switch_to(rig.film, 9, 0, &go), err_no_such_line);

    // Undo goes back along the steps taken: to line 2, where it was left.
    ASSERT_EQ(branches.undo(rig.film, rig.rec.tell(), &go), nullptr);
    EXPECT_EQ(branches.current(), 2);
    EXPECT_EQ(go, 2500);
}

TEST_F(Branches_Fixture, TrimmingDropsLinesThatEndBeforeTheKeptFrames) {
    play_to(3000, rig_joypads, 0);
    take_over_at(1000);
    play_to(25000, other_joypads, 1);
    take_over_at(24000);
    play_to(24500, rig_joypads, 2);
    ASSERT_EQ(branches.kept_count(), 2);

    const int32_t first = rig.film.end() - 18000;
    rig.film.trim(first, rig.film.end());
    branches.trim(first);
    EXPECT_EQ(branches.kept_count(), 1);
    // Gone; its place in the tree stays while line 1 comes from it.
    EXPECT_EQ(branches.kept_film(0), nullptr);
    EXPECT_NE(branches.line(0), nullptr);
    const Nes_Film* kept = branches.kept_film(1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->begin(), first);
    // Undo passes over the line that went and lands on the one kept.
    int32_t go = -1;
    ASSERT_EQ(branches.undo(rig.film, rig.rec.tell(), &go), nullptr);
    EXPECT_EQ(branches.current(), 1);
    EXPECT_EQ(go, 24000);
    EXPECT_FALSE(branches.can_undo());
}

// Films with branches, written and read back in memory.
class Branch_File_Fixture : public Branches_Fixture {
protected:
    // Two lines kept aside beside the current one.
    void make_three_lines() {
        play_to(5000, rig_joypads, 0);
        take_over_at(2000);
        play_to(6000, other_joypads, 1);
        take_over_at(4000);
        play_to(7000, rig_joypads, 2);
    }

    // Reads a film file from memory into a film of the window's period.
    static emu_error_t load(const std::vector<uint8_t>& bytes, Nes_Film& film,
                            Film_Branches* branches) {
        film.clear(1800);
        Mem_File_Reader in(bytes.data(), long(bytes.size()));
        return film.load(in, branches);
    }

    std::vector<uint8_t> saved(bool with_branches) {
        Mem_File_Writer out;
        EXPECT_EQ(rig.film.save(out, rig.film.begin(), rig.film.end(), rig.film.period(),
                                with_branches ? &branches : nullptr),
                  nullptr);
        return out.bytes();
    }
};

TEST_F(Branch_File_Fixture, BranchesComeBackFrameForFrame) {
    make_three_lines();
    const std::vector<uint8_t> bytes = saved(true);

    Nes_Film film;
    Film_Branches read;
    ASSERT_EQ(load(bytes, film, &read), nullptr);
    EXPECT_EQ(film.end(), 7000);
    // The lines kept aside come back in their order, as lines leaving the
    // file's line where they left it: line 0 at 2000, line 1 at 4000.
    ASSERT_EQ(read.kept_count(), 2);
    struct Case {
        int seen_as;
        int32_t fork, end, left_at;
    };
    const Case cases[] = {{0, 2000, 5000, 2000}, {1, 4000, 6000, 4000}};
    std::vector<int32_t> ids;
    for (const Film_Branches::line_t& l : read.lines())
        if (l.id != read.current()) ids.push_back(l.id);
    ASSERT_EQ(ids.size(), 2u);

    // Played from the file, each line shows the frames it showed live.
    rig.rec.attach_film(&film, film.begin());
    for (size_t i = 0; i < 2; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.seen_as);
        EXPECT_EQ(read.divergence(ids[i], film), c.fork);
        EXPECT_EQ(read.line(ids[i])->left_at, c.left_at);
        int32_t go = -1;
        ASSERT_EQ(read.switch_to(film, ids[i], rig.rec.tell(), &go), nullptr);
        EXPECT_EQ(go, c.left_at);
        EXPECT_EQ(film.end(), c.end);
        rig.rec.attach_film(&film, go);
        EXPECT_TRUE(replays_as_seen(c.seen_as, c.fork - 300, c.end, 61));
        ASSERT_EQ(read.undo(film, rig.rec.tell(), &go), nullptr);
        rig.rec.attach_film(&film, go);
        EXPECT_TRUE(replays_as_seen(2, 4000, 7000, 211));
    }
}

// A tree three deep with the current line at its bottom, and a line that
// left the first one after the current line's way did:
//   0 [0, 6000) -> 1 at 1000 [.., 4000) -> 2 at 3000 [.., 5000) -> 3 at 4000 (current)
//   0 -> 4 at 4500 [.., 4800)
class Branch_Tree_Fixture : public Branch_File_Fixture {
protected:
    void make_tree() {
        play_to(6000, rig_joypads, 0);
        take_over_at(1000);
        play_to(4000, other_joypads, 1);
        take_over_at(3000);
        play_to(5000, rig_joypads, 2);
        take_over_at(4000);
        play_to(4500, other_joypads, 3);
        go_to_line(0);
        take_over_at(4500);
        play_to(4800, other_joypads, 4);
        go_to_line(3);
    }

    void go_to_line(int32_t id) {
        int32_t go = -1;
        ASSERT_EQ(branches.switch_to(rig.film, id, rig.rec.tell(), &go), nullptr);
        rig.rec.attach_film(&rig.film, go);
    }

    struct Saved_Line {
        int32_t id, anchor;
        size_t header_at;    // of the "LHDR" block's data
        int32_t first, span; // of its film, when it has one
    };
    // The lines of a saved group in file order, found by their "LHDR" blocks.
    static std::vector<Saved_Line> saved_lines(const std::vector<uint8_t>& bytes) {
        auto tag_at = [&](size_t i, const char* tag) {
            return i + 8 <= bytes.size() && std::equal(tag, tag + 4, bytes.begin() + long(i));
        };
        std::vector<Saved_Line> lines;
        for (size_t i = 0; i + 8 + 20 + 8 <= bytes.size(); i++) {
            if (!tag_at(i, "LHDR") || get_le32(&bytes[i + 4]) != 20) continue;
            const size_t h = i + 8;
            Saved_Line l{int32_t(get_le32(&bytes[h])), int32_t(get_le32(&bytes[h + 16])), h, -1,
                         -1};
            // "FILM", then the film's "NMOV" group and its "INFO" block.
            const size_t info = h + 20 + 8 + 8;
            if (tag_at(h + 20, "FILM") && tag_at(info, "INFO") && info + 16 <= bytes.size()) {
                l.first = int32_t(get_le32(&bytes[info + 8]));
                l.span = int32_t(get_le32(&bytes[info + 12]));
            }
            lines.push_back(l);
        }
        return lines;
    }

    struct Line_Shape {
        int32_t id, parent, fork, left_at, begin, end;
        bool operator==(const Line_Shape&) const = default;
    };
    static std::vector<Line_Shape> shape(const Film_Branches& b, const Nes_Film& current) {
        std::vector<Line_Shape> out;
        for (const Film_Branches::line_t& l : b.lines()) {
            const Nes_Film* f = l.id == b.current() ? &current : l.film.get();
            out.push_back({l.id, l.parent, l.fork, l.id == b.current() ? 0 : l.left_at,
                           f ? f->begin() : -1, f ? f->end() : -1});
        }
        return out;
    }
};

TEST_F(Branch_Tree_Fixture, EachLineSavesOnlyItsOwnFrames) {
    make_tree();
    const std::vector<Saved_Line> lines = saved_lines(saved(true));
    // Each after the line it rests on, from where the two part: the current
    // line's way up (2, 1, 0), each resting on the line below it, then 4 on 0.
    struct Case {
        int32_t id, anchor, first, end;
    };
    const Case cases[] = {
        {2, 3, 4000, 5000}, {1, 2, 3000, 4000}, {0, 1, 1000, 6000}, {4, 0, 4500, 4800}};
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(lines[i].id, c.id);
        EXPECT_EQ(lines[i].anchor, c.anchor);
        EXPECT_EQ(lines[i].first, c.first);
        EXPECT_EQ(lines[i].span, c.end - c.first);
    }
}

TEST_F(Branch_Tree_Fixture, TheTreeComesBackAsItWas) {
    make_tree();
    const std::vector<Line_Shape> before = shape(branches, rig.film);
    const std::vector<uint8_t> bytes = saved(true);

    Nes_Film film;
    Film_Branches read;
    ASSERT_EQ(load(bytes, film, &read), nullptr);
    EXPECT_EQ(read.current(), 3);
    EXPECT_EQ(shape(read, film), before);
    for (int32_t id : {0, 1, 2, 4})
        EXPECT_EQ(read.divergence(id, film), branches.divergence(id, rig.film)) << id;

    // Every line shows what it showed live, and the frames before its fork
    // are its parent's.
    rig.rec.attach_film(&film, film.begin());
    for (int32_t id : {2, 1, 0, 4}) {
        SCOPED_TRACE(id);
        const Film_Branches::line_t& l = *read.line(id);
        int32_t go = -1;
        ASSERT_EQ(read.switch_to(film, id, rig.rec.tell(), &go), nullptr);
        EXPECT_EQ(go, l.left_at);
        rig.rec.attach_film(&film, go);
        EXPECT_TRUE(replays_as_seen(id, l.fork, film.end(), 53));
        if (l.parent != Film_Branches::no_line) {
            EXPECT_TRUE(replays_as_seen(l.parent, l.fork - 200, l.fork, 47));
        }
    }
    // Taking over again makes a line with a number of its own, in the tree.
    int32_t go = -1;
    ASSERT_EQ(read.switch_to(film, 3, rig.rec.tell(), &go), nullptr);
    ASSERT_EQ(read.take_over(film, 4200), nullptr);
    EXPECT_EQ(read.current(), 5);
    EXPECT_EQ(read.line(5)->parent, 3);
}

// Lines whose frames or place in the tree a file spoils: the film loads, a
// line without its own frames or without those it rests on is passed over
// with the lines resting on it, and the tree that comes back has no cycle.
TEST_F(Branch_Tree_Fixture, SpoiledLinesArePassedOverWithThoseRestingOnThem) {
    make_tree();
    const std::vector<uint8_t> bytes = saved(true);
    const std::vector<Saved_Line> lines = saved_lines(bytes);
    ASSERT_EQ(lines.size(), 4u);
    auto header_of = [&](int32_t id) {
        for (const Saved_Line& l : lines)
            if (l.id == id) return l.header_at;
        return size_t(0);
    };
    enum { id_at = 0, parent_at = 4, anchor_at = 16, film_at = 20 };
    struct Case {
        const char* name;
        int32_t line;
        int field;      // where in its header, or its film
        uint32_t value; // put there (for the film, xor'd over 40 bytes)
        std::vector<int32_t> kept;
        std::vector<int32_t> in_tree;
    };
    const Case cases[] = {
        {"a spoiled film", 1, film_at, 0x5A, {2}, {0, 1, 2, 3}},
        {"an anchor that comes later", 2, anchor_at, 4, {}, {0, 1, 2, 3}},
        {"an anchor that is no line", 4, anchor_at, 77, {0, 1, 2}, {0, 1, 2, 3}},
        {"a parent that closes a cycle", 0, parent_at, 3, {0, 1, 2, 4}, {0, 1, 2, 3, 4}},
        {"a parent that is no line", 4, parent_at, 999, {0, 1, 2, 4}, {0, 1, 2, 3, 4}},
        {"a number taken twice", 4, id_at, 2, {0, 1, 2}, {0, 1, 2, 3}},
        {"a number out of range", 4, id_at, 0x80000000u, {0, 1, 2}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = bytes;
        const size_t h = header_of(c.line);
        ASSERT_NE(h, 0u);
        if (c.field == film_at) {
            for (size_t i = h + 20 + 8; i < h + 20 + 8 + 40; i++) file[i] ^= uint8_t(c.value);
        } else {
            set_le32(&file[h + size_t(c.field)], c.value);
        }
        Nes_Film film;
        Film_Branches read;
        ASSERT_EQ(load(file, film, &read), nullptr);
        EXPECT_EQ(film.end(), 4500);
        std::vector<int32_t> kept, in_tree;
        for (const Film_Branches::line_t& l : read.lines()) {
            in_tree.push_back(l.id);
            if (read.kept_film(l.id)) kept.push_back(l.id);
            size_t steps = 0;
            for (const Film_Branches::line_t* p = read.line(l.parent); p && steps < 10;
                 p = read.line(p->parent))
                steps++;
            EXPECT_LT(steps, read.lines().size()) << "line " << l.id;
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(in_tree, c.in_tree);
        // What is kept plays as it did live, and saves and reads again.
        rig.rec.attach_film(&film, film.begin());
        for (int32_t id : kept) {
            int32_t go = -1;
            ASSERT_EQ(read.switch_to(film, id, rig.rec.tell(), &go), nullptr);
            rig.rec.attach_film(&film, go);
            EXPECT_TRUE(replays_as_seen(id, read.line(id)->fork, film.end(), 211)) << id;
        }
        int32_t go = -1;
        ASSERT_EQ(read.switch_to(film, 3, rig.rec.tell(), &go), nullptr);
        Mem_File_Writer again;
        ASSERT_EQ(film.save(again, film.begin(), film.end(), film.period(), &read), nullptr);
        Nes_Film film2;
        Film_Branches read2;
        ASSERT_EQ(load(again.bytes(), film2, &read2), nullptr);
        auto kept_lines = [](const Film_Branches& b, const Nes_Film& current) {
            std::vector<Line_Shape> all = shape(b, current), with_frames;
            for (const Line_Shape& l : all)
                if (b.kept_film(l.id)) with_frames.push_back(l);
            return with_frames;
        };
        EXPECT_EQ(kept_lines(read2, film2), kept_lines(read, film));
    }
}

TEST_F(Branch_File_Fixture, ReadersThatDoNotKnowTheGroupGetTheCurrentLine) {
    make_three_lines();
    const std::vector<uint8_t> with = saved(true);
    const std::vector<uint8_t> without = saved(false);
    EXPECT_GT(with.size(), without.size());

    Nes_Film a, b;
    ASSERT_EQ(load(with, a, nullptr), nullptr);
    ASSERT_EQ(load(without, b, nullptr), nullptr);
    EXPECT_EQ(a.begin(), b.begin());
    EXPECT_EQ(a.end(), b.end());
    for (int32_t f = a.begin(); f < a.end(); f++)
        ASSERT_EQ(a.joypad_at(f).bits, b.joypad_at(f).bits) << f;
}

TEST_F(Branch_File_Fixture, DamagedLinesArePassedOverAndTheFilmStillLoads) {
    make_three_lines();
    std::vector<uint8_t> bytes = saved(true);
    // Spoil the second line's film block: the bytes after its second "NMOV".
    size_t found = 0, at = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); i++) {
        if (bytes[i] == 'N' && bytes[i + 1] == 'M' && bytes[i + 2] == 'O' && bytes[i + 3] == 'V')
            if (++found == 3) at = i;
    }
    ASSERT_NE(at, 0u);
    for (size_t i = at; i < at + 40; i++) bytes[i] ^= 0x5A;

    Nes_Film film;
    Film_Branches read;
    ASSERT_EQ(load(bytes, film, &read), nullptr);
    EXPECT_EQ(film.end(), 7000);
    EXPECT_EQ(read.kept_count(), 1);
}

// What a branch group may have read is bounded by what a writer could have
// put there: lines tried, read or not, and the bytes of their films. Damaged
// lines (their films' bytes zeros) go ahead of the two sound ones.
TEST_F(Branch_File_Fixture, DamagedLinesCountAgainstWhatTheGroupMayHold) {
    make_three_lines();
    const std::vector<uint8_t> bytes = saved(true);
    auto tag_at = [&](size_t i, const char* tag) {
        return i + 8 <= bytes.size() && std::equal(tag, tag + 4, bytes.begin() + long(i)) &&
               get_le32(&bytes[i + 4]) == 0xFFFFFFFFu;
    };
    size_t first = 0;
    while (first < bytes.size() && !tag_at(first, "LINE")) first++;
    ASSERT_LT(first, bytes.size());
    // A line group: its header, "LHDR" (20 bytes), "FILM", the group's end.
    const size_t film_at = first + 8 + 8 + 20;
    ASSERT_TRUE(
        std::equal(bytes.begin() + long(film_at), bytes.begin() + long(film_at) + 4, "FILM"));
    const std::vector<uint8_t> line_head(bytes.begin() + long(first),
                                         bytes.begin() + long(film_at));

    struct Case {
        const char* name;
        int damaged;
        int32_t film_size; // of each damaged line
        int kept;
    };
    const Case cases[] = {
        {"a few damaged lines", 3, 64, 2},
        {"as many damaged lines as may be tried", Film_Branches::max_read_lines, 64, 0},
        {"a damaged line as large as the group may be", 1, int32_t(Film_Branches::max_group_bytes),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file(bytes.begin(), bytes.begin() + long(first));
        for (int i = 0; i < c.damaged; i++) {
            // Numbered apart from the sound lines, which others rest on.
            const size_t id_at = file.size() + 16;
            file.insert(file.end(), line_head.begin(), line_head.end());
            set_le32(&file[id_at], uint32_t(1000 + i));
            const uint8_t header[8] = {'F',
                                       'I',
                                       'L',
                                       'M',
                                       uint8_t(c.film_size),
                                       uint8_t(c.film_size >> 8),
                                       uint8_t(c.film_size >> 16),
                                       uint8_t(c.film_size >> 24)};
            file.insert(file.end(), header, header + 8);
            file.resize(file.size() + size_t(c.film_size), 0);
            const uint8_t end[8] = {'g', 'e', 'n', 'd', 0, 0, 0, 0};
            file.insert(file.end(), end, end + 8);
        }
        file.insert(file.end(), bytes.begin() + long(first), bytes.end());
        Nes_Film film;
        Film_Branches read;
        ASSERT_EQ(load(file, film, &read), nullptr);
        EXPECT_EQ(film.end(), 7000);
        EXPECT_EQ(read.kept_count(), c.kept);
    }
}

} // namespace
