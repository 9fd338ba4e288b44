// The console core: address decoding, joypad ports, time stolen by DMA and
// interrupts, the frame loop and snapshots, on small programs in an NROM image.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/mappers/nes_mapper.h"
#include "core/nes_cartridge.h"
#include "core/nes_machine.h"
#include "io/snapshot.h"

namespace {

// A 32 KB NROM cartridge whose program is placed at $8000, with the reset
// vector there and NMI/IRQ vectors at the given addresses.
class Program_Machine : public ::testing::Test {
protected:
    emu_error_t load(std::vector<uint8_t> program, uint32_t nmi = 0x9000, uint32_t irq = 0x9000,
                     int mapper = 0, int32_t prg_size = 0x8000) {
        if (emu_error_t err = cart.grow_prg(prg_size)) return err;
        cart.grow_chr(0x2000);
        if (prg_size) {
            std::memset(cart.prg(), 0xEA, size_t(prg_size)); // NOP
            std::memcpy(cart.prg(), program.data(), program.size());
            cart.prg()[0x1000] = 0x40; // $9000: RTI
            uint8_t* vectors = cart.prg() + prg_size - 6;
            set_le16(vectors, nmi);
            set_le16(vectors + 2, 0x8000);
            set_le16(vectors + 4, irq);
        }
        cart.set_flags((uint32_t(mapper & 0xF0) << 8) | (uint32_t(mapper & 0x0F) << 4));
        return machine.load_cartridge(&cart);
    }

    int read(uint32_t address) { return machine.bus_read(address, 0); }
    void write(uint32_t address, int data) { machine.bus_write(address, data, 0); }

    Nes_Cartridge cart;
    Nes_Machine machine;
};

TEST_F(Program_Machine, PowerOnRamAndOpenBus) {
    ASSERT_EQ(load({0x4C, 0x00, 0x80}), nullptr);
    for (uint32_t a = 0; a < 0x800; a++) {
        int expected = a == 0x08   ? 0xF7
                       : a == 0x09 ? 0xEF
                       : a == 0x0A ? 0xDF
                       : a == 0x0F ? 0xBF
                                   : 0xFF;
        ASSERT_EQ(read(a), expected) << a;
        ASSERT_EQ(read(a + 0x1800), expected) << "mirror of " << a;
    }
    struct {
        uint32_t address;
        int value;
    } open_bus[] = {{0x4018, 0x40}, {0x5123, 0x51}, {0x6000, 0x60}, {0x7FFF, 0x7F}};
    for (auto c : open_bus) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(read(c.address), c.value);
        EXPECT_EQ(machine.peek(c.address), c.value);
    }
}

TEST_F(Program_Machine, JoypadPortsShiftOutTheLatchedButtons) {
    ASSERT_EQ(load({0x4C, 0x00, 0x80}), nullptr);
    machine.joypads = joypads_t(0x3CA5);
    machine.joypad_polls = 0;
    write(0x4016, 1);
    write(0x4016, 0);
    EXPECT_EQ(machine.joypad_polls, 1);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(read(0x4016), (0xA5 >> i) & 1) << i;
        EXPECT_EQ(read(0x4017), (0x3C >> i) & 1) << i;
    }
    for (int i = 0; i < 4; i++) EXPECT_EQ(read(0x4016), 1) << "read " << 9 + i;

    // With the strobe held, the port keeps reporting the first button and
    // holding it does not count as another latch.
    machine.joypads = joypads_t(0x0002);
    write(0x4016, 1);
    write(0x4016, 0);
    write(0x4016, 1);
    for (int i = 0; i < 4; i++) EXPECT_EQ(read(0x4016), 0);
    EXPECT_EQ(machine.joypad_polls, 2);
}

TEST_F(Program_Machine, DmaInterruptAndDmcStealClocks) {
    ASSERT_EQ(load({0x4C, 0x00, 0x80}), nullptr);
    cpu_time_t base = machine.clock_base;
    write(0x4014, 0x02);
    EXPECT_EQ(machine.clock_base - base, 513);
    base = machine.clock_base;
    EXPECT_EQ(Nes_Machine::dmc_fetch(&machine, 0x8000), 0x4C);
    EXPECT_EQ(machine.clock_base - base, 4);
}

TEST_F(Program_Machine, SpriteDmaCopiesThroughTheCodeMap) {
    ASSERT_EQ(load({0x4C, 0x00, 0x80}), nullptr);
    for (int i = 0; i < 256; i++) write(0x0300 + i, i ^ 0x5A);
    write(0x4014, 0x03);
    for (int i = 0; i < 256; i++) ASSERT_EQ(machine.ppu().sprite_memory[i], i ^ 0x5A) << i;
}

TEST_F(Program_Machine, OneFramePerCallWithoutNmi) {
    // SEI; loop: JMP loop. Background off: every frame is 89342 PPU clocks.
    ASSERT_EQ(load({0x78, 0x4C, 0x01, 0x80}), nullptr);
    cpu_time_t total = 0;
    for (int i = 0; i < 3; i++) {
        cpu_time_t length = machine.advance_frame();
        EXPECT_TRUE(length == 29780 || length == 29781) << length;
        total += length;
        EXPECT_EQ(machine.frames_run, i + 1);
    }
    EXPECT_EQ(total, 89342);
}

TEST_F(Program_Machine, NmiHandlerRunsOncePerFrame) {
    // Enable NMI, then spin; the handler at $9010 counts frames in $10.
    std::vector<uint8_t> program = {0xA9, 0x80, 0x8D, 0x00, 0x20, 0x4C, 0x05, 0x80};
    program.resize(0x1010, 0xEA);
    uint8_t handler[] = {0xE6, 0x10, 0x40}; // INC $10; RTI
    program.insert(program.end(), handler, handler + 3);
    ASSERT_EQ(load(program, 0x9010), nullptr);
    for (int i = 0; i < 10; i++) machine.advance_frame();
    int first = (machine.work_ram[0x10] + 1) & 0xFF; // RAM starts as $FF
    // The vertical-blank flag is up at power-on, so enabling NMI takes one at
    // once; after that exactly one per frame.
    EXPECT_GE(first, 10);
    EXPECT_LE(first, 11);
    for (int i = 0; i < 5; i++) machine.advance_frame();
    EXPECT_EQ(((machine.work_ram[0x10] + 1) & 0xFF) - first, 5);
}

// An LDA # whose operand lies past the end of the RAM or save RAM reads the
// fixed slack byte, whatever lies beyond the array. Execution then goes on at
// the following address, where STA $10 / JMP loops to keep the value.
TEST_F(Program_Machine, CodeRunningAtTheEndOfRamReadsFixedSlack) {
    // $0801 mirrors $0001: put STA $10; JMP $0001 there.
    ASSERT_EQ(load({0xA9, 0x85, 0x85, 0x01, 0xA9, 0x10, 0x85, 0x02, 0xA9, 0x4C,
                    0x85, 0x03, 0xA9, 0x01, 0x85, 0x04, 0xA9, 0x00, 0x85, 0x05, // the loop
                    0xA9, 0xA9, 0x8D, 0xFF, 0x07, 0x4C, 0xFF, 0x07}),
              nullptr);
    machine.advance_frame();
    EXPECT_EQ(machine.work_ram[0x10], 0xF2);
}

TEST_F(Program_Machine, CodeRunningAtTheEndOfSaveRamReadsFixedSlack) {
    // UNROM maps save RAM at $6000. Reset enters at $8010; $8001 holds the loop.
    std::vector<uint8_t> program = {0xEA, 0x85, 0x10, 0x4C, 0x01, 0x80};
    program.resize(0x10, 0xEA);
    uint8_t entry[] = {0xA9, 0xA9, 0x8D, 0xFF, 0x7F, 0x4C, 0xFF, 0x7F};
    program.insert(program.end(), entry, entry + sizeof entry);
    ASSERT_EQ(load(program, 0x9000, 0x9000, 2), nullptr);
    machine.r.pc = 0x8010;
    machine.advance_frame();
    EXPECT_EQ(machine.work_ram[0x10], 0xF2);
}

TEST_F(Program_Machine, ResetKeepsBatteryRamUnlessErased) {
    // UNROM with save RAM: copy $6000 to $10, then store $42 there.
    std::vector<uint8_t> program = {0xAD, 0x00, 0x60, 0x85, 0x10, 0xA9, 0x42,
                                    0x8D, 0x00, 0x60, 0x4C, 0x0A, 0x80};
    struct case_t {
        const char* name;
        bool battery;
        bool full;
        bool erase;
        int seen_after_reset; // what the program finds at $6000
    } cases[] = {
        {"battery, full reset", true, true, false, 0x42},
        {"battery, soft reset", true, false, false, 0x42},
        {"battery, erased", true, true, true, 0xFF},
        {"no battery, full reset", false, true, false, 0xFF},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load(program, 0x9000, 0x9000, 2), nullptr);
        cart.set_flags((2u << 4) | (c.battery ? 2u : 0u));
        ASSERT_EQ(machine.load_cartridge(&cart), nullptr);
        machine.reset(true, true);
        machine.advance_frame();
        EXPECT_EQ(machine.work_ram[0x10], 0xFF);
        machine.reset(c.full, c.erase);
        machine.advance_frame();
        EXPECT_EQ(machine.work_ram[0x10], c.seen_after_reset);
        // A snapshot taken after the reset carries what the game keeps.
        Nes_Free_Snapshot saved;
        machine.save_state(&saved);
        ASSERT_NE(saved.sram_size, 0);
        EXPECT_EQ(saved.sram[0], 0x42);
    }
}

TEST_F(Program_Machine, LoadErrorsLeaveNoCartridge) {
    EXPECT_STREQ(load({0x4C, 0x00, 0x80}, 0x9000, 0x9000, 255), "Unsupported mapper");
    EXPECT_EQ(machine.cartridge(), nullptr);
    EXPECT_EQ(machine.mapper(), nullptr);
    EXPECT_STREQ(load({}, 0x9000, 0x9000, 0, 0), "Cartridge has no PRG ROM");
    EXPECT_EQ(machine.cartridge(), nullptr);
}

TEST_F(Program_Machine, SnapshotRestoreContinuesIdentically) {
    // A loop that mixes RAM with the frame's NMI count.
    std::vector<uint8_t> program = {0xA9, 0x80, 0x8D, 0x00, 0x20,       // NMI on
                                    0xE6, 0x20, 0xA5, 0x20, 0x45, 0x10, // INC $20; LDA $20; EOR $10
                                    0xAA, 0x9D, 0x00, 0x03,             // TAX; STA $0300,X
                                    0x4C, 0x05, 0x80};
    program.resize(0x1010, 0xEA);
    uint8_t handler[] = {0xE6, 0x10, 0x40};
    program.insert(program.end(), handler, handler + 3);
    ASSERT_EQ(load(program, 0x9010), nullptr);
    for (int i = 0; i < 5; i++) machine.advance_frame();

    Nes_Free_Snapshot saved;
    machine.save_state(&saved);
    EXPECT_EQ(saved.frame, 5);
    for (int i = 0; i < 7; i++) machine.advance_frame();
    std::vector<uint8_t> ram_after(machine.work_ram, machine.work_ram + 0x800);
    cpu_state_t regs_after = machine.r;

    machine.load_state(saved);
    EXPECT_EQ(machine.frames_run, 5);
    for (int i = 0; i < 7; i++) machine.advance_frame();
    EXPECT_EQ(std::vector<uint8_t>(machine.work_ram, machine.work_ram + 0x800), ram_after);
    EXPECT_EQ(machine.r.pc, regs_after.pc);
    EXPECT_EQ(machine.r.a, regs_after.a);

    Nes_Free_Snapshot again;
    machine.save_state(&again);
    saved.frame = Nes_Snapshot::empty_frame;
    machine.load_state(saved);
    EXPECT_EQ(machine.frames_run, 0);
}

} // namespace
