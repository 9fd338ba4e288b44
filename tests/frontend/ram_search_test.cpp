// The RAM search: each comparison narrowing a set of bytes whose values the
// test sets, and the classic hunt for a game's lives on our probe cartridge
// (carts/cheat_probe.s), through the desktop program, ending in a code that
// holds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/nes_emu.h"
#include "frontend/desktop.h"
#include "frontend/ram_search.h"
#include "tests/support/cart_builder.h"
#include "tests/support/cheat_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/frontend_fakes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<uint16_t> addresses(const Ram_Search& s) {
    std::vector<uint16_t> out;
    for (const Ram_Search::candidate_t& c : s.candidates()) out.push_back(c.address);
    return out;
}

} // namespace

TEST(RamSearch, EachComparisonNarrows) {
    Loaded_Console console;
    ASSERT_EQ(console.load(build_ines(cart_layout())), nullptr);
    Nes_Machine& m = console.machine();
    // Five bytes of work RAM and one of cartridge RAM, each step setting
    // their values; everything else stays 0.
    const uint16_t at[] = {0x0010, 0x0011, 0x0012, 0x0013, 0x07FF, 0x6123};
    auto set = [&](std::vector<int> values) {
        for (uint16_t a = 0; a < 0x800; a++) *m.ram_byte(a) = 0;
        for (uint16_t a = 0x6000; a < 0x8000; a++) *m.ram_byte(a) = 0;
        for (size_t i = 0; i < values.size(); i++) *m.ram_byte(at[i]) = uint8_t(values[i]);
    };
    using S = Ram_Search;
    Ram_Search s;
    set({5, 5, 5, 5, 5, 5});
    s.start(m);
    ASSERT_EQ(s.candidates().size(), size_t(0x800 + 0x2000)) << "work RAM and cartridge RAM";
    set({5, 6, 4, 5, 9, 5});
    s.narrow(m, {S::not_equal, true, 0}); // changed
    EXPECT_EQ(addresses(s), (std::vector<uint16_t>{0x0011, 0x0012, 0x07FF}));
    EXPECT_EQ(s.candidates()[0].previous, 6) << "each step's values are the next step's previous";

    struct Case {
        const char* name;
        std::vector<int> values;
        S::step_t step;
        std::vector<uint16_t> left;
    } cases[] = {
        {"increased", {0, 7, 3, 0, 9}, {S::greater, true, 0}, {0x0011}},
        {"decreased", {0, 6, 3, 0, 8}, {S::less, true, 0}, {0x0012, 0x07FF}},
        {"unchanged", {0, 6, 3, 0, 8}, {S::equal, true, 0}, {0x0011}},
        {"equal to a value", {0, 6, 8, 0, 8}, {S::equal, false, 8}, {0x0012, 0x07FF}},
        {"not equal to a value", {0, 6, 8, 0, 8}, {S::not_equal, false, 8}, {0x0011}},
        {"greater than a value", {0, 6, 3, 0, 9}, {S::greater, false, 5}, {0x0011, 0x07FF}},
        {"less than a value", {0, 6, 3, 0, 9}, {S::less, false, 5}, {0x0012}},
        {"greater than 255", {0, 255, 3, 0, 9}, {S::greater, false, 255}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ram_Search t = s; // from bytes 11, 12, 7FF at 6, 4, 9
        set(c.values);
        t.narrow(m, c.step);
        EXPECT_EQ(addresses(t), c.left);
    }

    // Cartridge RAM counts where the board has it: the same bytes in a
    // search of a board without any.
    s.start(m);
    set({5, 5, 5, 5, 5, 9});
    s.narrow(m, {S::equal, false, 9});
    EXPECT_EQ(addresses(s), (std::vector<uint16_t>{0x6123}));
    cart_layout none;
    none.nes2 = true; // no PRG RAM in the header
    ASSERT_EQ(console.load(build_ines(none)), nullptr);
    s.start(console.machine());
    EXPECT_EQ(s.candidates().size(), size_t(0x800));
    EXPECT_EQ(console.machine().ram_byte(0x6123), nullptr);

    Ram_Search unstarted;
    unstarted.narrow(console.machine(), {S::equal, false, 0});
    EXPECT_TRUE(unstarted.candidates().empty());
}

namespace {

// The desktop program on the probe, which takes one life at $40 every frame
// and one unit of energy at $6100; its frame count at $41 goes up.
class Probe_Search : public ::testing::Test {
protected:
    void SetUp() override {
        write_bytes(dir / "Probe.nes", read_bytes(cart_path("cheat_probe.nes")));
        ASSERT_EQ(rig.start(dir / "config"), nullptr);
        rig.desktop.open_cartridge(dir / "Probe.nes");
        ASSERT_TRUE(rig.desktop.game_loaded());
    }
    Temp_Folder dir;
    Desktop_Rig rig;
};

} // namespace

TEST_F(Probe_Search, FindingTheLivesAndHoldingThem) {
    rig.ticks(10);
    using S = Ram_Search;
    rig.desktop.start_ram_search();
    for (int i = 0; i < 3; i++) {
        rig.ticks(1);
        rig.desktop.narrow_ram_search({S::less, true, 0}); // decreased
    }
    const std::vector<uint16_t> dropping = addresses(rig.desktop.ram_search());
    EXPECT_NE(std::find(dropping.begin(), dropping.end(), 0x0040), dropping.end());
    EXPECT_NE(std::find(dropping.begin(), dropping.end(), 0x6100), dropping.end());
    // The lives shown now.
    const uint8_t lives = Ram_Search::value_of(rig.desktop.shown_machine(), 0x40);
    rig.desktop.narrow_ram_search({S::equal, false, lives});
    ASSERT_EQ(addresses(rig.desktop.ram_search()), (std::vector<uint16_t>{0x0040}));

    rig.desktop.add_ram_code(0x0040);
    const Cheat_List& list = rig.desktop.cheats();
    ASSERT_EQ(list.entries().size(), 1u);
    EXPECT_TRUE(list.entries()[0].on);
    char text[8];
    std::snprintf(text, sizeof text, "0040:%02X", lives);
    EXPECT_EQ(list.entries()[0].text, text);
    rig.ticks(20);
    // Held before every frame, one taken by the frame's NMI.
    EXPECT_EQ(rig.session.recorder().machine().peek(0x40), uint8_t(lives - 1));
}

// After a rewind the search reads the frame on screen, not the frames the
// rewind rendered ahead of it.
TEST_F(Probe_Search, ReadsTheShownFrameAfterARewind) {
    std::vector<int> frames_seen;
    for (int i = 0; i < 200; i++) {
        rig.ticks(1);
        frames_seen.push_back(rig.session.recorder().machine().peek(0x41));
    }
    rig.keys->rewind = -1;
    rig.ticks(25);
    rig.keys->rewind = 1;
    ASSERT_TRUE(rig.session.recorder().reversing());
    const int32_t shown = rig.session.shown_frame();
    rig.desktop.start_ram_search();
    rig.desktop.narrow_ram_search({Ram_Search::equal, false, uint8_t(frames_seen[size_t(shown)])});
    const std::vector<uint16_t> left = addresses(rig.desktop.ram_search());
    EXPECT_NE(std::find(left.begin(), left.end(), 0x0041), left.end());
}
