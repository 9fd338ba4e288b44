// Boards as NES 2.0 headers describe them: the cartridge RAM and CHR RAM the
// header gives, and the board variants its submapper names. iNES 1 images of
// the same boards keep what they always had.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/nes_emu.h"
#include "io/data_reader.h"
#include "io/snapshot.h"
#include "tests/support/mapper_board.h"

namespace {

typedef Nes_Cartridge::ram_sizes_t ram_sizes;
constexpr int ines1 = -1; // a case's submapper: an iNES 1 header instead

emu_error_t load_board(Mapper_Board& board, int mapper, int submapper, int32_t prg_size,
                       int32_t chr_size, const ram_sizes& ram = {0, 0, 0, 0}, uint32_t flags = 0) {
    emu_error_t err = submapper == ines1
                          ? board.prepare(mapper, prg_size, chr_size, flags)
                          : board.prepare_nes2(mapper, submapper, prg_size, chr_size, ram, flags);
    return err ? err : board.insert();
}

// Cartridge RAM at $6000-$7FFF, on UNROM (whose RAM is always on): present
// only when the header gives it, repeated when smaller than 8 KB.
TEST(Nes2Boards, CartridgeRamAsTheHeaderGivesIt) {
    struct Case {
        const char* name;
        int submapper;
        ram_sizes ram;
        int32_t size;                                       // what the machine has
        std::vector<std::pair<uint32_t, int>> after_writes; // reads after $6000 = $A5, $7FFF = $5A
    } cases[] = {
        {"iNES 1: 8 KB", ines1, {}, 8192, {{0x6000, 0xA5}, {0x7FFF, 0x5A}, {0x6800, 0xFF}}},
        {"NES 2.0 without RAM: open bus", 0, {0, 0, 0, 0}, 0, {{0x6000, 0x60}, {0x7FFF, 0x7F}}},
        {"NES 2.0 8 KB kept", 0, {0, 8192, 0, 0}, 8192, {{0x6000, 0xA5}, {0x7FFF, 0x5A}}},
        {"NES 2.0 2 KB repeats",
         0,
         {2048, 0, 0, 0},
         2048,
         {{0x6000, 0xA5}, {0x6800, 0xA5}, {0x7800, 0xA5}, {0x67FF, 0x5A}, {0x7FFF, 0x5A}}},
        {"NES 2.0 RAM and NVRAM together",
         0,
         {4096, 4096, 0, 0},
         8192,
         {{0x6000, 0xA5}, {0x7000, 0xFF}, {0x7FFF, 0x5A}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load_board(board, 2, c.submapper, 128 * 1024, 0, c.ram), nullptr);
        EXPECT_EQ(board.machine.save_ram_size(), c.size);
        board.write(0x6000, 0xA5);
        board.write(0x7FFF, 0x5A);
        for (auto [address, value] : c.after_writes) {
            EXPECT_EQ(board.read(address), value) << std::hex << address;
            EXPECT_EQ(board.machine.peek(address), value) << "code map at " << std::hex << address;
        }
        EXPECT_EQ(board.machine.save_ram_used, c.size > 0);
    }
}

// SXROM: 32 KB of battery RAM in four 8 KB banks, chosen by bits 2-3 of CHR
// register 0 (SOROM's 16 KB by bit 3). Snapshots and the battery file carry
// all of it.
TEST(Nes2Boards, Mmc1BanksLargeCartridgeRam) {
    auto load_chr0 = [](Mapper_Board& board, int value) {
        for (int i = 0; i < 5; i++) board.write(0xA000, (value >> i) & 1);
    };
    struct Case {
        const char* name;
        int32_t ram;
        int bank_shift;
    } cases[] = {{"SXROM 32 KB", 32768, 2}, {"SOROM 16 KB", 16384, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int banks = c.ram / 8192;
        Mapper_Board board;
        ASSERT_EQ(load_board(board, 1, 0, 512 * 1024, 0, {0, c.ram, 0, 0}, Mapper_Board::battery),
                  nullptr);
        ASSERT_EQ(board.machine.save_ram_size(), c.ram);
        for (int b = 0; b < banks; b++) {
            load_chr0(board, b << c.bank_shift);
            board.write(0x6123, 0x40 + b);
        }
        for (int b = banks - 1; b >= 0; b--) {
            load_chr0(board, b << c.bank_shift);
            EXPECT_EQ(board.read(0x6123), 0x40 + b) << "bank " << b;
            EXPECT_EQ(board.machine.peek(0x6123), 0x40 + b) << "code map, bank " << b;
        }

        load_chr0(board, (banks - 1) << c.bank_shift);
        Nes_Free_Snapshot snap;
        board.machine.save_state(&snap);
        EXPECT_EQ(snap.sram_size, c.ram);
        Mapper_Board other;
        ASSERT_EQ(load_board(other, 1, 0, 512 * 1024, 0, {0, c.ram, 0, 0}, Mapper_Board::battery),
                  nullptr);
        other.machine.load_state(snap);
        EXPECT_EQ(other.read(0x6123), 0x40 + banks - 1) << "the bank comes back with the registers";
        for (int b = 0; b < banks; b++)
            EXPECT_EQ(other.machine.save_ram[b * 8192 + 0x123], 0x40 + b);
    }
}

TEST(Nes2Boards, BatteryFileHoldsTheWholeCartridgeRam) {
    struct Case {
        const char* name;
        int submapper;
        ram_sizes ram;
        size_t bytes;
    } cases[] = {
        {"iNES 1", ines1, {}, 8192},
        {"NES 2.0 32 KB", 0, {0, 32768, 0, 0}, 32768},
        {"NES 2.0 2 KB", 0, {0, 2048, 0, 0}, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nes_Cartridge cart;
        Mapper_Board board;
        ASSERT_EQ(c.submapper == ines1
                      ? board.prepare(1, 128 * 1024, 0, Mapper_Board::battery)
                      : board.prepare_nes2(1, 0, 128 * 1024, 0, c.ram, Mapper_Board::battery),
                  nullptr);
        Nes_Emu emu;
        ASSERT_EQ(emu.load_cartridge(&board.cart), nullptr);
        for (int32_t i = 0; i < emu.machine().save_ram_size(); i++)
            emu.machine().save_ram[i] = uint8_t(i * 7 + 1);
        Mem_File_Writer out;
        ASSERT_EQ(emu.store_save_ram(out), nullptr);
        ASSERT_EQ(out.bytes().size(), c.bytes);

        // Read back into a cleared machine, also from a file of an 8 KB board.
        std::fill_n(emu.machine().save_ram, Nes_Machine::save_ram_max, uint8_t(0));
        Mem_File_Reader in(out.bytes().data(), int32_t(out.bytes().size()));
        ASSERT_EQ(emu.restore_save_ram(in), nullptr);
        EXPECT_EQ(emu.machine().save_ram[c.bytes - 1], uint8_t((c.bytes - 1) * 7 + 1));
    }
}

// MMC3 and the other boards that bank CHR RAM bank all of what the header
// gives; iNES 1 images have 8 KB.
TEST(Nes2Boards, ChrRamAsTheHeaderGivesIt) {
    struct Case {
        const char* name;
        int mapper, submapper;
        ram_sizes ram;
        std::vector<bus_write_t> writes;
        int bank_1k_at_1000;
    } cases[] = {
        {"MMC3 32 KB", 4, 0, {0, 0, 32768, 0}, {{0x8000, 2}, {0x8001, 31}}, 31},
        {"MMC3 iNES 1: 8 KB", 4, ines1, {}, {{0x8000, 2}, {0x8001, 31}}, 7},
        {"MMC3 32 KB of CHR NVRAM", 4, 0, {0, 0, 0, 32768}, {{0x8000, 2}, {0x8001, 19}}, 19},
        {"Action 53 given 8 KB", 28, 0, {0, 0, 8192, 0}, {{0x5000, 0}, {0x8000, 3}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load_board(board, c.mapper, c.submapper, 128 * 1024, 0, c.ram), nullptr);
        board.apply(c.writes);
        EXPECT_EQ(board.chr_bank(0x1000, 10), c.bank_1k_at_1000);
    }
}

// The variants a submapper names, each against the same board without one.
TEST(Nes2Boards, Submappers) {
    struct Case {
        const char* name;
        int mapper, submapper;
        int prg_kb, chr_kb;
        uint32_t flags;
        std::vector<bus_write_t> writes;
        int prg_bits, prg_bank; // the bank of 2^prg_bits bytes at $8000 (bits 0: not checked)
        int chr_bits, chr_bank; // at PPU $0000
        std::optional<nt_layout_t> nametables;
        std::optional<bool> chr_on;
    } cases[] = {
        // A bus conflict ANDs the value with the ROM byte at the address:
        // each 2 KB page of PRG holds its number, so $C800 holds 57 ($39)
        // on UNROM (the last 16 KB) and 9 on AxROM (the first 32 KB).
        {"UNROM, bus conflicts", 2, 2, 128, 0, 0, {{0xC800, 0x07}}, 14, 1, 0, 0, {}, {}},
        {"UNROM, none", 2, 1, 128, 0, 0, {{0xC800, 0x07}}, 14, 7, 0, 0, {}, {}},
        {"UNROM, iNES 1", 2, ines1, 128, 0, 0, {{0xC800, 0x07}}, 14, 7, 0, 0, {}, {}},
        {"CNROM, bus conflicts", 3, 2, 32, 32, 0, {{0x8800, 0x03}}, 0, 0, 13, 1, {}, {}},
        {"CNROM, none", 3, 1, 32, 32, 0, {{0x8800, 0x03}}, 0, 0, 13, 3, {}, {}},
        {"AxROM, bus conflicts", 7, 2, 256, 0, 0, {{0xC800, 0x17}}, 15, 1, 0, 0, nt_single_0, {}},
        {"AxROM, none", 7, 0, 256, 0, 0, {{0xC800, 0x17}}, 15, 7, 0, 0, nt_single_1, {}},
        // Mapper 78: bit 3 is H/V on Holy Diver's wiring, a page on Cosmo Carrier's.
        {"78.3", 78, 3, 128, 64, 0, {{0x8000, 0x08}}, 0, 0, 0, 0, nt_vertical, {}},
        {"78.1", 78, 1, 128, 64, 0, {{0x8000, 0x08}}, 0, 0, 0, 0, nt_single_1, {}},
        {"78 iNES 1 without four-screen",
         78,
         ines1,
         128,
         64,
         0,
         {{0x8000, 0x08}},
         0,
         0,
         0,
         0,
         nt_single_1,
         {}},
        // 185.4-7: the CHR ROM answers for the low two bits 0-3.
        {"185.5 with 1", 185, 5, 32, 8, 0, {{0x8000, 0x01}}, 0, 0, 0, 0, {}, true},
        {"185.5 with 2", 185, 5, 32, 8, 0, {{0x8000, 0x02}}, 0, 0, 0, 0, {}, false},
        {"185.4 with 0", 185, 4, 32, 8, 0, {{0x8000, 0x00}}, 0, 0, 0, 0, {}, true},
        {"185.7 with $13", 185, 7, 32, 8, 0, {{0x8000, 0x13}}, 0, 0, 0, 0, {}, true},
        {"185 without a submapper, $13", 185, 0, 32, 8, 0, {{0x8000, 0x13}}, 0, 0, 0, 0, {}, false},
        // 32.1 (Major League) is one-screen whatever $9000 says.
        {"32.1", 32, 1, 128, 128, 0, {{0x9000, 0x01}}, 0, 0, 0, 0, nt_single_0, {}},
        {"32 without it", 32, 0, 128, 128, 0, {{0x9000, 0x01}}, 0, 0, 0, 0, nt_horizontal, {}},
        // 71.1 (Fire Hawk) has its one-screen register from power-on.
        {"71.1 at power-on",
         71,
         1,
         128,
         0,
         Mapper_Board::vertical,
         {},
         0,
         0,
         0,
         0,
         nt_single_0,
         {}},
        {"71 at power-on", 71, 0, 128, 0, Mapper_Board::vertical, {}, 0, 0, 0, 0, nt_vertical, {}},
        // 210.1 (Namco 175) has wired mirroring; 210.2 (340) mirrors from $E000.
        {"210.1", 210, 1, 128, 128, 0, {{0xE000, 0x40}}, 0, 0, 0, 0, nt_horizontal, {}},
        {"210.2 at power-on", 210, 2, 128, 128, 0, {}, 0, 0, 0, 0, nt_single_0, {}},
        {"210.2", 210, 2, 128, 128, 0, {{0xE000, 0x40}}, 0, 0, 0, 0, nt_vertical, {}},
        {"210 without a submapper",
         210,
         0,
         128,
         128,
         0,
         {{0xE000, 0x40}},
         0,
         0,
         0,
         0,
         nt_vertical,
         {}},
        // 34.1 (NINA-001): registers at $7FFD-$7FFF; 34.2 (BNROM): at $8000-$FFFF.
        {"34.1", 34, 1, 128, 64, 0, {{0x7FFD, 1}, {0x7FFE, 2}, {0x8000, 3}}, 15, 1, 12, 2, {}, {}},
        {"34.2", 34, 2, 128, 8, 0, {{0x7FFD, 1}, {0x8000, 3}}, 15, 3, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load_board(board, c.mapper, c.submapper, c.prg_kb * 1024, c.chr_kb * 1024,
                             {0, 8192, 0, 0}, c.flags),
                  nullptr);
        board.apply(c.writes);
        auto check = [&](const Mapper_Board& b) {
            if (c.prg_bits) {
                EXPECT_EQ(b.prg_bank(0x8000, c.prg_bits), c.prg_bank);
            }
            if (c.chr_bits) {
                EXPECT_EQ(b.chr_bank(0x0000, c.chr_bits), c.chr_bank);
            }
            if (c.nametables) {
                EXPECT_EQ(b.nametable_pages(), *c.nametables);
            }
            if (c.chr_on) {
                EXPECT_EQ(b.machine.ppu().pattern_byte(0x0123), *c.chr_on ? 0x00 : 0xFF);
            }
        };
        check(board);
        // The record brings the same back.
        Mapper_Board other;
        ASSERT_EQ(load_board(other, c.mapper, c.submapper, c.prg_kb * 1024, c.chr_kb * 1024,
                             {0, 8192, 0, 0}, c.flags),
                  nullptr);
        other.load_regs(board.save_regs());
        check(other);
    }
}

// NINA-001's registers lie over its RAM, which keeps what was written.
TEST(Nes2Boards, Nina001RamTakesTheRegisterWrites) {
    Mapper_Board board;
    ASSERT_EQ(load_board(board, 34, 1, 128 * 1024, 64 * 1024, {0, 8192, 0, 0}), nullptr);
    board.write(0x7FFF, 0x05);
    board.write(0x6000, 0x77);
    EXPECT_EQ(board.read(0x7FFF), 0x05);
    EXPECT_EQ(board.read(0x6000), 0x77);
    EXPECT_EQ(board.chr_bank(0x1000, 12), 5);
}

// MMC6 (4.1): 1 KB inside the chip at $7000-$7FFF, repeated; $8000 bit 5
// turns it on, $A001 enables reading and writing each 512-byte half.
TEST(Nes2Boards, Mmc6Ram) {
    struct Case {
        const char* name;
        std::vector<bus_write_t> setup;
        int low, high; // what $7000 and $7200 read after writing $11 and $22
    } cases[] = {
        {"off", {{0xA001, 0xF0}}, 0x70, 0x72},
        {"on, both halves", {{0x8000, 0x20}, {0xA001, 0xF0}}, 0x11, 0x22},
        {"$A001 before the RAM is on is ignored", {{0xA001, 0xF0}, {0x8000, 0x20}}, 0x70, 0x72},
        {"low half only: the high one reads 0", {{0x8000, 0x20}, {0xA001, 0x30}}, 0x11, 0x00},
        {"high half read-only", {{0x8000, 0x20}, {0xA001, 0xB0}}, 0x11, 0xFF},
        {"write enable without read enable writes nothing",
         {{0x8000, 0x20}, {0xA001, 0xD0}},
         0x00,
         0x22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load_board(board, 4, 1, 128 * 1024, 128 * 1024, {0, 1024, 0, 0}), nullptr);
        board.apply(c.setup);
        board.write(0x7000, 0x11);
        board.write(0x7200, 0x22);
        EXPECT_EQ(board.read(0x7000), c.low);
        EXPECT_EQ(board.read(0x7200), c.high);
        EXPECT_EQ(board.read(0x6000), 0x60) << "nothing below $7000";
    }
    // What was written is mirrored through $7000-$7FFF and kept by snapshots.
    Mapper_Board board;
    ASSERT_EQ(load_board(board, 4, 1, 128 * 1024, 128 * 1024, {0, 1024, 0, 0}), nullptr);
    board.apply({{0x8000, 0x20}, {0xA001, 0xF0}});
    board.write(0x7C05, 0x99);
    EXPECT_EQ(board.read(0x7005), 0x99);
    EXPECT_EQ(board.machine.save_ram_size(), 1024);
    Nes_Free_Snapshot snap;
    board.machine.save_state(&snap);
    EXPECT_EQ(snap.sram_size, 1024);
    EXPECT_EQ(snap.sram[5], 0x99);
}

// Banks past the end of a ROM of another size than a power of two show its
// smaller chips again: 48 KB of PRG is 32 + 16, 24 KB of CHR 16 + 8.
TEST(Nes2Boards, RomsOfOtherSizesMirrorAsAddressLinesDo) {
    Mapper_Board unrom;
    ASSERT_EQ(load_board(unrom, 2, ines1, 48 * 1024, 0), nullptr);
    EXPECT_EQ(unrom.prg_bank(0xC000, 14), 2) << "the last bank";
    unrom.write(0x8000, 3);
    EXPECT_EQ(unrom.prg_bank(0x8000, 14), 2);
    unrom.write(0x8000, 4);
    EXPECT_EQ(unrom.prg_bank(0x8000, 14), 0);

    Mapper_Board cnrom;
    ASSERT_EQ(load_board(cnrom, 3, ines1, 32 * 1024, 24 * 1024), nullptr);
    cnrom.write(0x8000, 3);
    EXPECT_EQ(cnrom.chr_bank(0x0000, 13), 2);
    cnrom.write(0x8000, 2);
    EXPECT_EQ(cnrom.chr_bank(0x0000, 13), 2);
    cnrom.write(0x8000, 1);
    EXPECT_EQ(cnrom.chr_bank(0x0000, 13), 1);
}

// AxROM's 512 KB boards use a fourth bank bit.
TEST(Nes2Boards, AxromUsesFourBankBits) {
    Mapper_Board board;
    ASSERT_EQ(load_board(board, 7, ines1, 512 * 1024, 0), nullptr);
    board.write(0x8000, 0x0F);
    EXPECT_EQ(board.prg_bank(0x8000, 15), 15);
    board.write(0x8000, 0x09);
    EXPECT_EQ(board.prg_bank(0x8000, 15), 9);
}

} // namespace
