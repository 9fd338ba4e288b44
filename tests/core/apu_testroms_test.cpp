// The public sound unit test cartridges, run through the headless runner.
// Where the design knowingly differs from the console, the row expects the
// cartridge's own failure report, so that any change in behaviour shows.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/runner.h"

namespace {

struct Apu_Rom {
    const char* path;
    int frames;
    const char* shows;  // text that must appear on screen
    const char* reason; // null: the console's result; else why the design differs
};

// blargg's 2005 frame counter tests print a result byte: $01 is a pass.
const Apu_Rom frame_counter_roms[] = {
    {"blargg_apu_2005.07.30/01.len_ctr.nes", 200, "$01", nullptr},
    {"blargg_apu_2005.07.30/02.len_table.nes", 200, "$01", nullptr},
    {"blargg_apu_2005.07.30/03.irq_flag.nes", 200, "$01", nullptr},
    {"blargg_apu_2005.07.30/04.clock_jitter.nes", 200, "$01", nullptr},
    {"blargg_apu_2005.07.30/05.len_timing_mode0.nes", 200, "$01", nullptr},
    {"blargg_apu_2005.07.30/06.len_timing_mode1.nes", 200, "$01", nullptr},
    {"blargg_apu_2005.07.30/07.irq_flag_timing.nes", 200, "$04",
     "the frame flag is set once, when step 0 runs; the console sets it on three clocks in a "
     "row, so after a read has cleared it, it is not set again (\"last set too soon\")"},
    {"blargg_apu_2005.07.30/08.irq_timing.nes", 200, "$01", nullptr},
    {"blargg_apu_2005.07.30/09.reset_timing.nes", 200, "$04",
     "reset starts the sequencer with the first instruction; the console starts it 9 to 12 "
     "clocks earlier, so the fourth step comes too late"},
    {"blargg_apu_2005.07.30/10.len_halt_timing.nes", 200, "$01", nullptr},
    {"blargg_apu_2005.07.30/11.len_reload_timing.nes", 200, "$05",
     "a length reload written on the clock of a length clock is not ignored"},
};

// The 2009-2011 tests print "Passed" or "Failed #n".
const Apu_Rom apu_test_roms[] = {
    {"apu_test/rom_singles/1-len_ctr.nes", 200, "Passed", nullptr},
    {"apu_test/rom_singles/2-len_table.nes", 200, "Passed", nullptr},
    {"apu_test/rom_singles/3-irq_flag.nes", 200, "Passed", nullptr},
    {"apu_test/rom_singles/4-jitter.nes", 200, "Passed", nullptr},
    {"apu_test/rom_singles/5-len_timing.nes", 400, "Passed", nullptr},
    {"apu_test/rom_singles/6-irq_flag_timing.nes", 200, "Failed #4",
     "the frame flag is set once per step 0, not on three clocks in a row"},
    {"apu_test/rom_singles/7-dmc_basics.nes", 200, "Passed", nullptr},
    {"apu_test/rom_singles/8-dmc_rates.nes", 300, "Passed", nullptr},
};

void run_rom(const Apu_Rom& rom) {
    SCOPED_TRACE(rom.path);
    std::string path = testrom_path(rom.path);
    if (path.empty()) GTEST_SKIP() << "test cartridges not present";
    Runner_Result r = run_runner(
        {"--frames", std::to_string(rom.frames), "--no-picture", "--nametable-text", path});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(screen_contains(r.out, rom.shows))
        << (rom.reason ? rom.reason : "expected to pass") << "\n"
        << r.out;
}

} // namespace

TEST(ApuTestroms, FrameCounterTests) {
    for (const Apu_Rom& rom : frame_counter_roms) run_rom(rom);
}

TEST(ApuTestroms, ApuTestSingles) {
    for (const Apu_Rom& rom : apu_test_roms) run_rom(rom);
}

// The combined cartridge reports through $6000 and stops at the first
// failing part, the single flag set of part 6.
TEST(ApuTestroms, ApuTestCombinedStopsAtFlagTiming) {
    std::string path = testrom_path("apu_test/apu_test.nes");
    if (path.empty()) GTEST_SKIP() << "test cartridges not present";
    Runner_Result r = run_runner({"--frames", "900", "--no-picture", "--until-status", path});
    EXPECT_EQ(r.exit_status, 3) << r.err; // the runner: a failure was reported
    EXPECT_NE(r.out.find("status: 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("6-irq_flag_timing"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Failed #4"), std::string::npos) << r.out;
}
