// The mapper framework (power-on layout, bank functions, register records),
// the registry, and the discrete-logic boards.

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/mapper_board.h"

namespace {

// A board that lets a test call the bank functions directly.
class Probe_Mapper : public Nes_Mapper {
public:
    void write(cpu_time_t, uint32_t, int) override {}
    void rebuild_banks() override {}
    void prg(uint32_t address, int bits, int bank) { select_prg(address, bits, bank); }
    void chr(uint32_t address, int bits, int bank) { select_chr(address, bits, bank); }
};

// Numbers no real board uses here.
constexpr int probe_number = 254;
constexpr int no_memory_number = 253;

Nes_Mapper* new_probe() {
    return new (std::nothrow) Probe_Mapper;
}
Nes_Mapper* new_nothing() {
    return nullptr;
}

void register_test_boards() {
    static bool done = false;
    if (done) return;
    done = true;
    Nes_Mapper::add_mapper_type(probe_number, new_probe);
    Nes_Mapper::add_mapper_type(no_memory_number, new_nothing);
}

Probe_Mapper& probe(Mapper_Board& board) {
    return *static_cast<Probe_Mapper*>(board.machine.mapper());
}

constexpr int built_in_numbers[] = {0, 1, 2, 3, 4, 7};
constexpr int extra_numbers[] = {
    11, 34, 66, 71, 87, 232, 5, 19, 156,
    // latch, simple ASIC and homebrew boards
    13, 28, 30, 32, 70, 78, 79, 89, 93, 111, 113, 140, 144, 152, 180, 184, 185, 193,
    // multicart, Sachen, TXC, licensed latch and unlicensed boards
    15, 31, 36, 38, 41, 43, 46, 51, 57, 58, 61, 62, 72, 77, 86, 92, 94, 96, 97, 107, 132, 133, 136,
    137, 138, 139, 141, 143, 145, 146, 147, 148, 149, 150, 163, 172, 173, 200, 201, 202, 203, 204,
    205, 208, 212, 213, 214, 225, 226, 227, 228, 229, 230, 231, 233, 234, 235, 240, 241, 242, 243,
    244, 246,
    // J.Y. ASIC, Jaleco, Taito, Namco, NES-EVENT, MMC3 boards with CHR RAM
    // beside the ROM, more unlicensed boards
    90, 209, 211, 18, 82, 95, 105, 74, 191, 192, 194, 195, 250, 112, 164, 166, 167, 171, 177, 178,
    218};

} // namespace

// Framework

TEST(MapperFramework, PowerOnLayoutFollowsHeader) {
    struct Case {
        const char* name;
        int mapper;
        int32_t prg_kb;
        uint32_t flags;
        int bank_8000, bank_c000; // 16 KB banks
        nt_layout_t nt;
    } cases[] = {
        {"32 KB vertical", 0, 32, Mapper_Board::vertical, 0, 1, nt_vertical},
        {"16 KB horizontal: same 16 KB twice", 0, 16, 0, 0, 0, nt_horizontal},
        {"four-screen", 0, 32, Mapper_Board::four_screen, 0, 1, nt_four},
        {"four-screen wins over vertical", 0, 32,
         Mapper_Board::four_screen | Mapper_Board::vertical, 0, 1, nt_four},
        {"first and last of 128 KB", 2, 128, 0, 0, 7, nt_horizontal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(c.mapper, c.prg_kb * 1024, 8192, c.flags), nullptr);
        EXPECT_EQ(board.prg_bank(0x8000, 14), c.bank_8000);
        EXPECT_EQ(board.prg_bank(0xC000, 14), c.bank_c000);
        EXPECT_EQ(board.chr_bank(0x0000, 13), 0);
        EXPECT_EQ(board.nametable_pages(), c.nt);
    }
}

TEST(MapperFramework, SelectPrgNormalisesBankNumbers) {
    register_test_boards();
    struct Case {
        const char* name;
        int32_t prg_kb;
        uint32_t address;
        int bits;
        int bank;
        int expected; // bank of the same size at address
    } cases[] = {
        {"-1 is the last bank", 128, 0x8000, 14, -1, 7},
        {"too large wraps", 128, 0x8000, 14, 9, 1},
        {"below -count wraps", 128, 0x8000, 14, -9, 7},
        {"-2 x count", 128, 0xC000, 14, -16, 0},
        {"32 KB bank", 128, 0x8000, 15, 5, 1},
        {"8 KB bank from the end", 128, 0xA000, 13, -3, 13},
        {"2 KB bank", 32, 0x9800, 11, 37, 5},
        {"16 KB of PRG, -2", 16, 0x8000, 14, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(probe_number, c.prg_kb * 1024, 8192), nullptr);
        probe(board).prg(c.address, c.bits, c.bank);
        EXPECT_EQ(board.prg_bank(c.address, c.bits), c.expected);
    }
}

TEST(MapperFramework, BankLargerThanPrgShowsItRepeated) {
    register_test_boards();
    for (int bank : {0, 1, 3, -1, -2, -100}) {
        SCOPED_TRACE(bank);
        Mapper_Board board;
        ASSERT_EQ(board.load(probe_number, 16 * 1024, 8192), nullptr);
        // Something else at $C000 first, so that the ROM must replace it.
        static const std::vector<uint8_t> other(0x4000, 0xEE);
        board.machine.map_cpu_pages(0xC000, 0x4000, other.data());
        ASSERT_EQ(board.machine.peek(0xC000), 0xEE);
        probe(board).prg(0x8000, 15, bank);
        EXPECT_EQ(board.prg_bank(0x8000, 14), 0);
        EXPECT_EQ(board.prg_bank(0xC000, 14), 0);
    }
}

TEST(MapperFramework, PrgAt6000EndsSaveRamThere) {
    register_test_boards();
    Mapper_Board board;
    ASSERT_EQ(board.load(probe_number, 32 * 1024, 8192), nullptr);
    board.machine.set_save_ram_mode(true, false);
    board.write(0x6000, 0x55);
    ASSERT_EQ(board.read(0x6000), 0x55);

    probe(board).prg(0x6000, 13, 1);
    EXPECT_EQ(board.prg_bank(0x6000, 13), 1);
    EXPECT_EQ(board.read(0x6000), 4); // ROM page 4, the start of 8 KB bank 1
    board.write(0x6000, 0x99);
    EXPECT_EQ(board.read(0x6000), 4);
}

TEST(MapperFramework, SelectChrWrapsBankNumbers) {
    register_test_boards();
    struct Case {
        const char* name;
        int32_t chr_kb; // 0: CHR RAM
        uint32_t address;
        int bits;
        int bank;
        int expected;
    } cases[] = {
        {"8 KB too large", 32, 0x0000, 13, 5, 1},
        {"8 KB negative", 32, 0x0000, 13, -5, 3},
        {"1 KB last", 32, 0x0400, 10, -1, 31},
        {"4 KB upper half", 32, 0x1000, 12, 9, 1},
        {"CHR RAM has one 8 KB bank", 0, 0x0000, 13, 3, 0},
        {"CHR RAM 1 KB bank", 0, 0x1C00, 10, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(probe_number, 32 * 1024, c.chr_kb * 1024), nullptr);
        probe(board).chr(c.address, c.bits, c.bank);
        EXPECT_EQ(board.chr_bank(c.address, c.bits), c.expected);
    }
}

TEST(MapperFramework, CartridgeWithoutPrgIsRefused) {
    Mapper_Board board;
    EXPECT_STREQ(board.load(0, 0, 8192), "Cartridge has no PRG ROM");
    EXPECT_EQ(board.machine.cartridge(), nullptr);
    EXPECT_EQ(board.machine.mapper(), nullptr);
}

TEST(MapperFramework, RecordSizes) {
    Nes_Mapper::add_extra_mapper_types();
    struct Case {
        int mapper;
        uint32_t size;
    } cases[] = {{0, 0},  {1, 6},  {2, 1},  {3, 1},  {4, 15},  {7, 1},   {11, 1},
                 {34, 1}, {66, 1}, {71, 3}, {87, 1}, {232, 2}, {5, 104}, {156, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapper);
        Mapper_Board board;
        ASSERT_EQ(board.load(c.mapper, 128 * 1024, 32 * 1024), nullptr);
        EXPECT_EQ(board.save_regs().count, c.size);
    }
}

TEST(MapperFramework, RecordLongerThanBlockIsCut) {
    Mapper_Board board;
    ASSERT_EQ(board.load(3, 32 * 1024, 64 * 1024), nullptr);
    board.load_regs(mapper_record({0x05, 0x77, 0x99}));
    EXPECT_EQ(board.chr_bank(0, 13), 5);
    mapper_regs_t saved = board.save_regs();
    EXPECT_EQ(saved.count, 1u);
    EXPECT_EQ(saved.data[0], 0x05);
    EXPECT_EQ(saved.data[1], 0); // nothing beyond the block was kept

    mapper_regs_t huge = mapper_record({0x03});
    huge.count = 0xFFFFFFFF;
    board.load_regs(huge);
    EXPECT_EQ(board.chr_bank(0, 13), 3);
}

TEST(MapperFramework, RecordShorterThanBlockLeavesZeros) {
    Nes_Mapper::add_extra_mapper_types();
    Mapper_Board board;
    ASSERT_EQ(board.load(71, 128 * 1024, 0, Mapper_Board::vertical), nullptr);
    board.write(0xC000, 6);
    board.write(0x9000, 0x10);
    ASSERT_EQ(board.nametable_pages(), nt_single_1);

    board.load_regs(mapper_record({0x04}));
    EXPECT_EQ(board.prg_bank(0x8000, 14), 4);
    EXPECT_EQ(board.nametable_pages(), nt_vertical); // mirroring byte 0: the header's again
    mapper_regs_t saved = board.save_regs();
    ASSERT_EQ(saved.count, 3u);
    EXPECT_EQ(saved.data[0], 4);
    EXPECT_EQ(saved.data[1], 0);
    EXPECT_EQ(saved.data[2], 0);
}

// Registry

TEST(MapperRegistry, UnknownNumbersAreUnsupported) {
    Nes_Mapper::add_extra_mapper_types();
    for (int n : {6, 8, 100, 255}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(Nes_Mapper::is_supported(n));
        Mapper_Board board;
        EXPECT_STREQ(board.load(n, 32 * 1024, 8192), "Unsupported mapper");
        EXPECT_EQ(board.machine.cartridge(), nullptr);
        EXPECT_EQ(board.machine.mapper(), nullptr);
    }
}

TEST(MapperRegistry, BuiltInNumbersLoad) {
    for (int n : built_in_numbers) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(Nes_Mapper::is_supported(n));
        Mapper_Board board;
        EXPECT_EQ(board.load(n, 128 * 1024, 32 * 1024), nullptr);
        EXPECT_NE(board.machine.mapper(), nullptr);
    }
}

TEST(MapperRegistry, ExtraNumbersLoadAfterRegistration) {
    Nes_Mapper::add_extra_mapper_types();
    Nes_Mapper::add_extra_mapper_types(); // a second call must not fill the table
    for (int n : extra_numbers) {
        SCOPED_TRACE(n);
        Mapper_Board board;
        EXPECT_EQ(board.load(n, 128 * 1024, 32 * 1024), nullptr);
    }
}

TEST(MapperRegistry, CreatorOutOfMemoryIsReported) {
    register_test_boards();
    Mapper_Board board;
    EXPECT_STREQ(board.load(no_memory_number, 32 * 1024, 8192), "Out of memory");
    EXPECT_EQ(board.machine.cartridge(), nullptr);
    EXPECT_EQ(board.machine.mapper(), nullptr);
}

namespace {

// Runs in a fresh process, where nothing has registered the extra boards yet.
bool extras_wait_for_registration() {
    for (int n : extra_numbers) {
        Mapper_Board board;
        if (Nes_Mapper::is_supported(n)) return false;
        emu_error_t err = board.load(n, 128 * 1024, 32 * 1024);
        if (!err || std::strcmp(err, "Unsupported mapper") != 0) return false;
    }
    Nes_Mapper::add_extra_mapper_types();
    for (int n : extra_numbers) {
        Mapper_Board board;
        if (board.load(n, 128 * 1024, 32 * 1024) != nullptr) return false;
    }
    return true;
}

} // namespace

TEST(MapperRegistryDeathTest, ExtraNumbersUnsupportedUntilRegistered) {
    // "threadsafe" runs the check in a newly started copy of this program, so
    // registrations made by other tests in this process do not count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(extras_wait_for_registration() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// Discrete-logic boards

namespace {

struct write_t {
    uint32_t address;
    uint8_t data;
};

struct Board_Case {
    const char* name;
    int mapper;
    int32_t prg_kb;
    int32_t chr_kb; // 0: CHR RAM
    uint32_t flags;
    std::vector<write_t> writes;
    int bank_8000, bank_c000; // 16 KB PRG banks
    int chr_8k;               // 8 KB CHR bank at $0000
    nt_layout_t nt;
};

const uint32_t v = Mapper_Board::vertical;

const Board_Case board_cases[] = {
    {"nrom ignores writes", 0, 32, 8, v, {{0x8000, 0xFF}, {0xC000, 1}}, 0, 1, 0, nt_vertical},
    {"unrom $C123 = 5", 2, 128, 0, v, {{0xC123, 5}}, 5, 7, 0, nt_vertical},
    {"unrom bank wraps", 2, 128, 0, 0, {{0x8000, 9}}, 1, 7, 0, nt_horizontal},
    {"unrom uses all eight bits", 2, 256, 0, 0, {{0x8000, 0x8F}}, 15, 15, 0, nt_horizontal},
    {"cnrom uses three bits", 3, 32, 64, 0, {{0x8000, 0xFF}}, 0, 1, 7, nt_horizontal},
    {"cnrom bank wraps", 3, 32, 32, 0, {{0xFFFF, 6}}, 0, 1, 2, nt_horizontal},
    {"aorom power-on", 7, 256, 0, v, {}, 0, 1, 0, nt_single_0},
    {"aorom 0x13", 7, 256, 0, v, {{0x8000, 0x13}}, 6, 7, 0, nt_single_1},
    {"aorom 0x13 then 0x03", 7, 256, 0, v, {{0x8000, 0x13}, {0xE000, 0x03}}, 6, 7, 0, nt_single_0},
    {"aorom on 16 KB of PRG", 7, 16, 0, 0, {{0x8000, 0x01}}, 0, 0, 0, nt_single_0},
    {"color dreams power-on", 11, 64, 128, v, {}, 0, 1, 0, nt_vertical},
    {"color dreams 0x35", 11, 64, 128, v, {{0x8000, 0x35}}, 2, 3, 3, nt_vertical},
    {"nina1 uses all eight bits", 34, 128, 8, 0, {{0x8000, 0xFF}}, 6, 7, 0, nt_horizontal},
    {"gnrom 0x21", 66, 128, 32, v, {{0x8000, 0x21}}, 4, 5, 1, nt_vertical},
    {"camerica ignores $8000", 71, 128, 0, v, {{0x8000, 5}, {0xA000, 5}}, 0, 7, 0, nt_vertical},
    {"camerica $C000", 71, 128, 0, v, {{0xC000, 5}}, 5, 7, 0, nt_vertical},
    {"camerica $9000 = 0x10", 71, 128, 0, v, {{0x9000, 0x10}}, 0, 7, 0, nt_single_1},
    {"camerica $9FFF back to page 0",
     71,
     128,
     0,
     v,
     {{0x9000, 0x10}, {0x9FFF, 0}},
     0,
     7,
     0,
     nt_single_0},
    {"mapper 87 $6000 = 0x02", 87, 32, 32, 0, {{0x6000, 0x02}}, 0, 1, 1, nt_horizontal},
    {"mapper 87 only at $6000",
     87,
     32,
     32,
     0,
     {{0x6001, 2}, {0x7000, 2}, {0x8000, 2}},
     0,
     1,
     0,
     nt_horizontal},
    {"mapper 87 bank wraps", 87, 32, 32, 0, {{0x6000, 0x0E}}, 0, 1, 3, nt_horizontal},
    {"quattro power-on", 232, 256, 8, 0, {}, 3, 3, 0, nt_horizontal},
    {"quattro block then page",
     232,
     256,
     8,
     0,
     {{0x8000, 0x08}, {0xC000, 0x01}},
     5,
     7,
     0,
     nt_horizontal},
    {"quattro last block",
     232,
     256,
     8,
     0,
     {{0xBFFF, 0x18}, {0xFFFF, 0x02}},
     14,
     15,
     0,
     nt_horizontal},
};

void expect_layout(const Mapper_Board& board, const Board_Case& c) {
    EXPECT_EQ(board.prg_bank(0x8000, 14), c.bank_8000);
    EXPECT_EQ(board.prg_bank(0xC000, 14), c.bank_c000);
    EXPECT_EQ(board.chr_bank(0x0000, 13), c.chr_8k);
    EXPECT_EQ(board.nametable_pages(), c.nt);
}

} // namespace

TEST(MapperDiscrete, RegisterEffects) {
    Nes_Mapper::add_extra_mapper_types();
    for (const Board_Case& c : board_cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(c.mapper, c.prg_kb * 1024, c.chr_kb * 1024, c.flags), nullptr);
        for (const write_t& w : c.writes) board.write(w.address, w.data);
        expect_layout(board, c);
    }
}

TEST(MapperDiscrete, SnapshotRestoresTheSameLayout) {
    Nes_Mapper::add_extra_mapper_types();
    for (const Board_Case& c : board_cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(board.load(c.mapper, c.prg_kb * 1024, c.chr_kb * 1024, c.flags), nullptr);
        for (const write_t& w : c.writes) board.write(w.address, w.data);
        mapper_regs_t saved = board.save_regs();

        board.machine.reset(true, true);
        board.load_regs(saved);
        expect_layout(board, c);

        // A different machine with the same cartridge, too.
        Mapper_Board other;
        ASSERT_EQ(other.load(c.mapper, c.prg_kb * 1024, c.chr_kb * 1024, c.flags), nullptr);
        other.load_regs(saved);
        expect_layout(other, c);
    }
}

TEST(MapperDiscrete, UnromHasSaveRam) {
    Mapper_Board board;
    ASSERT_EQ(board.load(2, 128 * 1024, 0), nullptr);
    EXPECT_EQ(board.read(0x6000), 0xFF);
    EXPECT_EQ(board.read(0x7FFF), 0xFF);
    board.write(0x6000, 0x12);
    board.write(0x7FFF, 0x34);
    EXPECT_EQ(board.read(0x6000), 0x12);
    EXPECT_EQ(board.read(0x7FFF), 0x34);
}

TEST(MapperDiscrete, BoardsWithoutSaveRamShowOpenBusAt6000) {
    Nes_Mapper::add_extra_mapper_types();
    for (int n : {0, 3, 87}) {
        SCOPED_TRACE(n);
        Mapper_Board board;
        ASSERT_EQ(board.load(n, 32 * 1024, 32 * 1024), nullptr);
        board.write(0x6001, 0x55);
        board.write(0x7000, 0x55);
        EXPECT_EQ(board.read(0x6001), 0x60);
        EXPECT_EQ(board.read(0x7000), 0x70);
    }
}

TEST(MapperDiscrete, CamericaReturnsToHeaderMirroringOnReset) {
    Nes_Mapper::add_extra_mapper_types();
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        Mapper_Board board;
        ASSERT_EQ(board.load(71, 128 * 1024, 0, Mapper_Board::vertical), nullptr);
        board.write(0x9000, 0x10);
        board.write(0xC000, 3);
        board.machine.reset(full, false);
        EXPECT_EQ(board.nametable_pages(), nt_vertical);
        EXPECT_EQ(board.prg_bank(0x8000, 14), 0);
        board.write(0x9000, 0x00);
        EXPECT_EQ(board.nametable_pages(), nt_single_0);
    }
}

TEST(MapperDiscrete, Mapper87SnapshotKeepsChrBank) {
    Nes_Mapper::add_extra_mapper_types();
    Mapper_Board board;
    ASSERT_EQ(board.load(87, 32 * 1024, 32 * 1024), nullptr);
    board.write(0x6000, 0x02);
    board.write(0x6001, 0x04);
    mapper_regs_t saved = board.save_regs();
    EXPECT_EQ(saved.data[0], 0x02);

    Mapper_Board other;
    ASSERT_EQ(other.load(87, 32 * 1024, 32 * 1024), nullptr);
    other.load_regs(saved);
    EXPECT_EQ(other.chr_bank(0, 13), 1);
    // The $6000 latch still answers after a restore.
    other.write(0x6000, 0x04);
    EXPECT_EQ(other.chr_bank(0, 13), 2);
}
