// Tables of board cases for the bank-switching tests: the writes a case
// makes and the PRG, CHR and nametable layout the board must then show, also
// after its registers went through a snapshot record, a reset and a fresh
// machine.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/mapper_board.h"

typedef std::array<int, 4> prg_8k_t;
typedef std::array<int, 8> chr_1k_t;

struct Layout_Case {
    const char* name;
    int mapper;
    int32_t prg_kb;
    int32_t chr_kb; // 0: CHR RAM
    uint32_t flags;
    std::vector<bus_write_t> writes;
    prg_8k_t prg; // 8 KB banks at $8000, $A000, $C000, $E000
    chr_1k_t chr; // 1 KB banks of the eight pattern slots
    nt_layout_t nt;
};

// 8 consecutive 1 KB banks from the first.
constexpr chr_1k_t chr_run(int first) {
    return {first, first + 1, first + 2, first + 3, first + 4, first + 5, first + 6, first + 7};
}
// Two 4 KB banks, in 1 KB banks.
constexpr chr_1k_t chr_halves(int low, int high) {
    return {4 * low,  4 * low + 1,  4 * low + 2,  4 * low + 3,
            4 * high, 4 * high + 1, 4 * high + 2, 4 * high + 3};
}
// 8 KB PRG bank b at $8000 and at $C000 (a 16 KB game shown twice), in 8 KB banks.
constexpr prg_8k_t prg_twice(int bank16) {
    return {2 * bank16, 2 * bank16 + 1, 2 * bank16, 2 * bank16 + 1};
}
// A 32 KB bank, in 8 KB banks.
constexpr prg_8k_t prg_32k(int bank32) {
    return {4 * bank32, 4 * bank32 + 1, 4 * bank32 + 2, 4 * bank32 + 3};
}

inline void expect_layout(const Mapper_Board& board, const Layout_Case& c) {
    EXPECT_EQ(board.prg_banks_8k(), c.prg);
    EXPECT_EQ(board.chr_banks_1k(), c.chr);
    EXPECT_EQ(board.nametable_pages(), c.nt);
}

inline emu_error_t load_case(Mapper_Board& board, const Layout_Case& c) {
    return board.load(c.mapper, c.prg_kb * 1024, c.chr_kb * 1024, c.flags);
}

// Each case's writes on a fresh board give its layout.
template <size_t N> void expect_layouts(const Layout_Case (&cases)[N]) {
    for (const Layout_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load_case(board, c), nullptr);
        board.apply(c.writes);
        expect_layout(board, c);
    }
}

// The registers saved after each case's writes bring its layout back after a
// reset and on a freshly loaded machine.
template <size_t N> void expect_layouts_restored(const Layout_Case (&cases)[N]) {
    for (const Layout_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load_case(board, c), nullptr);
        board.apply(c.writes);
        mapper_regs_t saved = board.save_regs();
        ASSERT_LE(saved.count, 256u);

        board.machine.reset(true, true);
        board.load_regs(saved);
        expect_layout(board, c);

        Mapper_Board other;
        ASSERT_EQ(load_case(other, c), nullptr);
        other.load_regs(saved);
        expect_layout(other, c);
    }
}
