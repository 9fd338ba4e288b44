#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cpu_disasm.h"
#include "core/cpu_run.h"
#include "tests/support/flat_bus.h"

namespace {

constexpr uint8_t flag_c = 0x01, flag_z = 0x02, flag_i = 0x04, flag_d = 0x08, flag_v = 0x40,
                  flag_n = 0x80;

// A bus with a program at $8000, S = $FD and all flags clear, as a machine
// leaves the CPU between runs.
struct Cpu_Fixture : ::testing::Test {
    Flat_Bus bus;

    void SetUp() override { reset_registers(); }

    void reset_registers() {
        bus.r = cpu_state_t{};
        bus.r.pc = 0x8000;
        bus.r.sp = 0xFD;
        bus.irq_time = never;
    }

    // Runs exactly one instruction (an end time of 1 stops after the first).
    int step() { return bus.run(1); }

    // Status as the interpreter wrote it back, bits 4 and 5 clear.
    uint8_t flags() const { return bus.r.status; }
};

// Instruction timing

struct timing_case {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t x, y;
    int clocks;
    uint32_t length;
};

using CpuTiming = Cpu_Fixture;

TEST_F(CpuTiming, ClocksAndLengths) {
    // $10/$11 hold the pointer $02FF for the (zp),Y cases.
    const timing_case cases[] = {
        {"LDA abs,X same page", {0xBD, 0x00, 0x02}, 1, 0, 4, 3},
        {"LDA abs,X across a page", {0xBD, 0xFF, 0x02}, 1, 0, 5, 3},
        {"LDA abs,Y across a page", {0xB9, 0xFF, 0x02}, 0, 1, 5, 3},
        {"LDA (zp),Y same page", {0xB1, 0x10}, 0, 0, 5, 2},
        {"LDA (zp),Y across a page", {0xB1, 0x10}, 0, 1, 6, 2},
        {"ORA abs,X across a page", {0x1D, 0xFF, 0x02}, 1, 0, 5, 3},
        {"LDX abs,Y across a page", {0xBE, 0xFF, 0x02}, 0, 1, 5, 3},
        {"CMP (zp),Y across a page", {0xD1, 0x10}, 0, 1, 6, 2},
        {"STA abs,X same page", {0x9D, 0x00, 0x02}, 1, 0, 5, 3},
        {"STA abs,X across a page", {0x9D, 0xFF, 0x02}, 1, 0, 6, 3},
        {"STA abs,Y across a page", {0x99, 0xFF, 0x02}, 0, 1, 6, 3},
        {"STA (zp),Y across a page", {0x91, 0x10}, 0, 1, 7, 2},
        {"INC abs,X same page", {0xFE, 0x00, 0x02}, 1, 0, 7, 3},
        {"INC abs,X across a page", {0xFE, 0xFF, 0x02}, 1, 0, 8, 3},
        {"LSR abs,X across a page", {0x5E, 0xFF, 0x02}, 1, 0, 8, 3},
        {"LDA zp,X never crosses", {0xB5, 0xFF}, 1, 0, 4, 2},
        {"NOP abs,X across a page costs nothing extra", {0x1C, 0xFF, 0x02}, 1, 0, 4, 3},
        {"NOP $0C", {0x0C, 0x00, 0x02}, 0, 0, 4, 3},
        {"NOP #$80", {0x80, 0x00}, 0, 0, 2, 2},
        {"NOP #$E2 takes 3", {0xE2, 0x00}, 0, 0, 3, 2},
        {"NOP zp,X $14", {0x14, 0x00}, 0, 0, 4, 2},
        {"NOP $1A", {0x1A}, 0, 0, 2, 1},
        {"halting $02 passed over", {0x02}, 0, 0, 2, 1},
        {"halting $F2 below $10000 passed over", {0xF2}, 0, 0, 2, 1},
        {"SLO abs,Y across a page", {0x1B, 0xFF, 0x02}, 0, 1, 8, 3},
        {"LAX (zp),Y across a page", {0xB3, 0x10}, 0, 1, 6, 2},
        {"SHY abs,X same page", {0x9C, 0x00, 0x02}, 1, 0, 5, 3},
        {"SHA (zp),Y across a page", {0x93, 0x10}, 0, 1, 7, 2},
        {"JMP abs", {0x4C, 0x03, 0x80}, 0, 0, 3, 3},
        {"PHP", {0x08}, 0, 0, 3, 1},
        {"PLA", {0x68}, 0, 0, 4, 1},
    };
    for (const timing_case& c : cases) {
        SCOPED_TRACE(c.name);
        Flat_Bus& b = bus;
        std::memset(b.mem, 0, 0x800);
        b.mem[0x10] = 0xFF;
        b.mem[0x11] = 0x02;
        b.load(0x8000, c.code.data(), uint32_t(c.code.size()));
        reset_registers();
        b.r.x = c.x;
        b.r.y = c.y;
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(b.clock_count, c.clocks);
        EXPECT_EQ(b.r.pc, 0x8000 + c.length);
    }
}

TEST_F(CpuTiming, Branches) {
    struct branch_case {
        const char* name;
        uint32_t at;
        uint8_t offset;
        bool taken;
        int clocks;
        uint32_t target;
    };
    const branch_case cases[] = {
        {"not taken", 0x8000, 0x10, false, 2, 0x8002},
        {"taken to the same page", 0x8000, 0x10, true, 3, 0x8012},
        {"taken forward across a page", 0x80F0, 0x20, true, 4, 0x8112},
        {"taken backward across a page", 0x8000, 0xF0, true, 4, 0x7FF2},
        {"taken backward in the page", 0x8010, 0xFC, true, 3, 0x800E},
        {"below $0000 wraps at 16 bits", 0x0000, 0xFC, true, 4, 0xFFFE},
    };
    for (const branch_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_registers();
        bus.load(c.at, {0xD0, c.offset}); // BNE
        bus.r.pc = c.at;
        bus.r.status = c.taken ? 0 : flag_z;
        step();
        EXPECT_EQ(bus.clock_count, c.clocks);
        EXPECT_EQ(bus.r.pc, c.target);
    }
}

TEST_F(CpuTiming, InstructionStartedBeforeStopTimeCompletes) {
    bus.load(0x8000, {0xEA, 0xAD, 0x00, 0x03, 0xEA}); // NOP, LDA $0300, NOP
    EXPECT_EQ(bus.run(3), 0);
    EXPECT_EQ(bus.clock_count, 6); // 2 for the NOP, then the whole LDA
    EXPECT_EQ(bus.r.pc, 0x8004u);
}

TEST_F(CpuTiming, HaltingOpcodesChangeNothing) {
    // The opcodes that halt the console's CPU are passed over as one byte.
    const uint8_t halts[] = {0x02, 0x12, 0x22, 0x32, 0x42, 0x52,
                             0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2};
    for (uint8_t op : halts) {
        SCOPED_TRACE(testing::Message() << "opcode $" << std::hex << int(op));
        Flat_Bus b;
        for (int i = 0; i < 0x800; i++) b.mem[i] = uint8_t(i * 7);
        b.load(0x8000, {op, 0x10, 0x02});
        b.r = {0x8000, 0x12, 0x34, 0x56, uint8_t(flag_n | flag_v | flag_c), 0xF0};
        std::vector<uint8_t> before(b.mem, b.mem + sizeof b.mem);
        b.recording = true;
        EXPECT_EQ(b.run(1), 0);
        EXPECT_EQ(b.r.pc, 0x8001u);
        EXPECT_EQ(b.clock_count, 2);
        EXPECT_EQ(b.r.a, 0x12);
        EXPECT_EQ(b.r.x, 0x34);
        EXPECT_EQ(b.r.y, 0x56);
        EXPECT_EQ(b.r.status, flag_n | flag_v | flag_c);
        EXPECT_EQ(b.r.sp, 0xF0u);
        EXPECT_TRUE(b.accesses.empty());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), b.mem));
    }
}

TEST_F(CpuTiming, RunningPastFFFFContinuesAtZeroForFree) {
    bus.load(0xFFFF, {0xEA}); // NOP
    bus.load(0x0000, {0xE8}); // INX
    bus.r.pc = 0xFFFF;
    EXPECT_EQ(bus.run(3), 0);
    EXPECT_EQ(bus.clock_count, 4);
    EXPECT_EQ(bus.r.pc, 0x0001u);
    EXPECT_EQ(bus.r.x, 1);
}

TEST_F(CpuTiming, OperandsPastFFFFComeFromTheOpcodesPage) {
    // LDA abs at $FFFF takes its operand from the bytes after the page,
    // not from $0000.
    bus.load(0xFFFF, {0xAD});
    bus.load(0x0000, {0x11, 0x22, 0xE8});
    bus.mem[0xF2F2] = 0x77;
    bus.r.pc = 0xFFFF;
    step();
    EXPECT_EQ(bus.r.a, 0x77);
    EXPECT_EQ(bus.r.pc, 0x10002u);
    step(); // the $F2 wrap, then INX at $0002
    EXPECT_EQ(bus.r.x, 1);
    EXPECT_EQ(bus.r.pc, 0x0003u);
    EXPECT_EQ(bus.clock_count, 2);
}

TEST_F(CpuTiming, OperandsAcrossABankEdgeComeFromTheOpcodesBank) {
    // $8800-$8FFF shows another bank; an instruction at $87FE still takes
    // its second operand byte from the bytes after its own bank's page, as
    // films recorded on this interpreter expect.
    static uint8_t other_bank[Nes_Processor::page_size + 2];
    std::memset(other_bank, 0x11, sizeof other_bank);
    bus.map_code(0x8800, 0x800, other_bank);
    bus.load(0x87FE, {0xAD, 0x34, 0x62}); // LDA $6234
    bus.mem[0x6234] = 0x99;
    bus.r.pc = 0x87FE;
    bus.recording = true;
    step();
    EXPECT_EQ(bus.r.a, 0x99);
    ASSERT_EQ(bus.accesses.size(), 1u);
    EXPECT_EQ(bus.accesses[0].address, 0x6234u);
    EXPECT_EQ(bus.r.pc, 0x8801u);
}

// Interrupt-disable timing and run results

struct irq_case {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t status;
    uint8_t pulled; // top of stack for PLP, RTI's status
    cpu_time_t irq_time;
    cpu_time_t end_time;
    int result;
    int clocks;
    uint32_t pc;
};

using CpuInterrupt = Cpu_Fixture;

TEST_F(CpuInterrupt, DisableFlagTiming) {
    const uint8_t cli = 0x58, sei = 0x78, plp = 0x28, rti = 0x40, nop = 0xEA, brk = 0x00;
    const irq_case cases[] = {
        {"CLI with an IRQ due lets the next instruction run",
         {cli, nop, nop},
         flag_i,
         0,
         0,
         100,
         0,
         4,
         0x8002},
        {"CLI at the end time ends with 2", {cli, nop}, flag_i, 0, 0, 2, 2, 2, 0x8001},
        {"CLI with a later IRQ stops at its time",
         {cli, nop, nop, nop, nop},
         flag_i,
         0,
         6,
         100,
         0,
         6,
         0x8003},
        {"CLI with the IRQ past the end runs to the end",
         {cli, nop, nop, nop},
         flag_i,
         0,
         200,
         5,
         0,
         6,
         0x8003},
        {"CLI with I clear changes no time", {cli, nop, nop, nop}, 0, 0, 4, 100, 0, 4, 0x8002},
        {"SEI ending at the IRQ time ends with 1", {sei, nop}, 0, 0, 2, 100, 1, 2, 0x8001},
        {"SEI ending past the IRQ time ends with 1", {sei, nop}, 0, 0, 1, 100, 1, 2, 0x8001},
        {"SEI before the IRQ time runs to the end",
         {sei, nop, nop, nop, nop},
         0,
         0,
         4,
         8,
         0,
         8,
         0x8004},
        {"SEI with I set changes no time", {sei, nop, nop}, flag_i, 0, 0, 4, 0, 4, 0x8002},
        {"PLP clearing I acts as CLI", {plp, nop, nop}, flag_i, 0x00, 0, 100, 0, 6, 0x8002},
        {"PLP clearing I at the end time ends with 2",
         {plp, nop},
         flag_i,
         0x00,
         0,
         4,
         2,
         4,
         0x8001},
        {"PLP setting I acts as SEI", {plp, nop}, 0, flag_i, 4, 100, 1, 4, 0x8001},
        {"PLP keeping I set changes no time", {plp, nop, nop}, flag_i, flag_i, 0, 8, 0, 8, 0x8003},
        {"RTI clearing I stops at once", {rti}, flag_i, 0x00, 0, 100, 0, 6, 0x9000},
        {"RTI setting I runs to the end", {rti}, 0, flag_i, 8, 10, 0, 10, 0x9002},
        {"BRK sets I and runs to the end", {brk}, 0, 0, 20, 30, 0, 31, 0x900C},
        {"no IRQ runs to the end", {nop, nop, nop}, 0, 0, never, 5, 0, 6, 0x8003},
    };
    for (const irq_case& c : cases) {
        SCOPED_TRACE(c.name);
        Flat_Bus b;
        for (uint32_t a = 0x9000; a < 0x9100; a++) b.mem[a] = 0xEA; // NOPs
        b.load(0xFFFE, {0x00, 0x90});
        b.load(0x8000, c.code.data(), uint32_t(c.code.size()));
        b.load(0x01FB, {c.pulled, 0x00, 0x90}); // status, then PC $9000 for RTI
        b.r.pc = 0x8000;
        b.r.sp = 0xFA;
        b.r.status = c.status;
        b.irq_time = c.irq_time;
        EXPECT_EQ(b.run(c.end_time), c.result);
        EXPECT_EQ(b.clock_count, c.clocks);
        EXPECT_EQ(b.r.pc, c.pc);
        EXPECT_EQ(b.irq_time, never);
    }
}

TEST_F(CpuInterrupt, StopTimeIsReReadAfterDeviceAccesses) {
    // A device that raises an IRQ during a store (as a mapper does through
    // the machine): the run stops after that instruction.
    bus.on_write = [](Flat_Bus& b, uint32_t, int, cpu_time_t clock) {
        b.irq_time = clock;
        b.update_stop_time();
    };
    bus.load(0x8000, {0x8D, 0x00, 0x40, 0xEA, 0xEA}); // STA $4000
    EXPECT_EQ(bus.run(100), 0);
    EXPECT_EQ(bus.clock_count, 4);
    EXPECT_EQ(bus.r.pc, 0x8003u);
}

TEST_F(CpuInterrupt, DeviceSeesIFlagClearedEarlierInTheRun) {
    bus.on_write = [](Flat_Bus& b, uint32_t, int, cpu_time_t clock) {
        b.irq_time = clock + 2;
        b.update_stop_time();
    };
    bus.load(0x8000, {0x58, 0x8D, 0x00, 0x40, 0xEA, 0xEA, 0xEA}); // CLI, STA $4000
    bus.r.status = flag_i;
    EXPECT_EQ(bus.run(100), 0);
    EXPECT_EQ(bus.clock_count, 8); // stops at the IRQ time, 2 after the store
    EXPECT_EQ(bus.r.pc, 0x8005u);
}

TEST_F(CpuInterrupt, BrkPushesAddressAfterSignatureByteAndStatusWithB) {
    bus.load(0xFFFE, {0x34, 0x92});
    bus.load(0x8000, {0x00, 0xFF});
    bus.r.status = flag_c | flag_n;
    step();
    EXPECT_EQ(bus.r.pc, 0x9234u);
    EXPECT_EQ(bus.r.sp, 0xFAu);
    EXPECT_EQ(bus.mem[0x1FD], 0x80);
    EXPECT_EQ(bus.mem[0x1FC], 0x02);
    EXPECT_EQ(bus.mem[0x1FB], flag_c | flag_n | 0x30);
    EXPECT_EQ(flags(), flag_c | flag_n | flag_i);
}

// Addressing, fast paths and bus accesses

using CpuAddressing = Cpu_Fixture;

TEST_F(CpuAddressing, JmpIndirectTakesHighByteFromSamePage) {
    bus.mem[0x02FF] = 0x34;
    bus.mem[0x0200] = 0x12;
    bus.mem[0x0300] = 0x56;
    bus.load(0x8000, {0x6C, 0xFF, 0x02});
    bus.recording = true;
    step();
    EXPECT_EQ(bus.r.pc, 0x1234u);
    EXPECT_EQ(bus.clock_count, 5);
    const std::vector<Flat_Bus::access_t> expected = {{Flat_Bus::read, 0x02FF, 0x34, 5},
                                                      {Flat_Bus::read, 0x0200, 0x12, 5}};
    EXPECT_EQ(bus.accesses, expected);
}

struct load_case {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t x, y;
    uint8_t expected;
    bool through_bus;
};

TEST_F(CpuAddressing, LoadFastPaths) {
    // Page 4 ($2000-$27FF) shows the unmapped page in the code map while the
    // bus sees 0x55 at $2000, as a picture unit register would answer.
    const load_case cases[] = {
        {"LDA $1FFF,X into $2000 reads the code map", {0xBD, 0xFF, 0x1F}, 1, 0, 0xF2, false},
        {"LDA $1FFF,Y into $2000 reads the code map", {0xB9, 0xFF, 0x1F}, 0, 1, 0xF2, false},
        {"LDA ($20),Y from $1FFF reads the code map", {0xB1, 0x20}, 0, 1, 0xF2, false},
        {"LDA ($22),Y past $FFFF reads page 32", {0xB1, 0x22}, 0, 0x34, 0xF2, false},
        {"LDA $FFFF,Y past $FFFF reads page 32", {0xB9, 0xFF, 0xFF}, 0, 0x34, 0xF2, false},
        {"LDA $8000,X reads ROM directly", {0xBD, 0x00, 0x80}, 1, 0, 0xA5, false},
        {"LDA $0700,X reads RAM directly", {0xBD, 0x00, 0x07}, 0x33, 0, 0x99, false},
        {"LDA $1F00,X reads a RAM mirror directly", {0xBD, 0x00, 0x1F}, 0x33, 0, 0x99, false},
        {"LDA $2000,X uses the bus", {0xBD, 0x00, 0x20}, 0, 0, 0x55, true},
        {"LDX $1FFF,Y uses the bus", {0xBE, 0xFF, 0x1F}, 0, 1, 0x55, true},
        {"ORA $FFFF,Y past $FFFF lands in RAM", {0x19, 0xFF, 0xFF}, 0, 0x34, 0x66, true},
        {"LDA ($24,X) uses the bus", {0xA1, 0x24}, 0, 0, 0x55, true},
        {"LDA $0833 reads RAM directly", {0xAD, 0x33, 0x08}, 0, 0, 0x66, false},
        {"LDX $0833 uses the bus", {0xAE, 0x33, 0x08}, 0, 0, 0x66, true},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.name);
        Flat_Bus b;
        b.unmap_code(0x2000, 0x800);
        b.mem[0x2000] = 0x55;
        b.mem[0x8001] = 0xA5;
        b.mem[0x0733] = 0x99; // also $1F33
        b.mem[0x0033] = 0x66; // also $0833, and $10033 on the bus
        b.load(0x0020, {0xFF, 0x1F, 0xFF, 0xFF, 0x00, 0x20});
        b.load(0x7000, c.code.data(), uint32_t(c.code.size()));
        b.r.pc = 0x7000;
        b.r.x = c.x;
        b.r.y = c.y;
        b.recording = true;
        b.run(1);
        uint8_t value = c.code[0] == 0xBE || c.code[0] == 0xAE ? b.r.x : b.r.a;
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(b.accesses.size(), c.through_bus ? 1u : 0u);
    }
}

TEST_F(CpuAddressing, StatusReadsOfExactly2002UseTheFastPath) {
    bus.mem[0x2002] = 0xC0;
    bus.load(0x8000, {0xEA, 0xAD, 0x02, 0x20, // NOP, LDA $2002
                      0x2C, 0x02, 0x20,       // BIT $2002
                      0xAE, 0x02, 0x20,       // LDX $2002
                      0xAD, 0x03, 0x20});     // LDA $2003
    bus.recording = true;
    bus.run(17);
    const std::vector<Flat_Bus::access_t> expected = {
        {Flat_Bus::status_read, 0x2002, 0xC0, 6},
        {Flat_Bus::status_read, 0x2002, 0xC0, 10},
        {Flat_Bus::read, 0x2002, 0xC0, 14},
        {Flat_Bus::read, 0x2003, 0x00, 18},
    };
    EXPECT_EQ(bus.accesses, expected);
}

TEST_F(CpuAddressing, StoresGoDirectToVramOrBus) {
    bus.load(0x8000, {0x8D, 0xFF, 0x07, // STA $07FF: RAM
                      0x8D, 0x00, 0x08, // STA $0800: bus (mirror)
                      0x8E, 0x07, 0x20, // STX $2007: VRAM path
                      0x9D, 0xFF, 0x40, // STA $40FF,X across a page: bus
                      0x91, 0x10});     // STA ($10),Y: bus, $10000 lands at $0000
    bus.mem[0x10] = 0xFF;
    bus.mem[0x11] = 0xFF;
    bus.r.a = 0x5A;
    bus.r.x = 0x01;
    bus.r.y = 0x01;
    bus.recording = true;
    bus.run(23);
    const std::vector<Flat_Bus::access_t> expected = {
        {Flat_Bus::write, 0x0800, 0x5A, 8},
        {Flat_Bus::vram_write, 0x2007, 0x01, 0},
        {Flat_Bus::write, 0x4100, 0x5A, 18},
        {Flat_Bus::write, 0x10000, 0x5A, 25},
    };
    EXPECT_EQ(bus.accesses, expected);
    EXPECT_EQ(bus.mem[0x07FF], 0x5A);
    EXPECT_EQ(bus.mem[0x0000], 0x5A);
}

TEST_F(CpuAddressing, ReadModifyWriteWritesTheOldValueFirstOutsideRam) {
    // The read always goes to the bus. Outside the internal RAM the unchanged
    // value and then the result are written, at the same clock; RAM (direct
    // below $0800, through the bus for its mirrors and past $FFFF) gets the
    // result alone.
    using A = Flat_Bus::access_t;
    const auto r = Flat_Bus::read, w = Flat_Bus::write, vram = Flat_Bus::vram_write;
    struct rmw_case {
        const char* name;
        std::vector<uint8_t> code;
        uint8_t x, y;
        uint16_t address;
        uint8_t value, result;
        std::vector<A> accesses;
    };
    const rmw_case cases[] = {
        {"INC abs on a device",
         {0xEE, 0x00, 0x60},
         0,
         0,
         0x6000,
         0x7F,
         0x80,
         {{r, 0x6000, 0x7F, 6}, {w, 0x6000, 0x7F, 6}, {w, 0x6000, 0x80, 6}}},
        {"LSR abs,X across a page",
         {0x5E, 0xFF, 0x40},
         1,
         0,
         0x4100,
         0x03,
         0x01,
         {{r, 0x4100, 0x03, 8}, {w, 0x4100, 0x03, 8}, {w, 0x4100, 0x01, 8}}},
        {"unofficial DCP abs",
         {0xCF, 0x00, 0x80},
         0,
         0,
         0x8000,
         0x00,
         0xFF,
         {{r, 0x8000, 0x00, 6}, {w, 0x8000, 0x00, 6}, {w, 0x8000, 0xFF, 6}}},
        {"unofficial ISC (zp),Y",
         {0xF3, 0x10},
         0,
         5,
         0x6005,
         0x41,
         0x42,
         {{r, 0x6005, 0x41, 8}, {w, 0x6005, 0x41, 8}, {w, 0x6005, 0x42, 8}}},
        {"INC $2007 writes the data port twice",
         {0xEE, 0x07, 0x20},
         0,
         0,
         0x2007,
         0x10,
         0x11,
         {{r, 0x2007, 0x10, 6}, {vram, 0x2007, 0x10, 0}, {vram, 0x2007, 0x11, 0}}},
        {"INC abs on RAM", {0xEE, 0x00, 0x03}, 0, 0, 0x0300, 0xFF, 0x00, {{r, 0x0300, 0xFF, 6}}},
        {"ASL of a RAM mirror",
         {0x0E, 0x00, 0x18},
         0,
         0,
         0x0000,
         0x40,
         0x80,
         {{r, 0x1800, 0x40, 6}, {w, 0x1800, 0x80, 6}}},
        {"INC abs,X past $FFFF lands in RAM",
         {0xFE, 0xFF, 0xFF},
         2,
         0,
         0x0001,
         0x05,
         0x06,
         {{r, 0x10001, 0x05, 8}, {w, 0x10001, 0x06, 8}}},
        {"INC zp touches no bus", {0xE6, 0x40}, 0, 0, 0x0040, 0x01, 0x02, {}},
    };
    for (const rmw_case& c : cases) {
        SCOPED_TRACE(c.name);
        Flat_Bus b;
        b.load(0x0010, {0x00, 0x60}); // ($10) = $6000
        b.load(0x8001, c.code.data(), uint32_t(c.code.size()));
        b.mem[c.address] = c.value;
        b.r = {0x8001, 0, c.x, c.y, 0, 0xFD};
        b.recording = true;
        b.run(1);
        EXPECT_EQ(b.accesses, c.accesses);
        if (c.address != 0x2007) {
            EXPECT_EQ(b.mem[c.address], c.result);
        }
    }
}

TEST_F(CpuAddressing, ZeroPageAndStackWrap) {
    bus.mem[0x0010] = 0x42;   // $F0,X with X = $20
    bus.load(0x00FF, {0x00}); // pointer low at $FF ...
    bus.mem[0x0000] = 0x03;   // ... high from $00: $0300
    bus.mem[0x0300] = 0x77;
    bus.mem[0x0305] = 0x88;
    bus.load(0x8000, {0xB5, 0xF0, // LDA $F0,X
                      0xA1, 0xDF, // LDA ($DF,X): pointer at $FF/$00
                      0xB1, 0xFF, // LDA ($FF),Y
                      0x48,       // PHA at S = $00
                      0x68});     // PLA
    bus.r.x = 0x20;
    bus.r.y = 0x05;
    bus.r.sp = 0xABCD0100; // the upper bytes ride along
    step();
    EXPECT_EQ(bus.r.a, 0x42);
    step();
    EXPECT_EQ(bus.r.a, 0x77);
    step();
    EXPECT_EQ(bus.r.a, 0x88);
    step();
    EXPECT_EQ(bus.mem[0x0100], 0x88);
    EXPECT_EQ(bus.r.sp, 0xABCD01FFu);
    bus.mem[0x0100] = 0x00;
    step();
    EXPECT_EQ(bus.r.a, 0x00);
    EXPECT_EQ(bus.r.sp, 0xABCD0100u);
    EXPECT_EQ(flags(), flag_z);
}

TEST_F(CpuAddressing, JsrAndRts) {
    bus.load(0x8000, {0x20, 0x00, 0x90}); // JSR $9000
    bus.load(0x9000, {0x60});             // RTS
    step();
    EXPECT_EQ(bus.r.pc, 0x9000u);
    EXPECT_EQ(bus.clock_count, 6);
    EXPECT_EQ(bus.mem[0x1FD], 0x80);
    EXPECT_EQ(bus.mem[0x1FC], 0x02); // the address of JSR's last byte
    step();
    EXPECT_EQ(bus.r.pc, 0x8003u);
    EXPECT_EQ(bus.r.sp, 0xFDu);
}

TEST_F(CpuAddressing, FlatBusCodeMapServesRamMirrorsAndSlack) {
    // Code in RAM at the end of the 2 KB reads slack bytes for operands.
    bus.load(0x07FF, {0xA9}); // LDA # with its operand past the RAM
    bus.r.pc = 0x0FFF;        // a mirror of $07FF
    step();
    EXPECT_EQ(bus.r.a, 0xF2);
    EXPECT_EQ(bus.r.pc, 0x1001u);
}

// Flags

using CpuFlags = Cpu_Fixture;

struct alu_case {
    const char* name;
    uint8_t opcode; // immediate mode
    uint8_t a, operand, carry;
    uint8_t result;
    uint8_t flags; // N V Z C
};

TEST_F(CpuFlags, ArithmeticAndCompare) {
    const alu_case cases[] = {
        {"ADC $7F + $01 overflows", 0x69, 0x7F, 0x01, 0, 0x80, flag_n | flag_v},
        {"ADC $FF + $01 carries to zero", 0x69, 0xFF, 0x01, 0, 0x00, flag_z | flag_c},
        {"ADC $80 + $80 overflows negative", 0x69, 0x80, 0x80, 0, 0x00, flag_v | flag_z | flag_c},
        {"ADC with carry in", 0x69, 0x50, 0x2F, 1, 0x80, flag_n | flag_v},
        {"ADC $FF + $FF + 1", 0x69, 0xFF, 0xFF, 1, 0xFF, flag_n | flag_c},
        {"SBC $00 - $01 borrows", 0xE9, 0x00, 0x01, 1, 0xFF, flag_n},
        {"SBC $80 - $01 overflows", 0xE9, 0x80, 0x01, 1, 0x7F, flag_v | flag_c},
        {"SBC $50 - $F0", 0xE9, 0x50, 0xF0, 1, 0x60, 0},
        {"SBC with borrow in", 0xE9, 0x50, 0x10, 0, 0x3F, flag_c},
        {"SBC $7F - $FF overflows", 0xE9, 0x7F, 0xFF, 1, 0x80, flag_n | flag_v},
        {"$EB is SBC #", 0xEB, 0x80, 0x01, 1, 0x7F, flag_v | flag_c},
        {"AND to zero", 0x29, 0xF0, 0x0F, 0, 0x00, flag_z},
        {"ORA negative", 0x09, 0x80, 0x01, 1, 0x81, flag_n | flag_c},
        {"EOR", 0x49, 0xFF, 0x0F, 0, 0xF0, flag_n},
        {"CMP below, far apart", 0xC9, 0x01, 0x90, 0, 0x01, 0},
        {"CMP below", 0xC9, 0x01, 0x02, 1, 0x01, flag_n},
        {"CMP equal", 0xC9, 0x40, 0x40, 0, 0x40, flag_z | flag_c},
        {"CMP above", 0xC9, 0x90, 0x01, 0, 0x90, flag_n | flag_c},
        {"CMP above, negative difference", 0xC9, 0xF0, 0x10, 0, 0xF0, flag_n | flag_c},
    };
    for (bool decimal : {false, true}) {
        for (const alu_case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (decimal ? " with D set" : ""));
            reset_registers();
            bus.load(0x8000, {c.opcode, c.operand});
            bus.r.a = c.a;
            bus.r.status = uint8_t(c.carry | (decimal ? flag_d : 0));
            step();
            EXPECT_EQ(bus.r.a, c.result);
            EXPECT_EQ(flags(), c.flags | (decimal ? flag_d : 0));
        }
    }
}

TEST_F(CpuFlags, IndexCompares) {
    struct compare_case {
        const char* name;
        std::vector<uint8_t> code;
        uint8_t x, y;
        uint8_t flags;
    };
    bus.mem[0x0040] = 0x90;
    const compare_case cases[] = {
        {"CPX # equal", {0xE0, 0x33}, 0x33, 0, flag_z | flag_c},
        {"CPX zp below", {0xE4, 0x40}, 0x01, 0, 0},
        {"CPY # above", {0xC0, 0x10}, 0, 0xF0, flag_n | flag_c},
        {"CPY abs below", {0xCC, 0x40, 0x00}, 0, 0x8F, flag_n},
    };
    for (const compare_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_registers();
        bus.load(0x8000, c.code.data(), uint32_t(c.code.size()));
        bus.r.x = c.x;
        bus.r.y = c.y;
        step();
        EXPECT_EQ(flags(), c.flags);
    }
}

TEST_F(CpuFlags, Bit) {
    struct bit_case {
        const char* name;
        uint8_t a, m;
        uint8_t flags;
    };
    const bit_case cases[] = {
        {"no common bits, M negative with V", 0x01, 0xC0, flag_n | flag_v | flag_z},
        {"no common bits, M zero", 0xFF, 0x00, flag_z},
        {"common bit, M positive", 0x01, 0x01, 0},
        {"common bit, M negative", 0x80, 0x80, flag_n},
        {"no common bits, M positive with V", 0x80, 0x40, flag_v | flag_z},
    };
    for (const bit_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_registers();
        bus.mem[0x0040] = c.m;
        bus.load(0x8000, {0x24, 0x40, 0x08}); // BIT $40, PHP
        bus.r.a = c.a;
        step();
        EXPECT_EQ(flags(), c.flags);
        step();
        EXPECT_EQ(bus.mem[0x1FD], c.flags | 0x30);
    }
}

TEST_F(CpuFlags, ShiftsAndRotates) {
    struct shift_case {
        const char* name;
        uint8_t opcode; // accumulator mode
        uint8_t a, carry;
        uint8_t result, flags;
    };
    const shift_case cases[] = {
        {"ASL out of bit 7", 0x0A, 0x81, 0, 0x02, flag_c},
        {"ASL to zero", 0x0A, 0x80, 0, 0x00, flag_z | flag_c},
        {"LSR out of bit 0", 0x4A, 0x01, 1, 0x00, flag_z | flag_c},
        {"LSR keeps N clear", 0x4A, 0xFE, 1, 0x7F, 0},
        {"ROL carry in", 0x2A, 0x40, 1, 0x81, flag_n},
        {"ROL carry out", 0x2A, 0x80, 0, 0x00, flag_z | flag_c},
        {"ROR carry in", 0x6A, 0x02, 1, 0x81, flag_n},
        {"ROR carry out", 0x6A, 0x01, 0, 0x00, flag_z | flag_c},
    };
    for (const shift_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_registers();
        bus.load(0x8000, {c.opcode});
        bus.r.a = c.a;
        bus.r.status = c.carry;
        step();
        EXPECT_EQ(bus.r.a, c.result);
        EXPECT_EQ(flags(), c.flags);
        // The same on memory.
        reset_registers();
        bus.mem[0x0040] = c.a;
        bus.load(0x8000, {uint8_t(c.opcode - 0x0A + 0x06), 0x40});
        bus.r.status = c.carry;
        step();
        EXPECT_EQ(bus.mem[0x0040], c.result);
        EXPECT_EQ(flags(), c.flags);
    }
}

TEST_F(CpuFlags, UnofficialOpcodes) {
    struct regs_t {
        uint8_t a, x, y, p, s;
    };
    struct unofficial_case {
        const char* name;
        std::vector<uint8_t> code;
        regs_t in;
        std::vector<std::pair<uint16_t, uint8_t>> memory; // before the instruction
        regs_t out;
        std::vector<std::pair<uint16_t, uint8_t>> after; // memory afterwards
    };
    const uint8_t c_ = flag_c, z_ = flag_z, v_ = flag_v, n_ = flag_n;
    const unofficial_case cases[] = {
        // Immediates
        {"ANC copies N into C",
         {0x0B, 0xF0},
         {0x8F, 0, 0, 0, 0xFD},
         {},
         {0x80, 0, 0, uint8_t(n_ | c_), 0xFD},
         {}},
        {"ANC $2B clears C", {0x2B, 0x0F}, {0x8F, 0, 0, c_, 0xFD}, {}, {0x0F, 0, 0, 0, 0xFD}, {}},
        {"ALR shifts bit 0 into C",
         {0x4B, 0x03},
         {0xFF, 0, 0, 0, 0xFD},
         {},
         {0x01, 0, 0, c_, 0xFD},
         {}},
        {"ARR rotates the carry in; C and V from bits 6 and 5",
         {0x6B, 0xFF},
         {0x80, 0, 0, c_, 0xFD},
         {},
         {0xC0, 0, 0, uint8_t(n_ | v_ | c_), 0xFD},
         {}},
        {"ARR with bits 6 and 5 both set",
         {0x6B, 0xFF},
         {0xC0, 0, 0, 0, 0xFD},
         {},
         {0x60, 0, 0, c_, 0xFD},
         {}},
        {"ARR to zero clears V",
         {0x6B, 0x01},
         {0x01, 0, 0, v_, 0xFD},
         {},
         {0x00, 0, 0, z_, 0xFD},
         {}},
        {"AXS subtracts from A AND X",
         {0xCB, 0x10},
         {0xF3, 0x3F, 0, 0, 0xFD},
         {},
         {0xF3, 0x23, 0, c_, 0xFD},
         {}},
        {"AXS borrows and ignores the carry in",
         {0xCB, 0x40},
         {0xFF, 0x30, 0, c_, 0xFD},
         {},
         {0xFF, 0xF0, 0, n_, 0xFD},
         {}},
        {"XAA", {0x8B, 0x0F}, {0x00, 0xF5, 0, 0, 0xFD}, {}, {0x05, 0xF5, 0, 0, 0xFD}, {}},
        {"LAX #", {0xAB, 0x80}, {0x12, 0x34, 0, 0, 0xFD}, {}, {0x80, 0x80, 0, n_, 0xFD}, {}},
        // Loads and stores
        {"LAX zp",
         {0xA7, 0x40},
         {0x12, 0x34, 0, 0, 0xFD},
         {{0x40, 0x00}},
         {0x00, 0x00, 0, z_, 0xFD},
         {}},
        {"LAX zp,Y",
         {0xB7, 0x40},
         {0, 0, 2, 0, 0xFD},
         {{0x42, 0x91}},
         {0x91, 0x91, 2, n_, 0xFD},
         {}},
        {"LAX (zp),Y",
         {0xB3, 0x10},
         {0, 0, 5, 0, 0xFD},
         {{0x10, 0x00}, {0x11, 0x03}, {0x305, 0x7E}},
         {0x7E, 0x7E, 5, 0, 0xFD},
         {}},
        {"LAS ANDs the operand with S into A, X and S",
         {0xBB, 0x00, 0x03},
         {0, 0, 0, 0, 0x3F},
         {{0x300, 0xF3}},
         {0x33, 0x33, 0, 0, 0x33},
         {}},
        {"SAX zp,Y stores A AND X, flags kept",
         {0x97, 0x40},
         {0xF0, 0x3C, 1, uint8_t(n_ | c_), 0xFD},
         {},
         {0xF0, 0x3C, 1, uint8_t(n_ | c_), 0xFD},
         {{0x41, 0x30}}},
        {"SAX abs",
         {0x8F, 0x00, 0x03},
         {0x81, 0x80, 0, z_, 0xFD},
         {},
         {0x81, 0x80, 0, z_, 0xFD},
         {{0x300, 0x80}}},
        // Read-modify-write, then the row's operation
        {"SLO: ASL, then ORA",
         {0x07, 0x40},
         {0x02, 0, 0, 0, 0xFD},
         {{0x40, 0x81}},
         {0x02, 0, 0, c_, 0xFD},
         {{0x40, 0x02}}},
        {"RLA: ROL with the carry, then AND",
         {0x27, 0x40},
         {0xFF, 0, 0, c_, 0xFD},
         {{0x40, 0x40}},
         {0x81, 0, 0, n_, 0xFD},
         {{0x40, 0x81}}},
        {"SRE: LSR, then EOR",
         {0x47, 0x40},
         {0x80, 0, 0, 0, 0xFD},
         {{0x40, 0x03}},
         {0x81, 0, 0, uint8_t(n_ | c_), 0xFD},
         {{0x40, 0x01}}},
        {"RRA adds the bit it shifted out",
         {0x67, 0x40},
         {0x10, 0, 0, 0, 0xFD},
         {{0x40, 0x03}},
         {0x12, 0, 0, 0, 0xFD},
         {{0x40, 0x01}}},
        {"RRA overflows",
         {0x67, 0x40},
         {0x7F, 0, 0, 0, 0xFD},
         {{0x40, 0x02}},
         {0x80, 0, 0, uint8_t(n_ | v_), 0xFD},
         {{0x40, 0x01}}},
        {"DCP compares the decremented value",
         {0xC7, 0x40},
         {0x40, 0, 0, 0, 0xFD},
         {{0x40, 0x41}},
         {0x40, 0, 0, uint8_t(z_ | c_), 0xFD},
         {{0x40, 0x40}}},
        {"DCP wraps below zero",
         {0xC7, 0x40},
         {0x10, 0, 0, 0, 0xFD},
         {{0x40, 0x00}},
         {0x10, 0, 0, 0, 0xFD},
         {{0x40, 0xFF}}},
        {"ISC subtracts the incremented value",
         {0xE7, 0x40},
         {0x05, 0, 0, c_, 0xFD},
         {{0x40, 0xFF}},
         {0x05, 0, 0, c_, 0xFD},
         {{0x40, 0x00}}},
        {"ISC borrows",
         {0xE7, 0x40},
         {0x10, 0, 0, 0, 0xFD},
         {{0x40, 0x0F}},
         {0xFF, 0, 0, n_, 0xFD},
         {{0x40, 0x10}}},
        {"DCP (zp,X)",
         {0xC3, 0x3E},
         {0x10, 0x02, 0, 0, 0xFD},
         {{0x40, 0x00}, {0x41, 0x03}, {0x300, 0x11}},
         {0x10, 0x02, 0, uint8_t(z_ | c_), 0xFD},
         {{0x300, 0x10}}},
        {"ISC abs,Y",
         {0xFB, 0xFF, 0x02},
         {0x05, 0, 1, c_, 0xFD},
         {{0x300, 0x01}},
         {0x03, 0, 1, c_, 0xFD},
         {{0x300, 0x02}}},
        // Unstable stores: AND with the base's high byte + 1; a page crossing
        // puts the value into the address's high byte.
        {"SHX abs,Y",
         {0x9E, 0x00, 0x06},
         {0, 0xFF, 0x10, 0, 0xFD},
         {},
         {0, 0xFF, 0x10, 0, 0xFD},
         {{0x610, 0x07}}},
        {"SHX abs,Y across a page",
         {0x9E, 0xF0, 0x06},
         {0, 0x05, 0x20, 0, 0xFD},
         {},
         {0, 0x05, 0x20, 0, 0xFD},
         {{0x510, 0x05}, {0x710, 0x00}}},
        {"SHY abs,X",
         {0x9C, 0x00, 0x06},
         {0, 0x01, 0xFF, 0, 0xFD},
         {},
         {0, 0x01, 0xFF, 0, 0xFD},
         {{0x601, 0x07}}},
        {"SHA (zp),Y",
         {0x93, 0x10},
         {0xFF, 0x0E, 1, 0, 0xFD},
         {{0x10, 0x00}, {0x11, 0x06}},
         {0xFF, 0x0E, 1, 0, 0xFD},
         {{0x601, 0x06}}},
        {"SHA abs,Y",
         {0x9F, 0x00, 0x06},
         {0x0F, 0xFC, 2, 0, 0xFD},
         {},
         {0x0F, 0xFC, 2, 0, 0xFD},
         {{0x602, 0x04}}},
        {"TAS sets S to A AND X and stores it as SHA",
         {0x9B, 0x00, 0x06},
         {0xF3, 0x1F, 3, 0, 0xFD},
         {},
         {0xF3, 0x1F, 3, 0, 0x13},
         {{0x603, 0x03}}},
    };
    for (const unofficial_case& c : cases) {
        SCOPED_TRACE(c.name);
        Flat_Bus b;
        for (auto [address, value] : c.memory) b.mem[address] = value;
        b.load(0x8000, c.code.data(), uint32_t(c.code.size()));
        b.r = {0x8000, c.in.a, c.in.x, c.in.y, c.in.p, c.in.s};
        b.run(1);
        EXPECT_EQ(b.r.pc, 0x8000 + c.code.size());
        EXPECT_EQ(b.r.a, c.out.a);
        EXPECT_EQ(b.r.x, c.out.x);
        EXPECT_EQ(b.r.y, c.out.y);
        EXPECT_EQ(b.r.status, c.out.p);
        EXPECT_EQ(b.r.sp, c.out.s);
        for (auto [address, value] : c.after) EXPECT_EQ(b.mem[address], value) << address;
    }
}

TEST_F(CpuFlags, StatusSurvivesRunsAndStack) {
    // Every stored status value comes back from a run unchanged; PHP pushes it
    // with bits 4 and 5 set and PLP drops them again.
    for (int s = 0; s < 256; s++) {
        if (s & 0x30) continue;
        SCOPED_TRACE(s);
        reset_registers();
        bus.load(0x8000, {0x08, 0x28}); // PHP, PLP
        bus.r.status = uint8_t(s);
        step();
        EXPECT_EQ(bus.r.status, s);
        EXPECT_EQ(bus.mem[0x1FD], s | 0x30);
        bus.mem[0x1FD] = uint8_t(s | 0x30);
        step();
        EXPECT_EQ(bus.r.status, s);
    }
}

TEST_F(CpuFlags, IncrementsAndTransfersSetNz) {
    bus.load(0x8000, {0xCA, 0xE8, 0x88, 0xAA, 0x9A, 0xBA, 0xC6, 0x40});
    // DEX from 0, INX back, DEY from 0, TAX (A = 0), TXS, TSX, DEC $40
    bus.mem[0x0040] = 0x01;
    step();
    EXPECT_EQ(bus.r.x, 0xFF);
    EXPECT_EQ(flags(), flag_n);
    step();
    EXPECT_EQ(bus.r.x, 0x00);
    EXPECT_EQ(flags(), flag_z);
    step();
    EXPECT_EQ(bus.r.y, 0xFF);
    EXPECT_EQ(flags(), flag_n);
    step();
    EXPECT_EQ(flags(), flag_z);
    bus.r.x = 0x80;
    bus.r.status = 0;
    step(); // TXS leaves the flags
    EXPECT_EQ(bus.r.sp, 0x80u);
    EXPECT_EQ(flags(), 0);
    step(); // TSX sets them
    EXPECT_EQ(flags(), flag_n);
    step();
    EXPECT_EQ(bus.mem[0x0040], 0x00);
    EXPECT_EQ(flags(), flag_z);
}

// Trace lines

TEST(CpuDisasm, TraceLines) {
    struct trace_case {
        uint32_t pc;
        std::vector<uint8_t> bytes;
        cpu_state_t regs;
        int64_t cycles;
        const char* line;
    };
    const trace_case cases[] = {
        {0xC000,
         {0x4C, 0xF5, 0xC5},
         {0xC000, 0, 0, 0, 0x04, 0xFD},
         7,
         "C000  4C F5 C5  JMP $C5F5                       A:00 X:00 Y:00 P:24 SP:FD CYC:7"},
        {0xC5F5,
         {0xA2, 0x00},
         {0xC5F5, 0, 0, 0, 0x04, 0xFD},
         10,
         "C5F5  A2 00     LDX #$00                        A:00 X:00 Y:00 P:24 SP:FD CYC:10"},
        {0xC6BD,
         {0x04, 0xA9},
         {0xC6BD, 0xAA, 0x97, 0x4E, 0xCF, 0xF9},
         14579,
         "C6BD  04 A9    *NOP $A9                         A:AA X:97 Y:4E P:EF SP:F9 CYC:14579"},
        {0xD940,
         {0xB1, 0x97},
         {0xD940, 0xFF, 0x65, 0x34, 0x45, 0xFB},
         8793,
         "D940  B1 97     LDA ($97),Y                     A:FF X:65 Y:34 P:65 SP:FB CYC:8793"},
        {0xC72A,
         {0xD0, 0xFC},
         {},
         1234567890123,
         "C72A  D0 FC     BNE $C728                       A:00 X:00 Y:00 P:20 SP:00 "
         "CYC:1234567890123"},
        {0x8000,
         {0x0A},
         {},
         0,
         "8000  0A        ASL A                           A:00 X:00 Y:00 P:20 SP:00 CYC:0"},
        {0x8000,
         {0x6C, 0x00, 0x02},
         {},
         0,
         "8000  6C 00 02  JMP ($0200)                     A:00 X:00 Y:00 P:20 SP:00 CYC:0"},
        {0x8000,
         {0xA7, 0x10},
         {},
         0,
         "8000  A7 10    *LAX $10                         A:00 X:00 Y:00 P:20 SP:00 CYC:0"},
        {0x8000,
         {0x02},
         {},
         0,
         "8000  02       *KIL                             A:00 X:00 Y:00 P:20 SP:00 CYC:0"},
    };
    for (const trace_case& c : cases) {
        SCOPED_TRACE(c.line);
        uint8_t bytes[3] = {};
        std::copy(c.bytes.begin(), c.bytes.end(), bytes);
        std::string line = cpu_trace_line(c.pc, bytes, c.regs, c.cycles);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(line.find("A:"), 48u);
    }
}

TEST(CpuDisasm, EveryOpcodeFitsTheLine) {
    for (int op = 0; op < 256; op++) {
        SCOPED_TRACE(op);
        uint8_t bytes[3] = {uint8_t(op), 0xFF, 0xFF};
        cpu_state_t regs = {0x10002, 0xFF, 0xFF, 0xFF, 0xFF, 0xFFFFFFFF};
        char line[cpu_trace_line_max + 1];
        size_t n = cpu_format_trace_line(line, 0x10002, bytes, regs, INT64_MIN);
        EXPECT_EQ(std::strlen(line), n);
        EXPECT_GT(n, 60u);
    }
}

TEST(CpuDisasm, LengthsMatchTheInterpreter) {
    // Opcodes that do not change the flow advance PC by the length shown in
    // traces.
    const uint8_t flow[] = {0x00, 0x10, 0x20, 0x30, 0x40, 0x4C, 0x50,
                            0x60, 0x6C, 0x70, 0x90, 0xB0, 0xD0, 0xF0};
    for (int op = 0; op < 256; op++) {
        if (std::find(std::begin(flow), std::end(flow), op) != std::end(flow)) continue;
        SCOPED_TRACE(op);
        Flat_Bus b;
        b.load(0x8000, {uint8_t(op), 0x10, 0x02});
        b.r.pc = 0x8000;
        b.r.sp = 0xFD;
        b.run(1);
        EXPECT_EQ(b.r.pc, 0x8000u + uint32_t(cpu_instruction_length(op)));
    }
}

} // namespace
