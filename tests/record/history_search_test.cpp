// The search through the history: its conditions on memory, and its answers
// against a frame-by-frame replay through the recorder, for memory and for
// pictures, with codes switched during play, a history whose first frame is
// no keyframe, and a recorder that goes on recording while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "record/history_search.h"
#include "tests/support/cheat_support.h"
#include "tests/support/recorder_rig.h"

namespace {

using T = memory_term_t;

memory_term_t term(uint16_t address, T::compare_t compare, int32_t value = 0,
                   bool or_before = false, bool word = false) {
    return {address, word, compare, value, or_before};
}

// What a frame-by-frame replay from the history's start finds.
std::vector<int32_t> replayed_matches(Recorder_Rig& rig, const history_query_t& q) {
    std::vector<int32_t> found;
    Nes_Recorder& r = rig.rec;
    r.seek(rig.film.begin());
    std::vector<int32_t> before, now;
    q.condition.read(r.machine(), &before);
    while (r.tell() < rig.film.end()) {
        const int32_t f = r.tell();
        r.play_forward();
        rig.fetch(nullptr);
        bool match;
        if (q.kind == history_query_t::picture) {
            match = pixels_differing(q.target, *r.frame()) <=
                    search_picture_t::pixels * q.tolerance_percent / 100;
        } else {
            q.condition.read(r.machine(), &now);
            match = q.condition.holds(now, before);
            before.swap(now);
        }
        if (match) found.push_back(f);
    }
    return found;
}

std::vector<int32_t> searched(const Nes_Recorder& r, const Nes_Cartridge& cart,
                              const history_query_t& q, int threads) {
    History_Search s;
    EXPECT_EQ(s.start(r, cart, q, threads), nullptr);
    EXPECT_EQ(s.finish(), nullptr);
    EXPECT_TRUE(s.poll());
    return s.matches();
}

history_query_t memory_query(std::vector<memory_term_t> terms) {
    history_query_t q;
    q.condition = Memory_Condition(std::move(terms));
    return q;
}

} // namespace

TEST(MemoryCondition, TermsAndTheirJoins) {
    Loaded_Console console;
    ASSERT_EQ(console.load(build_ines(cart_layout())), nullptr);
    Nes_Machine& m = console.machine();
    m.work_ram[0x10] = 5;
    m.work_ram[0x11] = 0x12;
    m.work_ram[0x12] = 0x34;
    *m.ram_byte(0x6000) = 0x77;
    struct Case {
        const char* name;
        std::vector<memory_term_t> terms;
        std::vector<int32_t> before; // the frame before, one value a term
        bool holds;
    } cases[] = {
        {"equal", {term(0x10, T::equal, 5)}, {0}, true},
        {"through a mirror", {term(0x1810, T::equal, 5)}, {0}, true},
        {"cartridge RAM", {term(0x6000, T::equal, 0x77)}, {0}, true},
        {"not equal", {term(0x10, T::not_equal, 5)}, {0}, false},
        {"greater", {term(0x10, T::greater, 4)}, {0}, true},
        {"less", {term(0x10, T::less, 5)}, {0}, false},
        {"at least", {term(0x10, T::greater_or_equal, 5)}, {0}, true},
        {"at most", {term(0x10, T::less_or_equal, 4)}, {0}, false},
        {"changed", {term(0x10, T::changed)}, {4}, true},
        {"unchanged", {term(0x10, T::unchanged)}, {5}, true},
        {"increased", {term(0x10, T::increased)}, {6}, false},
        {"decreased", {term(0x10, T::decreased)}, {6}, true},
        {"a word, low byte first", {term(0x11, T::equal, 0x3412, false, true)}, {0}, true},
        {"and", {term(0x10, T::equal, 5), term(0x11, T::equal, 0)}, {0, 0}, false},
        {"or", {term(0x10, T::equal, 5), term(0x11, T::equal, 0, true)}, {0, 0}, true},
        // a or b and c: (a) or (b and c).
        {"and binds tighter",
         {term(0x10, T::equal, 0), term(0x11, T::equal, 0x12, true), term(0x12, T::equal, 0x34)},
         {0, 0, 0},
         true},
        {"and binds tighter, failing",
         {term(0x10, T::equal, 0), term(0x11, T::equal, 0x12, true), term(0x12, T::equal, 0)},
         {0, 0, 0},
         false},
        {"an 'or' on the first term is an and", {term(0x10, T::equal, 5, true)}, {0}, true},
        {"none", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memory_Condition condition(c.terms);
        std::vector<int32_t> now;
        condition.read(m, &now);
        EXPECT_EQ(condition.holds(now, c.before), c.holds);
    }
}

class History_Search_Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(rig.open(rig_cartridge_image()), nullptr); }
    void record(int32_t frames, const std::vector<std::pair<int32_t, cheat_set_t>>& switches = {}) {
        for (int32_t i = 0; i < frames; i++) {
            for (const auto& [at, codes] : switches)
                if (at == rig.rec.tell()) {
                    ASSERT_EQ(rig.rec.set_cheats(codes), nullptr);
                }
            ASSERT_EQ(rig.record(), nullptr);
        }
    }
    Recorder_Rig rig;
};

TEST_F(History_Search_Test, FindsWhatAFrameByFrameReplayFinds) {
    // Codes switched between keyframes (every 1800 frames): the workers must
    // meet each where the player did. $10 holds joypad 1 as the NMI read it,
    // $11 counts NMIs, $12 counts the main loop.
    record(9000, {{2500, cheat_set({raw_code(0x0011, 0x40)})},
                  {4000, {}},
                  {6500, cheat_set({raw_code(0x0012, 0)})}});
    // Five minutes kept: the history starts between two keyframes.
    rig.film.trim(2000, rig.film.end());
    ASSERT_EQ(rig.film.begin(), 2000);
    struct Case {
        const char* name;
        std::vector<memory_term_t> terms;
    } cases[] = {
        {"a byte changed", {term(0x10, T::changed)}},
        {"equal to a value", {term(0x11, T::equal, 0x41)}},
        {"or", {term(0x10, T::increased), term(0x11, T::equal, 3, true)}},
        {"and", {term(0x10, T::greater, 0x20), term(0x12, T::decreased)}},
        {"a word", {term(0x11, T::less, 0x0800, false, true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const history_query_t q = memory_query(c.terms);
        const std::vector<int32_t> expected = replayed_matches(rig, q);
        EXPECT_GT(expected.size(), 20u);
        EXPECT_LT(expected.size(), 6900u);
        EXPECT_GE(expected.front(), 2000) << "only frames of the history count";
        for (int threads : {1, 3, 0}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(searched(rig.rec, rig.cart, q, threads), expected);
        }
    }
}

TEST_F(History_Search_Test, FindsThePictureItWasGiven) {
    record(6000, {{3000, cheat_set({raw_code(0x0011, 0x10)})}});
    rig.rec.seek(4321);
    rig.rec.play_forward();
    history_query_t q;
    q.kind = history_query_t::picture;
    q.target = picture_of(*rig.rec.frame());
    for (int tolerance : {0, 2}) {
        SCOPED_TRACE(tolerance);
        q.tolerance_percent = tolerance;
        const std::vector<int32_t> found = searched(rig.rec, rig.cart, q, 0);
        EXPECT_NE(std::find(found.begin(), found.end(), 4321), found.end());
        EXPECT_LT(found.size(), 1000u) << "a picture, not every frame";
        EXPECT_EQ(found, replayed_matches(rig, q));
    }
    q.tolerance_percent = 100;
    EXPECT_EQ(searched(rig.rec, rig.cart, q, 0).size(), 6000u);
}

// The search copies the history first: the recorder may record on, and its
// film comes out as it would have without the search.
TEST_F(History_Search_Test, TheRecordingGoesOnUntouched) {
    record(5000);
    Recorder_Rig twin;
    ASSERT_EQ(twin.open(rig_cartridge_image()), nullptr);
    for (int i = 0; i < 5000; i++) ASSERT_EQ(twin.record(), nullptr);

    const history_query_t q = memory_query({term(0x10, T::changed)});
    const std::vector<int32_t> alone = searched(rig.rec, rig.cart, q, 0);
    History_Search s;
    ASSERT_EQ(s.start(rig.rec, rig.cart, q, 0), nullptr);
    for (int i = 0; i < 3000; i++) {
        ASSERT_EQ(rig.record(), nullptr);
        ASSERT_EQ(twin.record(), nullptr);
    }
    ASSERT_EQ(s.finish(), nullptr);
    EXPECT_EQ(s.matches(), alone) << "the history as it was when the search began";
    EXPECT_EQ(s.end_frame(), 5000);

    Mem_File_Writer a, b;
    ASSERT_EQ(rig.film.save(a, 0, rig.film.end(), 0), nullptr);
    ASSERT_EQ(twin.film.save(b, 0, twin.film.end(), 0), nullptr);
    EXPECT_EQ(a.bytes(), b.bytes());
}

TEST_F(History_Search_Test, StartsStopsAndSteps) {
    History_Search s;
    const history_query_t q = memory_query({term(0x11, T::equal, 7)});
    EXPECT_STREQ(s.start(rig.rec, rig.cart, q, 0), err_nothing_to_search) << "no history yet";
    record(4000);
    history_query_t no_picture;
    no_picture.kind = history_query_t::picture;
    EXPECT_STREQ(s.start(rig.rec, rig.cart, no_picture, 0), err_no_search_picture);

    // Cancelled halfway, and started again.
    ASSERT_EQ(s.start(rig.rec, rig.cart, q, 2), nullptr);
    EXPECT_EQ(s.threads_used(), 2);
    s.cancel();
    EXPECT_TRUE(s.matches().empty());
    ASSERT_EQ(s.start(rig.rec, rig.cart, q, 0), nullptr);
    while (!s.poll()) {
    }
    EXPECT_EQ(s.percent_done(), 100);
    const std::vector<int32_t>& m = s.matches();
    ASSERT_GE(m.size(), 3u);
    EXPECT_EQ(s.match_after(-1), m[0]);
    EXPECT_EQ(s.match_after(m[0]), m[1]);
    EXPECT_EQ(s.match_before(m[1]), m[0]);
    EXPECT_EQ(s.match_before(m[0]), Nes_Film::empty_slot);
    EXPECT_EQ(s.match_after(m.back()), Nes_Film::empty_slot);
}
