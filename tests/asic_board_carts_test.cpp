// Our board cartridges for the boards with IRQ counters and the licensed ASIC
// boards, through the runner: each switches and reads back its banks, checks
// mirroring and RAM and times its IRQ, then reports through $6000 or, on the
// boards without RAM, on screen.

#include <string>

#include <gtest/gtest.h>

#include "tests/support/runner.h"

namespace {

struct Board_Cart {
    const char* file;
    const char* text; // the report's text
    bool status;      // reports through $6000; otherwise on screen only
};

constexpr Board_Cart board_carts[] = {
    {"mmc2_board.nes", "MMC2 BOARD PASSED", false},
    {"mmc4_board.nes", "MMC4 BOARD PASSED", true},
    {"vrc1_board.nes", "VRC1 BOARD PASSED", false},
    {"vrc4_board_21.nes", "VRC BOARD PASSED", true},
    {"vrc4_board_22.nes", "VRC BOARD PASSED", true},
    {"vrc4_board_23.nes", "VRC BOARD PASSED", true},
    {"vrc4_board_25.nes", "VRC BOARD PASSED", true},
    {"vrc3_board.nes", "VRC3 BOARD PASSED", true},
    {"bandai_board_16.nes", "BANDAI BOARD PASSED", false},
    {"bandai_board_153.nes", "BANDAI BOARD PASSED", true},
    {"bandai_board_159.nes", "BANDAI BOARD PASSED", false},
    {"rambo1_board_64.nes", "RAMBO-1 BOARD PASSED", false},
    {"rambo1_board_158.nes", "RAMBO-1 BOARD PASSED", false},
    {"irem_h3001_board.nes", "H3001 BOARD PASSED", false},
    {"sunsoft3_board.nes", "SUNSOFT-3 BOARD PASSED", false},
    {"sunsoft4_board.nes", "SUNSOFT-4 BOARD PASSED", true},
    {"taito_board_33.nes", "TAITO BOARD PASSED", false},
    {"taito_board_48.nes", "TAITO BOARD PASSED", false},
    {"x1005_board_80.nes", "X1-005 BOARD PASSED", false},
    {"x1005_board_207.nes", "X1-005 BOARD PASSED", false},
    {"txsrom_board.nes", "TXSROM BOARD PASSED", true},
    {"tqrom_board.nes", "TQROM BOARD PASSED", true},
    {"mapper189_board.nes", "MAPPER 189 BOARD PASSED", false},
    {"namco108_board_206.nes", "NAMCO 108 BOARD PASSED", false},
    {"namco108_board_76.nes", "NAMCO 108 BOARD PASSED", false},
    {"namco108_board_88.nes", "NAMCO 108 BOARD PASSED", false},
    {"namco108_board_154.nes", "NAMCO 108 BOARD PASSED", false},
    {"namco175_board.nes", "NAMCO 175/340 BOARD PASSED", true},
};

} // namespace

TEST(AsicBoardCarts, ReportSuccess) {
    for (const Board_Cart& c : board_carts) {
        SCOPED_TRACE(c.file);
        if (c.status) {
            expect_cart_passes(c.file, 300, c.text);
            continue;
        }
        // The checks are over well before frame 120; the report stays on
        // nametable page 0, which every cartridge keeps in slot $2000.
        Runner_Result r = run_runner({"--frames", "120", "--nametable-text", cart_path(c.file)});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_TRUE(screen_contains(r.out, c.text)) << r.out;
    }
}
