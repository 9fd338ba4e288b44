// MMC1: serial loading, the reset bit, PRG/CHR modes and mirroring, the
// 512 KB PRG bit, save RAM, and records from files.

#include <gtest/gtest.h>

#include "tests/support/mapper_board.h"

namespace {

constexpr int mmc1 = 1;

// Shifts a 5-bit value into the register that address selects.
void load_register(Mapper_Board& board, uint32_t address, int value) {
    for (int i = 0; i < 5; i++) board.write(address, (value >> i) & 1);
}

struct regs_t {
    int control, chr0, chr1, prg;
};

void load_all(Mapper_Board& board, const regs_t& r) {
    load_register(board, 0x8000, r.control);
    load_register(board, 0xA000, r.chr0);
    load_register(board, 0xC000, r.chr1);
    load_register(board, 0xE000, r.prg);
}

} // namespace

TEST(Mmc1, PowerOn) {
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc1, 256 * 1024, 128 * 1024, Mapper_Board::vertical), nullptr);
    EXPECT_EQ(board.prg_bank(0x8000, 14), 0);
    EXPECT_EQ(board.prg_bank(0xC000, 14), 15);
    EXPECT_EQ(board.chr_bank(0x0000, 13), 0);
    EXPECT_EQ(board.nametable_pages(), nt_horizontal); // control 0x0F, not the header
    mapper_regs_t saved = board.save_regs();
    ASSERT_EQ(saved.count, 6u);
    const uint8_t expected[6] = {0x0F, 0, 1, 0, 0, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(saved.data[i], expected[i]) << i;
}

TEST(Mmc1, FiveWritesLoadOneRegister) {
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc1, 256 * 1024, 0), nullptr);
    const int bits[5] = {1, 0, 1, 1, 0};
    for (int i = 0; i < 4; i++) {
        board.write(0xE000, bits[i] | 0x7E); // only bit 0 counts
        EXPECT_EQ(board.prg_bank(0x8000, 14), 0) << "after write " << i;
    }
    mapper_regs_t partial = board.save_regs();
    EXPECT_EQ(partial.data[4], 4);    // bit_count
    EXPECT_EQ(partial.data[5], 0x0D); // bit_buf: bits 1, 0, 1, 1
    board.write(0xE000, bits[4]);
    mapper_regs_t saved = board.save_regs();
    EXPECT_EQ(saved.data[3], 0x0D);
    EXPECT_EQ(saved.data[4], 0);
    EXPECT_EQ(saved.data[5], 0);
    EXPECT_EQ(board.prg_bank(0x8000, 14), 13);
    EXPECT_EQ(board.prg_bank(0xC000, 14), 15);
}

TEST(Mmc1, FifthWriteAddressChoosesRegister) {
    // The first four writes may go anywhere.
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc1, 256 * 1024, 0), nullptr);
    board.write(0x8000, 1);
    board.write(0xA000, 1);
    board.write(0xC000, 0);
    board.write(0x8000, 0);
    board.write(0xFFFF, 0);
    EXPECT_EQ(board.save_regs().data[3], 3);
    EXPECT_EQ(board.prg_bank(0x8000, 14), 3);
}

TEST(Mmc1, ResetBitDiscardsCollectedBits) {
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc1, 256 * 1024, 0), nullptr);
    load_register(board, 0x8000, 0x12); // vertical, 32 KB mode, 4 KB CHR
    load_register(board, 0xE000, 0x05);
    ASSERT_EQ(board.prg_bank(0x8000, 15), 2);
    board.write(0xE000, 1);
    board.write(0xE000, 1);
    board.write(0xE000, 0x80);
    mapper_regs_t saved = board.save_regs();
    EXPECT_EQ(saved.data[0], 0x1E); // bits 2 and 3 set, the rest kept
    EXPECT_EQ(saved.data[4], 0);
    EXPECT_EQ(saved.data[5], 0);
    EXPECT_EQ(board.nametable_pages(), nt_vertical);
    EXPECT_EQ(board.prg_bank(0x8000, 14), 5);
    EXPECT_EQ(board.prg_bank(0xC000, 14), 15);
    // The next five writes make a value of their own.
    load_register(board, 0xE000, 0x02);
    EXPECT_EQ(board.prg_bank(0x8000, 14), 2);
}

TEST(Mmc1, Modes) {
    struct Case {
        const char* name;
        regs_t regs;
        int bank_8000, bank_c000; // 16 KB
        int chr_0000, chr_1000;   // 4 KB
        nt_layout_t nt;
    } cases[] = {
        {"one-screen low, 32 KB, 8 KB CHR", {0x00, 6, 9, 5}, 4, 5, 6, 7, nt_single_0},
        {"one-screen high", {0x01, 6, 9, 5}, 4, 5, 6, 7, nt_single_1},
        {"vertical, $8000 switched", {0x0E, 6, 9, 5}, 5, 15, 6, 7, nt_vertical},
        {"horizontal, $C000 switched, 4 KB CHR", {0x1B, 6, 9, 5}, 0, 5, 6, 9, nt_horizontal},
        {"8 KB CHR ignores bit 0 of CHR 0", {0x0F, 7, 2, 0}, 0, 15, 6, 7, nt_horizontal},
        {"4 KB CHR, last bank", {0x1F, 3, 0x1F, 1}, 1, 15, 3, 31, nt_horizontal},
        {"PRG uses four bits on 256 KB", {0x0F, 0, 0, 0x1F}, 15, 15, 0, 1, nt_horizontal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(mmc1, 256 * 1024, 128 * 1024), nullptr);
        load_all(board, c.regs);
        EXPECT_EQ(board.prg_bank(0x8000, 14), c.bank_8000);
        EXPECT_EQ(board.prg_bank(0xC000, 14), c.bank_c000);
        EXPECT_EQ(board.chr_bank(0x0000, 12), c.chr_0000);
        EXPECT_EQ(board.chr_bank(0x1000, 12), c.chr_1000);
        EXPECT_EQ(board.nametable_pages(), c.nt);

        // The same layout after a snapshot round trip through a fresh machine.
        mapper_regs_t saved = board.save_regs();
        Mapper_Board other;
        ASSERT_EQ(other.load(mmc1, 256 * 1024, 128 * 1024), nullptr);
        other.load_regs(saved);
        EXPECT_EQ(other.prg_bank(0x8000, 14), c.bank_8000);
        EXPECT_EQ(other.prg_bank(0xC000, 14), c.bank_c000);
        EXPECT_EQ(other.chr_bank(0x0000, 12), c.chr_0000);
        EXPECT_EQ(other.chr_bank(0x1000, 12), c.chr_1000);
        EXPECT_EQ(other.nametable_pages(), c.nt);
    }
}

TEST(Mmc1, ChrRegisterBit4SelectsUpperHalfOf512k) {
    struct Case {
        const char* name;
        regs_t regs;
        int bank_8000, bank_c000;
    } cases[] = {
        {"$8000 switched: fixed bank is the upper half's last", {0x0E, 0x10, 0, 2}, 18, 31},
        {"$C000 switched: $8000 is the upper half's first", {0x0A, 0x10, 0, 2}, 16, 18},
        {"32 KB mode", {0x02, 0x10, 0, 2}, 18, 19},
        {"lower half", {0x0E, 0x00, 0, 2}, 2, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(mmc1, 512 * 1024, 0), nullptr);
        load_all(board, c.regs);
        EXPECT_EQ(board.prg_bank(0x8000, 14), c.bank_8000);
        EXPECT_EQ(board.prg_bank(0xC000, 14), c.bank_c000);
    }
}

TEST(Mmc1, EightKilobytesOfChrRamAreBankedIn4KbMode) {
    // 8 KB of CHR RAM holds two 4 KB banks: bit 0 of each register picks
    // one; the higher bits go to the board's PRG (and RAM) lines.
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc1, 512 * 1024, 0), nullptr);
    load_register(board, 0x8000, 0x1E); // 4 KB CHR mode
    load_register(board, 0xA000, 0x11);
    load_register(board, 0xC000, 0x02);
    EXPECT_EQ(board.chr_bank(0x0000, 12), 1);
    EXPECT_EQ(board.chr_bank(0x1000, 12), 0);
    // The PRG banks still follow CHR register 0 bit 4.
    EXPECT_EQ(board.prg_bank(0xC000, 14), 31);
    load_register(board, 0x8000, 0x0E); // 8 KB mode: straight
    EXPECT_EQ(board.chr_bank(0x0000, 13), 0);
}

TEST(Mmc1, SaveRamIsReadWrite) {
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc1, 128 * 1024, 0, Mapper_Board::battery), nullptr);
    EXPECT_EQ(board.read(0x6000), 0xFF);
    board.write(0x6000, 0xA5);
    board.write(0x7FFF, 0x5A);
    EXPECT_EQ(board.read(0x6000), 0xA5);
    EXPECT_EQ(board.read(0x7FFF), 0x5A);
    EXPECT_TRUE(board.machine.save_ram_used);
}

TEST(Mmc1, SnapshotKeepsHalfAssembledValue) {
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc1, 256 * 1024, 0), nullptr);
    board.write(0xE000, 1);
    board.write(0xE000, 1);
    board.write(0xE000, 0);
    mapper_regs_t saved = board.save_regs();

    Mapper_Board other;
    ASSERT_EQ(other.load(mmc1, 256 * 1024, 0), nullptr);
    other.load_regs(saved);
    other.write(0xE000, 1);
    other.write(0xE000, 0);
    EXPECT_EQ(other.prg_bank(0x8000, 14), 0x0B);
}

TEST(Mmc1, RecordFromFileIsBroughtIntoRange) {
    struct Case {
        const char* name;
        mapper_regs_t record;
        int bit_count, bit_buf;      // expected after the load
        int prg_after_two_zero_bits; // regs[3] after two more writes of 0, or -1
    } cases[] = {
        {"bit_count 40 restarts", mapper_record({0x0F, 0, 1, 0, 40, 0xFF}), 0, 0, -1},
        {"bit_count 5 restarts", mapper_record({0x0F, 0, 1, 0, 5, 0x1F}), 0, 0, -1},
        {"bit_count 255 restarts", mapper_record({0x0F, 0, 1, 0, 255, 0x01}), 0, 0, -1},
        {"stray bits above bit_count dropped", mapper_record({0x0F, 0, 1, 0, 3, 0xFF}), 3, 0x07,
         0x07},
        {"valid half value kept", mapper_record({0x0F, 0, 1, 0, 3, 0x05}), 3, 0x05, 0x05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(mmc1, 256 * 1024, 0), nullptr);
        board.load_regs(c.record);
        mapper_regs_t saved = board.save_regs();
        EXPECT_EQ(saved.data[4], c.bit_count);
        EXPECT_EQ(saved.data[5], c.bit_buf);
        if (c.prg_after_two_zero_bits >= 0) {
            board.write(0xE000, 0);
            board.write(0xE000, 0);
            EXPECT_EQ(board.save_regs().data[3], c.prg_after_two_zero_bits);
        } else {
            // A fresh value assembles normally.
            load_register(board, 0xE000, 0x09);
            EXPECT_EQ(board.prg_bank(0x8000, 14), 9);
        }
    }
}

TEST(Mmc1, RegistersFromFileKeepFiveBits) {
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc1, 256 * 1024, 128 * 1024), nullptr);
    board.load_regs(mapper_record({0xEE, 0xE6, 0xE9, 0xE5, 0, 0}));
    mapper_regs_t saved = board.save_regs();
    EXPECT_EQ(saved.data[0], 0x0E);
    EXPECT_EQ(saved.data[1], 0x06);
    EXPECT_EQ(saved.data[2], 0x09);
    EXPECT_EQ(saved.data[3], 0x05);
    EXPECT_EQ(board.prg_bank(0x8000, 14), 5);
    EXPECT_EQ(board.prg_bank(0xC000, 14), 15);
    EXPECT_EQ(board.nametable_pages(), nt_vertical);
}

TEST(Mmc1, SecondOfTwoWritesAtOneClockIsIgnored) {
    Mapper_Board board;
    ASSERT_EQ(board.load(mmc1, 256 * 1024, 0), nullptr);
    board.write(0xE000, 1, 100);
    board.write(0xE000, 1, 100); // ignored
    board.write(0xE000, 0, 101);
    EXPECT_EQ(board.save_regs().data[4], 2); // bit_count
    EXPECT_EQ(board.save_regs().data[5], 1); // bit_buf: 1, then 0
    // A reset write followed at the same clock by one without bit 7.
    board.write(0xE000, 0xFF, 200);
    board.write(0xE000, 0x00, 200);
    EXPECT_EQ(board.save_regs().data[4], 0);
}

TEST(Mmc1, IncOfARomByteHoldingFFResetsTheShiftRegister) {
    // The usual reset idiom: INC $FFF0 writes $FF (reset) and then $00, which
    // the serial port ignores; five more writes then load the PRG bank.
    Mapper_Board board;
    ASSERT_EQ(board.prepare(mmc1, 256 * 1024, 0), nullptr);
    // clang-format off
    board.put_last_bank(0xE000, {
        0xA9, 0x01,       // LDA #1
        0x8D, 0x00, 0xE0, // STA $E000: two bits half-loaded ...
        0x8D, 0x00, 0xE0, // STA $E000
        0xEE, 0xF0, 0xFF, // INC $FFF0: ... and discarded
        0x8D, 0x00, 0xE0, // STA $E000: bit 0 = 1
        0xA9, 0x00,       // LDA #0
        0x8D, 0x00, 0xE0, // STA $E000: bit 1 = 0
        0xA9, 0x01,       // LDA #1
        0x8D, 0x00, 0xE0, // STA $E000: bit 2 = 1
        0xA9, 0x00,       // LDA #0
        0x8D, 0x00, 0xE0, // STA $E000: bit 3 = 0
        0x8D, 0x00, 0xE0, // STA $E000: bit 4 = 0, PRG bank 5
        0x4C, 0x20, 0xE0, // $E020: JMP $E020
    });
    // clang-format on
    board.put_last_bank(0xFFF0, {0xFF});
    board.put_last_bank(0xFFFA, {0x20, 0xE0, 0x00, 0xE0, 0x20, 0xE0});
    ASSERT_EQ(board.insert(), nullptr);
    board.machine.advance_frame();
    ASSERT_EQ(board.machine.r.pc, 0xE020u);
    EXPECT_EQ(board.prg_bank(0x8000, 14), 5);
    EXPECT_EQ(board.save_regs().data[4], 0);
}
