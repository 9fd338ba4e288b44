// The J.Y. ASIC, Jaleco SS88006, Taito X1-017, Namco 3425, NES-EVENT, the
// MMC3 boards with CHR RAM beside the ROM and the unlicensed register boards
// on the bus: every bank field and mirroring bit, their records, the
// NES-EVENT timer and the quirks the cartridges do not reach (the other
// counters: more_asic_counters_test.cpp).

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/mappers/nes_mapper.h"
#include "io/snapshot.h"
#include "tests/support/board_layouts.h"

namespace {

constexpr uint32_t v = Mapper_Board::vertical;

// The five serial writes that load an MMC1 register with value.
std::vector<bus_write_t> serial(uint32_t address, int value) {
    std::vector<bus_write_t> w;
    for (int i = 0; i < 5; i++) w.push_back({address, uint8_t((value >> i) & 1)});
    return w;
}

std::vector<bus_write_t> cat(std::initializer_list<std::vector<bus_write_t>> parts) {
    std::vector<bus_write_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The serial writes applied 4 clocks apart from time on, as a program makes
// them; returns the time of the last.
cpu_time_t apply_serial(Mapper_Board& board, uint32_t address, int value, cpu_time_t time) {
    for (const bus_write_t& w : serial(address, value)) {
        board.write(w.address, w.data, time);
        time += 4;
    }
    return time - 4;
}

// NES-EVENT's unlock: CHR register 0 with bit 4 set, then clear.
std::vector<bus_write_t> event_unlock() {
    return cat({serial(0xA000, 0x10), serial(0xA000, 0x00)});
}

const Layout_Case layout_cases[] = {
    // J.Y. ASIC: 512 KB of PRG and CHR unless named.
    {"90 power-on: 32 KB, last bank", 90, 512, 512, 0, {}, prg_32k(15), chr_run(0), nt_vertical},
    {"90 8 KB layout",
     90,
     512,
     512,
     0,
     {{0xD000, 0x02}, {0x8000, 5}, {0x8001, 9}, {0x8006, 13}},
     {5, 9, 13, 63},
     chr_run(0),
     nt_vertical},
    {"90 last bank from $8003",
     90,
     512,
     512,
     0,
     {{0xD000, 0x06}, {0x8003, 20}},
     {0, 0, 0, 20},
     chr_run(0),
     nt_vertical},
    {"90 16 KB layout",
     90,
     512,
     512,
     0,
     {{0xD000, 0x01}, {0x8001, 3}},
     {6, 7, 62, 63},
     chr_run(0),
     nt_vertical},
    {"90 32 KB from $8003",
     90,
     512,
     512,
     0,
     {{0xD000, 0x04}, {0x8003, 2}},
     prg_32k(2),
     chr_run(0),
     nt_vertical},
    {"90 reversed 8 KB layout",
     90,
     512,
     512,
     0,
     {{0xD000, 0x03}, {0x8000, 0x40}, {0x8001, 0x06}, {0x8002, 0x01}},
     {1, 48, 0, 63},
     chr_run(0),
     nt_vertical},
    {"90 outer PRG A19",
     90,
     2048,
     512,
     0,
     {{0xD000, 0x02}, {0xD003, 0x02}, {0x8000, 5}},
     {69, 64, 64, 127},
     chr_run(0),
     nt_vertical},
    {"90 $6000 ROM leaves $8000 alone",
     90,
     512,
     512,
     0,
     {{0xD000, 0x82}, {0x8003, 7}},
     {0, 0, 0, 63},
     chr_run(0),
     nt_vertical},
    {"90 1 KB CHR with high bytes",
     90,
     512,
     512,
     0,
     {{0xD000, 0x18}, {0x9000, 0x05}, {0xA000, 0x01}, {0x9001, 7}, {0x9007, 0xFE}},
     prg_32k(15),
     {261, 7, 0, 0, 0, 0, 0, 254},
     nt_vertical},
    {"90 2 KB CHR",
     90,
     512,
     512,
     0,
     {{0xD000, 0x10}, {0x9000, 3}, {0x9002, 10}, {0x9004, 0x81}},
     prg_32k(15),
     {6, 7, 20, 21, 258, 259, 0, 1},
     nt_vertical},
    {"90 4 KB CHR",
     90,
     512,
     512,
     0,
     {{0xD000, 0x08}, {0x9000, 2}, {0x9004, 5}, {0x9001, 9}},
     prg_32k(15),
     chr_halves(2, 5),
     nt_vertical},
    {"90 8 KB CHR", 90, 512, 512, 0, {{0x9000, 35}}, prg_32k(15), chr_run(280), nt_vertical},
    {"90 CHR block mode",
     90,
     512,
     512,
     0,
     {{0xD000, 0x18}, {0xD003, 0x21}, {0x9000, 5}, {0xA000, 0x7F}},
     prg_32k(15),
     {261, 256, 256, 256, 256, 256, 256, 256},
     nt_vertical},
    {"90 horizontal", 90, 512, 512, 0, {{0xD001, 1}}, prg_32k(15), chr_run(0), nt_horizontal},
    {"90 page 0", 90, 512, 512, 0, {{0xD001, 2}}, prg_32k(15), chr_run(0), nt_single_0},
    {"90 page 1", 90, 512, 512, 0, {{0xD001, 3}}, prg_32k(15), chr_run(0), nt_single_1},
    {"90 ignores the ROM nametable bit",
     90,
     512,
     512,
     0,
     {{0xD000, 0x20}, {0xD001, 1}, {0xB000, 0x81}},
     prg_32k(15),
     chr_run(0),
     nt_horizontal},
    {"209 console pages from the nametable registers",
     209,
     512,
     512,
     0,
     {{0xD000, 0x20}, {0xB000, 1}, {0xB001, 0}, {0xB002, 1}, {0xB003, 1}},
     prg_32k(15),
     chr_run(0),
     {1, 0, 1, 1}},

    // Jaleco SS88006: 256 KB of PRG and CHR.
    {"18 power-on", 18, 256, 256, 0, {}, {0, 0, 0, 31}, chr_1k_t{}, nt_horizontal},
    {"18 PRG nibbles",
     18,
     256,
     256,
     0,
     {{0x8FFC, 5}, {0x8001, 1}, {0x8002, 0x0A}, {0x8003, 0}, {0x9000, 3}, {0x9001, 1}},
     {21, 10, 19, 31},
     chr_1k_t{},
     nt_horizontal},
    {"18 CHR nibbles",
     18,
     256,
     256,
     0,
     {{0xA000, 0x0B},
      {0xA001, 0x0C},
      {0xA002, 1},
      {0xB000, 2},
      {0xB002, 3},
      {0xC000, 4},
      {0xC002, 5},
      {0xD000, 6},
      {0xD002, 0x0F},
      {0xD003, 0x0F}},
     {0, 0, 0, 31},
     {203, 1, 2, 3, 4, 5, 6, 255},
     nt_horizontal},
    {"18 vertical", 18, 256, 256, 0, {{0xF002, 1}}, {0, 0, 0, 31}, chr_1k_t{}, nt_vertical},
    {"18 page 0", 18, 256, 256, 0, {{0xF002, 2}}, {0, 0, 0, 31}, chr_1k_t{}, nt_single_0},
    {"18 page 1", 18, 256, 256, 0, {{0xFFFE, 3}}, {0, 0, 0, 31}, chr_1k_t{}, nt_single_1},

    // Taito X1-017: 256 KB of PRG and CHR.
    {"82 power-on", 82, 256, 256, 0, {}, {0, 0, 0, 31}, {0, 1, 0, 1, 0, 0, 0, 0}, nt_horizontal},
    {"82 PRG from bits 2-7",
     82,
     256,
     256,
     0,
     {{0x7EFA, 0x14}, {0x7EFB, 0x27}, {0x7EFC, 0x33}},
     {5, 9, 12, 31},
     {0, 1, 0, 1, 0, 0, 0, 0},
     nt_horizontal},
    {"82 CHR",
     82,
     256,
     256,
     0,
     {{0x7EF0, 0x0A}, {0x7EF1, 0x15}, {0x7EF2, 40}, {0x7EF3, 41}, {0x7EF4, 42}, {0x7EF5, 43}},
     {0, 0, 0, 31},
     {10, 11, 20, 21, 40, 41, 42, 43},
     nt_horizontal},
    {"82 halves swapped, vertical",
     82,
     256,
     256,
     0,
     {{0x7EF0, 0x0A},
      {0x7EF1, 0x15},
      {0x7EF2, 40},
      {0x7EF3, 41},
      {0x7EF4, 42},
      {0x7EF5, 43},
      {0x7EF6, 3}},
     {0, 0, 0, 31},
     {40, 41, 42, 43, 10, 11, 20, 21},
     nt_vertical},

    // Namco 3425: 128 KB of PRG, 32 KB of CHR.
    {"95 power-on", 95, 128, 32, 0, {}, {0, 1, 14, 15}, {0, 1, 2, 3, 4, 5, 6, 7}, nt_single_0},
    {"95 R0 and R1 bit 5 pick the pages",
     95,
     128,
     32,
     0,
     {{0x8000, 0}, {0x8001, 0x22}, {0x8000, 1}, {0x8001, 0x04}, {0x8000, 2}, {0x8001, 0x3F}},
     {0, 1, 14, 15},
     {2, 3, 4, 5, 31, 5, 6, 7},
     {1, 1, 0, 0}},
    {"95 the lower slots",
     95,
     128,
     32,
     v,
     {{0x8000, 1}, {0x8001, 0x26}, {0x8000, 7}, {0x8001, 9}},
     {0, 9, 14, 15},
     {0, 1, 6, 7, 4, 5, 6, 7},
     {0, 0, 1, 1}},

    // NES-EVENT: 256 KB of PRG, CHR RAM.
    {"105 locked at power-on", 105, 256, 0, 0, serial(0xA000, 0x04), prg_32k(0), chr_run(0),
     nt_horizontal},
    {"105 first chip after the unlock", 105, 256, 0, 0, cat({event_unlock(), serial(0xA000, 0x04)}),
     prg_32k(2), chr_run(0), nt_horizontal},
    {"105 second chip, 16 KB layout",
     105,
     256,
     0,
     0,
     cat({event_unlock(), serial(0xA000, 0x08), serial(0xE000, 3)}),
     {22, 23, 30, 31},
     chr_run(0),
     nt_horizontal},
    {"105 second chip, $C000 switched",
     105,
     256,
     0,
     0,
     cat({event_unlock(), serial(0xA000, 0x08), serial(0x8000, 0x0A), serial(0xE000, 3)}),
     {16, 17, 22, 23},
     chr_run(0),
     nt_vertical},
    {"105 second chip, 32 KB", 105, 256, 0, 0,
     cat({event_unlock(), serial(0xA000, 0x08), serial(0x8000, 0x01), serial(0xE000, 3)}),
     prg_32k(5), chr_run(0), nt_single_1},

    // MMC3 with CHR RAM beside 256 KB of CHR ROM: the RAM's 1 KB pages
    // follow the ROM's 256.
    {"74 banks 8 and 9",
     74,
     256,
     256,
     0,
     {{0x8000, 0},
      {0x8001, 8},
      {0x8000, 2},
      {0x8001, 8},
      {0x8000, 3},
      {0x8001, 9},
      {0x8000, 4},
      {0x8001, 10}},
     {0, 1, 30, 31},
     {256, 257, 2, 3, 256, 257, 10, 7},
     nt_horizontal},
    {"191 bit 7",
     191,
     256,
     256,
     0,
     {{0x8000, 2}, {0x8001, 0x81}, {0x8000, 3}, {0x8001, 0x7F}},
     {0, 1, 30, 31},
     {0, 1, 2, 3, 257, 127, 6, 7},
     nt_horizontal},
    {"192 banks 8-11",
     192,
     256,
     256,
     0,
     {{0x8000, 2}, {0x8001, 0x0B}, {0x8000, 3}, {0x8001, 0x0C}},
     {0, 1, 30, 31},
     {0, 1, 2, 3, 259, 12, 6, 7},
     nt_horizontal},
    {"194 banks 0 and 1",
     194,
     256,
     256,
     0,
     {{0x8000, 2}, {0x8001, 1}, {0x8000, 3}, {0x8001, 2}},
     {0, 1, 30, 31},
     {256, 257, 2, 3, 257, 2, 6, 7},
     nt_horizontal},
    {"195 banks 0-3, CHR halves swapped",
     195,
     256,
     256,
     0,
     {{0x8000, 2}, {0x8001, 3}, {0x8000, 0x83}, {0x8001, 4}},
     {0, 1, 30, 31},
     {259, 4, 6, 7, 256, 257, 258, 259},
     nt_horizontal},
    // Mapper 250: the address carries register and value.
    {"250 registers through the address",
     250,
     256,
     256,
     v,
     {{0x8006, 0}, {0x8409, 0}, {0x8007, 0}, {0x8C05, 0xFF}, {0xA001, 0}},
     {9, 5, 30, 31},
     {0, 1, 2, 3, 4, 5, 6, 7},
     nt_horizontal},
    {"250 $A000 through A10 clear is mirroring",
     250,
     256,
     256,
     v,
     {{0xA000, 0x55}},
     {0, 1, 30, 31},
     {0, 1, 2, 3, 4, 5, 6, 7},
     nt_vertical},

    // Unlicensed register boards.
    {"112 power-on", 112, 256, 256, 0, {}, {0, 0, 30, 31}, {0, 1, 0, 1, 0, 0, 0, 0}, nt_vertical},
    {"112 every register",
     112,
     256,
     256,
     0,
     {{0x8000, 0},
      {0xA000, 5},
      {0x8000, 1},
      {0xA000, 7},
      {0x8000, 2},
      {0xA000, 0x10},
      {0x8000, 3},
      {0xA000, 0x21},
      {0x8000, 4},
      {0xA000, 100},
      {0x8000, 5},
      {0xA000, 101},
      {0x8000, 6},
      {0xA000, 102},
      {0x8000, 7},
      {0xA000, 103},
      {0xC000, 0xF0},
      {0xE000, 1}},
     {5, 7, 30, 31},
     {16, 17, 32, 33, 100, 101, 102, 103},
     nt_horizontal},
    {"164 power-on in the last bank", 164, 1024, 0, 0, {}, prg_32k(31), chr_run(0), nt_horizontal},
    {"164 both registers",
     164,
     1024,
     0,
     0,
     {{0x5000, 0x03}, {0x5100, 0x01}, {0x5300, 0x07}},
     prg_32k(19),
     chr_run(0),
     nt_horizontal},
    {"164 address bits 8-9 pick the register",
     164,
     1024,
     0,
     v,
     {{0x5CFF, 0x02}, {0x5D00, 0x00}},
     prg_32k(2),
     chr_run(0),
     nt_vertical},
    {"166 power-on", 166, 512, 0, 0, {}, {0, 1, 14, 15}, chr_run(0), nt_horizontal},
    {"166 UNROM", 166, 512, 0, 0, {{0xC000, 5}}, {10, 11, 14, 15}, chr_run(0), nt_horizontal},
    {"166 $8000 fixed",
     166,
     512,
     0,
     0,
     {{0xC000, 5}, {0xA000, 0x04}},
     {62, 63, 10, 11},
     chr_run(0),
     nt_horizontal},
    {"166 32 KB, XORed",
     166,
     512,
     0,
     0,
     {{0xC000, 0x07}, {0xE000, 0x02}, {0xA000, 0x08}},
     {8, 9, 10, 11},
     chr_run(0),
     nt_horizontal},
    {"166 A19 from R0 ^ R1",
     166,
     1024,
     0,
     0,
     {{0x8000, 0x10}, {0xA000, 0x08}, {0xC000, 5}},
     {72, 73, 74, 75},
     chr_run(0),
     nt_horizontal},
    {"167 power-on", 167, 1024, 0, 0, {}, {0, 1, 64, 65}, chr_run(0), nt_horizontal},
    {"167 32 KB, odd bank first",
     167,
     512,
     0,
     0,
     {{0xA000, 0x08}, {0xC000, 5}},
     {10, 11, 8, 9},
     chr_run(0),
     nt_horizontal},
    {"171 two 4 KB banks",
     171,
     32,
     128,
     0,
     {{0xF000, 3}, {0xF080, 5}, {0xE000, 7}, {0xF17F, 3}},
     prg_32k(0),
     chr_halves(3, 5),
     nt_horizontal},
    {"177 bank and horizontal",
     177,
     1024,
     0,
     v,
     {{0x8000, 0x25}},
     prg_32k(5),
     chr_run(0),
     nt_horizontal},
    {"177 bank 31, vertical",
     177,
     1024,
     0,
     0,
     {{0xFFFF, 0x1F}},
     prg_32k(31),
     chr_run(0),
     nt_vertical},
    {"178 32 KB",
     178,
     1024,
     0,
     0,
     {{0x4801, 5}, {0x4802, 2}},
     prg_32k(10),
     chr_run(0),
     nt_vertical},
    {"178 UNROM in the outer block",
     178,
     1024,
     0,
     0,
     {{0x4801, 5}, {0x4802, 2}, {0x4800, 0x02}},
     {42, 43, 46, 47},
     chr_run(0),
     nt_vertical},
    {"178 16 KB twice, horizontal",
     178,
     1024,
     0,
     0,
     {{0x4801, 5}, {0x4802, 2}, {0x4FFC, 0x05}},
     {42, 43, 42, 43},
     chr_run(0),
     nt_horizontal},
};

} // namespace

TEST(MoreAsicBoards, RegisterEffects) {
    expect_layouts(layout_cases);
}

TEST(MoreAsicBoards, SnapshotAndResetRebuildTheLayout) {
    expect_layouts_restored(layout_cases);
}

// The competition timer: held while CHR register 0 bit 4 is set, then 2^29 +
// 4 x 2^25 clocks of counting, across frames and records, to an IRQ that
// only setting bit 4 again acknowledges.
TEST(MoreAsicCounters, NesEventTimerRunsForMinutes) {
    constexpr uint32_t timer_end = (1u << 29) + (4u << 25);
    Mapper_Board board;
    ASSERT_EQ(board.load(105, 256 * 1024, 0), nullptr);
    Nes_Mapper& m = *board.machine.mapper();
    apply_serial(board, 0xA000, 0x10, 100);
    EXPECT_EQ(m.irq_due_time(200), no_irq) << "held";
    cpu_time_t start = apply_serial(board, 0xA000, 0x00, 1000);
    EXPECT_EQ(m.irq_due_time(2000), cpu_time_t(start + timer_end));

    // A record with the timer 500 clocks from its end.
    mapper_regs_t regs = board.save_regs();
    ASSERT_EQ(regs.count, 14u);
    uint32_t t = timer_end - 500;
    for (int i = 0; i < 4; i++) regs.data[10 + i] = uint8_t(t >> (8 * i));
    Mapper_Board fresh;
    ASSERT_EQ(fresh.load(105, 256 * 1024, 0), nullptr);
    fresh.load_regs(regs);
    Nes_Mapper& f = *fresh.machine.mapper();
    EXPECT_EQ(f.irq_due_time(0), 500);
    f.finish_frame(400);
    EXPECT_EQ(f.irq_due_time(0), 100) << "the frame's clocks count";
    EXPECT_EQ(f.irq_due_time(150), 150) << "asserted";
    apply_serial(fresh, 0xE000, 0x01, 200); // another register: still asserted
    EXPECT_EQ(f.irq_due_time(300), 300);
    apply_serial(fresh, 0xA000, 0x10, 400);
    EXPECT_EQ(f.irq_due_time(500), no_irq);
    EXPECT_EQ(fresh.prg_banks_8k(), prg_32k(0)) << "unlocked, first chip";
}

// Quirks

namespace {

emu_error_t load(Mapper_Board& board, int mapper, int32_t prg_kb, int32_t chr_kb,
                 uint32_t flags = 0) {
    return board.load(mapper, prg_kb * 1024, chr_kb * 1024, flags);
}

int ppu_read(Mapper_Board& board, uint32_t address) {
    board.write(0x2006, int(address >> 8));
    board.write(0x2006, int(address & 0xFF));
    board.read(0x2007);
    return board.read(0x2007);
}

void ppu_write(Mapper_Board& board, uint32_t address, int data) {
    board.write(0x2006, int(address >> 8));
    board.write(0x2006, int(address & 0xFF));
    board.write(0x2007, data);
}

} // namespace

// $5800/$5801 multiply, $5803 keeps a byte, $5000 shows the DIP switches
// off; all three survive the record.
TEST(MoreAsicBoards, JyMultiplierRamAndSwitches) {
    Mapper_Board board;
    ASSERT_EQ(load(board, 209, 512, 512), nullptr);
    board.write(0x5800, 0xC7);
    board.write(0x5801, 0x35);
    board.write(0x5803, 0x5A);
    EXPECT_EQ(board.read(0x5800), (0xC7 * 0x35) & 0xFF);
    EXPECT_EQ(board.read(0x5801), (0xC7 * 0x35) >> 8);
    EXPECT_EQ(board.read(0x5803), 0x5A);
    EXPECT_EQ(board.read(0x5000) & 0xC0, 0x00);
    Mapper_Board fresh;
    ASSERT_EQ(load(fresh, 209, 512, 512), nullptr);
    fresh.load_regs(board.save_regs());
    EXPECT_EQ(fresh.read(0x5801), (0xC7 * 0x35) >> 8);
    EXPECT_EQ(fresh.read(0x5803), 0x5A);
}

// $D000 bit 7 puts register 3's bank at $6000, with the layout's low bits
// set; clear, the save RAM is back.
TEST(MoreAsicBoards, JyPrgRomAt6000) {
    struct Case {
        int mode;
        int reg3;
        int bank; // 8 KB bank shown at $6000
    } cases[] = {{0x80, 2, 11}, {0x81, 2, 5}, {0x82, 7, 7}, {0x83, 0x40, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Mapper_Board board;
        ASSERT_EQ(load(board, 90, 512, 512), nullptr);
        board.write(0x6000, 0x33);
        board.apply({{0x8003, uint8_t(c.reg3)}, {0xD000, uint8_t(c.mode)}});
        EXPECT_EQ(board.prg_bank(0x6000, 13), c.bank);
        board.write(0xD000, 0);
        EXPECT_EQ(board.read(0x6000), 0x33);
    }
}

// ROM nametables: on 209 while $D000 bit 5 is set, on 211 always, never on
// 90; a slot shows the console's page when its register's bit 7 matches
// $D002 bit 7 (and $D000 bit 6 is clear). ROM nametables ignore writes.
TEST(MoreAsicBoards, JyRomNametables) {
    struct Case {
        const char* name;
        int mapper;
        std::vector<bus_write_t> writes;
        int shown[4]; // byte 0 of each slot: a CHR bank number, or the console page's mark
    } cases[] = {
        {"90 never",
         90,
         {{0xD000, 0x20}, {0xB000, 0x85}, {0xB001, 0x86}},
         {0xA0, 0xA1, 0xA0, 0xA1}},
        {"209 off", 209, {{0xB000, 0x85}}, {0xA0, 0xA1, 0xA0, 0xA1}},
        {"209 bit 7 differs from $D002",
         209,
         {{0xD000, 0x20}, {0xB000, 0x85}, {0xB004, 1}, {0xB001, 0x01}, {0xB002, 0x86}, {0xB003, 0}},
         {0x85, 0xA1, 0x86, 0xA0}},
        {"209 $D002 bit 7 turns the choice around",
         209,
         {{0xD000, 0x20}, {0xD002, 0x80}, {0xB000, 0x85}, {0xB001, 0x01}},
         {0xA1, 0x01, 0x00, 0x01}},
        {"209 bit 6: every slot from ROM",
         209,
         {{0xD000, 0x60}, {0xB000, 0x05}, {0xB001, 0x06}, {0xB002, 0x07}, {0xB003, 0x08}},
         {0x05, 0x06, 0x07, 0x08}},
        {"211 always", 211, {{0xB000, 0x85}}, {0x85, 0xA1, 0xA0, 0xA1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load(board, c.mapper, 512, 512), nullptr);
        // Marks in the console's two pages, through vertical mirroring (211
        // shows it through the nametable registers).
        board.apply({{0xB001, 1}, {0xB003, 1}});
        ppu_write(board, 0x2000, 0xA0);
        ppu_write(board, 0x2400, 0xA1);
        board.apply(c.writes);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(ppu_read(board, 0x2000 + 0x400 * uint32_t(i)), c.shown[i] & 0xFF) << i;
    }
    // The bank's high byte counts, and writes do not reach the ROM.
    Mapper_Board board;
    ASSERT_EQ(load(board, 211, 512, 512), nullptr);
    board.apply({{0xB000, 0x85}, {0xB004, 1}});
    EXPECT_EQ(ppu_read(board, 0x2000), 0x85) << "bank $185 holds $85";
    ppu_write(board, 0x2000, 0x42);
    EXPECT_EQ(ppu_read(board, 0x2000), 0x85);
    EXPECT_EQ(board.cart.chr()[0x185 * 1024], 0x85);
}

// X1-017's RAM answers only in the parts whose key is written, and keeps
// what was written while it was shut.
TEST(MoreAsicBoards, X1017RamPartsAndKeys) {
    Mapper_Board board;
    ASSERT_EQ(load(board, 82, 256, 256), nullptr);
    const uint32_t cells[3] = {0x6123, 0x6ABC, 0x73FF};
    const uint32_t keys[3][2] = {{0x7EF7, 0xCA}, {0x7EF8, 0x69}, {0x7EF9, 0x84}};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        board.write(cells[i], 0x11);
        EXPECT_EQ(board.read(cells[i]), int(cells[i] >> 8)) << "shut: open bus";
        board.write(keys[i][0], int(keys[i][1]));
        board.write(cells[i], 0x40 + i);
        EXPECT_EQ(board.read(cells[i]), 0x40 + i);
        board.write(keys[i][0], int(keys[i][1]) ^ 1);
        EXPECT_EQ(board.read(cells[i]), int(cells[i] >> 8));
        board.write(keys[i][0], int(keys[i][1]));
        EXPECT_EQ(board.read(cells[i]), 0x40 + i) << "kept";
    }
    EXPECT_EQ(board.read(0x7400), 0x74) << "nothing past the third part";
    board.write(0x7EF8, 0x00);
    board.write(0x6800, 0x55);
    EXPECT_EQ(board.read(0x6800), 0x68) << "each part has its own key";
    EXPECT_EQ(board.read(0x6123), 0x40);
}

// The boards with RAM of their own (the Taito chips, MMC6) keep it in the
// machine's save RAM with the $6000 window shut: a snapshot restores the RAM
// and leaves the window shut, so the rest of $6000-$7FFF stays open bus and
// its writes reach no RAM.
TEST(MoreAsicBoards, BoardRamStaysTheBoardsAfterASnapshot) {
    struct Case {
        const char* name;
        int mapper, submapper; // submapper -1: an iNES 1 header
        std::vector<bus_write_t> unlock;
        uint32_t cell;    // in the board's RAM
        uint32_t outside; // of $6000-$7FFF, no RAM of the board
    } cases[] = {
        {"Taito X1-005", 80, -1, {{0x7EF8, 0xA3}}, 0x7F05, 0x6000},
        {"Taito X1-017", 82, -1, {{0x7EF7, 0xCA}}, 0x6005, 0x7400},
        // The chips' RAM is inside them: a header that gives none changes
        // nothing.
        {"Taito X1-017, NES 2.0 without RAM", 82, 0, {{0x7EF9, 0x84}}, 0x7305, 0x7400},
        {"Taito X1-005, NES 2.0 without RAM", 80, 0, {{0x7EF8, 0xA3}}, 0x7F05, 0x6000},
        {"MMC6", 4, 1, {{0x8000, 0x20}, {0xA001, 0xF0}}, 0x7005, 0x6000},
    };
    auto load_case = [](Mapper_Board& board, const Case& c) {
        if (c.submapper < 0) return load(board, c.mapper, 256, 256);
        if (emu_error_t err =
                board.prepare_nes2(c.mapper, c.submapper, 256 * 1024, 256 * 1024, {0, 0, 0, 0}))
            return err;
        return board.insert();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load_case(board, c), nullptr);
        board.apply(c.unlock);
        board.write(c.cell, 0x5A);
        Nes_Free_Snapshot snap;
        board.machine.save_state(&snap);
        ASSERT_NE(snap.sram_size, 0) << "the board's RAM is carried";

        Mapper_Board restored;
        ASSERT_EQ(load_case(restored, c), nullptr);
        restored.machine.load_state(snap);
        EXPECT_EQ(restored.read(c.cell), 0x5A);
        EXPECT_EQ(restored.read(c.outside), int(c.outside >> 8)) << "open bus";
        const uint8_t before = restored.machine.save_ram[c.outside & 0x1FFF];
        restored.write(c.outside, 0x33);
        EXPECT_EQ(restored.machine.save_ram[c.outside & 0x1FFF], before);
        EXPECT_EQ(restored.machine.peek(c.outside), int(c.outside >> 8)) << "no code there";
    }
}

// The CHR RAM beside the ROM takes PPU writes where a bank value reaches
// it and nowhere else; its tiles are seen through every value that reaches
// the same page.
TEST(MoreAsicBoards, ChrRamBesideTheRom) {
    struct Case {
        int mapper;
        int ram_value; // a value reaching RAM page 1
        int alias;     // another value reaching the same page
        int rom_value;
    } cases[] = {{74, 9, 0x09, 10},
                 {191, 0x81, 0xFF, 0x7F},
                 {192, 0x09, 0x09, 0x0C},
                 {194, 1, 1, 2},
                 {195, 1, 0x01, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapper);
        Mapper_Board board;
        ASSERT_EQ(load(board, c.mapper, 256, 256), nullptr);
        board.apply({{0x8000, 2},
                     {0x8001, uint8_t(c.ram_value)},
                     {0x8000, 3},
                     {0x8001, uint8_t(c.rom_value)}});
        ppu_write(board, 0x1010, 0x3C);
        ppu_write(board, 0x1410, 0x3D);
        EXPECT_EQ(ppu_read(board, 0x1010), 0x3C);
        EXPECT_EQ(ppu_read(board, 0x1410), c.rom_value & 0xFF) << "the ROM is not written";
        board.apply({{0x8000, 5}, {0x8001, uint8_t(c.alias)}});
        EXPECT_EQ(ppu_read(board, 0x1C10), 0x3C);
        Mapper_Board fresh;
        ASSERT_EQ(load(fresh, c.mapper, 256, 256), nullptr);
        fresh.load_regs(board.save_regs());
        EXPECT_EQ(fresh.chr_banks_1k()[4], 256 + 1) << "the record maps the RAM again";
    }
}

// Magic Floor: the console's 2 KB serve patterns and nametables, CIRAM A10
// wired to PPU A10, A11, A12 or A13 by the header.
TEST(MoreAsicBoards, Mapper218SharesTheNametableRamWithThePatterns) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t pattern, nametable; // addresses that name the same byte
        uint32_t apart;              // a nametable address that does not
    } cases[] = {
        {"A10 (vertical)", Mapper_Board::vertical, 0x0C12, 0x2412, 0x2812},
        {"A11 (horizontal)", 0, 0x0812, 0x2C12, 0x2412},
        {"A12 (four-screen)", Mapper_Board::four_screen, 0x0412, 0x2C12, 0x3FFF},
        {"A13 (four-screen, vertical)", Mapper_Board::four_screen | Mapper_Board::vertical, 0x3FFF,
         0x2012, 0x1012},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load(board, 218, 32, 0, c.flags), nullptr);
        ppu_write(board, c.nametable, 0x6B);
        if (c.pattern < 0x2000) {
            EXPECT_EQ(ppu_read(board, c.pattern), 0x6B);
            ppu_write(board, c.pattern, 0x17);
            EXPECT_EQ(ppu_read(board, c.nametable), 0x17);
        }
        if (c.apart < 0x3F00) {
            EXPECT_NE(ppu_read(board, c.apart), 0x17);
        }
        Mapper_Board fresh;
        ASSERT_EQ(load(fresh, 218, 32, 0, c.flags), nullptr);
        fresh.load_regs(board.save_regs());
        EXPECT_EQ(fresh.machine.ppu().nt_pages[(c.nametable >> 10) & 3],
                  board.machine.ppu().nt_pages[(c.nametable >> 10) & 3] -
                      board.machine.ppu().chr_ram + fresh.machine.ppu().chr_ram);
    }
    // A13: patterns on page 0, nametables on page 1.
    Mapper_Board board;
    ASSERT_EQ(load(board, 218, 32, 0, Mapper_Board::four_screen | Mapper_Board::vertical), nullptr);
    ppu_write(board, 0x0012, 0x44);
    ppu_write(board, 0x2012, 0x55);
    EXPECT_EQ(ppu_read(board, 0x1012), 0x44);
    EXPECT_EQ(ppu_read(board, 0x2C12), 0x55);
}

// The boards with 8 KB of RAM at $6000, on from power-on or once enabled.
TEST(MoreAsicBoards, RamAt6000) {
    struct Case {
        int mapper;
        std::vector<bus_write_t> enable;
    } cases[] = {{18, {{0x9002, 3}}}, {90, {}}, {105, {}}, {164, {}}, {177, {}}, {178, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapper);
        Mapper_Board board;
        ASSERT_EQ(load(board, c.mapper, 256, 0), nullptr);
        board.apply(c.enable);
        board.write(0x6000, 0x5A);
        board.write(0x7FFF, 0xA5);
        EXPECT_EQ(board.read(0x6000), 0x5A);
        EXPECT_EQ(board.read(0x7FFF), 0xA5);
    }
}
