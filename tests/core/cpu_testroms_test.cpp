// The public CPU test cartridges, run through the headless runner.
#include <gtest/gtest.h>

#include "tests/support/runner.h"

namespace {

struct Rom_Case {
    const char* path;
    int frames;
    const char* expected; // text that must appear on screen
};

// One cartridge per addressing mode or instruction group; 03-09 cover the
// unofficial opcodes of their modes too.
const Rom_Case screen_cases[] = {
    {"instr_test-v5/rom_singles/01-basics.nes", 600, "Passed"},
    {"instr_test-v5/rom_singles/02-implied.nes", 600, "Passed"},
    {"instr_test-v5/rom_singles/03-immediate.nes", 600, "Passed"},
    {"instr_test-v5/rom_singles/04-zero_page.nes", 600, "Passed"},
    {"instr_test-v5/rom_singles/05-zp_xy.nes", 900, "Passed"},
    {"instr_test-v5/rom_singles/06-absolute.nes", 600, "Passed"},
    {"instr_test-v5/rom_singles/07-abs_xy.nes", 900, "Passed"},
    {"instr_test-v5/rom_singles/08-ind_x.nes", 600, "Passed"},
    {"instr_test-v5/rom_singles/09-ind_y.nes", 600, "Passed"},
    {"instr_test-v5/rom_singles/10-branches.nes", 900, "Passed"},
    {"instr_test-v5/rom_singles/11-stack.nes", 600, "Passed"},
    {"instr_test-v5/rom_singles/12-jmp_jsr.nes", 600, "Passed"},
    {"instr_test-v5/rom_singles/13-rts.nes", 600, "Passed"},
    {"instr_test-v5/rom_singles/14-rti.nes", 600, "Passed"},
    {"instr_test-v5/rom_singles/15-brk.nes", 600, "Passed"},
    {"instr_test-v5/rom_singles/16-special.nes", 600, "Passed"},
};

TEST(CpuTestroms, SingleGroupsShowPassed) {
    for (const Rom_Case& c : screen_cases) {
        SCOPED_TRACE(c.path);
        std::string path = testrom_path(c.path);
        if (path.empty()) GTEST_SKIP() << "test cartridges not present";
        Runner_Result r =
            run_runner({"--frames", std::to_string(c.frames), "--nametable-text", path});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_TRUE(screen_contains(r.out, c.expected)) << r.out;
        EXPECT_FALSE(screen_contains(r.out, "Failed")) << r.out;
    }
}

TEST(CpuTestroms, MultiTestCartridgesReportThroughStatus) {
    for (const char* name : {"instr_test-v5/official_only.nes", "instr_test-v5/all_instrs.nes"}) {
        SCOPED_TRACE(name);
        std::string path = testrom_path(name);
        if (path.empty()) GTEST_SKIP() << "test cartridges not present";
        Runner_Result r = run_runner({"--frames", "3600", "--until-status", path});
        EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("status: 0\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("tests passed"), std::string::npos) << r.out;
    }
}

} // namespace
