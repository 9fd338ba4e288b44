// The cheat device on the console: cartridge reads patched in whatever bank
// the board shows (with and without a compare value), RAM bytes held, and
// the codes kept through snapshots and resets. Most cases run our probe
// cartridge (carts/cheat_probe.s), which reads banked and fixed ROM and
// spends lives and energy every frame.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/nes_emu.h"
#include "io/snapshot.h"
#include "tests/support/cart_builder.h"
#include "tests/support/cheat_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/runner.h"

namespace {

// Our probe cartridge, loaded, with its reads of banked and fixed ROM.
struct Probe : Loaded_Console {
    void load() {
        ASSERT_EQ(Loaded_Console::load(read_bytes(cart_path("cheat_probe.nes"))), nullptr);
    }
    std::vector<int> reads() const {
        std::vector<int> out;
        for (uint32_t a = 0x300; a < 0x306; a++) out.push_back(peek(a));
        return out;
    }
};

// The probe's bytes as the cartridge holds them: banks 0-3 at $8123, bank 6
// at $C456, the program's first byte at $E000.
const std::vector<int> rom_reads = {0, 1, 2, 3, 6, 0xA9};

} // namespace

TEST(CheatDevice, CodesOnTheProbeCartridge) {
    // What lives and energy show after n NMIs.
    enum { spent = -1, held_from_90 = -2 };
    struct Case {
        const char* name;
        cheat_set_t codes;
        std::vector<int> reads;
        int lives, energy; // a value, or how it moves
    };
    const Case cases[] = {
        {"no codes", cheat_set({}), rom_reads, spent, spent},
        {"a banked address, in every bank",
         cheat_set({raw_code(0x8123, 0x55)}),
         {0x55, 0x55, 0x55, 0x55, 6, 0xA9},
         spent,
         spent},
        {"a compare value picks one bank",
         cheat_set({raw_code(0x8123, 2, 0x55)}),
         {0, 1, 0x55, 3, 6, 0xA9},
         spent,
         spent},
        {"the first code on an address whose compare holds wins",
         cheat_set({raw_code(0x8123, 1, 0x11), raw_code(0x8123, 1, 0x22), raw_code(0x8123, 0x33)}),
         {0x33, 0x11, 0x33, 0x33, 6, 0xA9},
         spent,
         spent},
        {"a compare that never holds", cheat_set({raw_code(0xC456, 5, 0x77)}), rom_reads, spent,
         spent},
        {"the fixed bank",
         cheat_set({raw_code(0xC456, 0x77)}),
         {0, 1, 2, 3, 0x77, 0xA9},
         spent,
         spent},
        // DEC $40 becomes LDA $40: the code the CPU executes is patched too.
        {"an opcode", cheat_set({raw_code(0xF000, 0xC6, 0xA5)}), rom_reads, 99, spent},
        // Held at 9 when the frame starts, one taken by the frame's NMI.
        {"a work RAM byte held", cheat_set({raw_code(0x0040, 9)}), rom_reads, 8, spent},
        {"a work RAM byte held through a mirror", cheat_set({raw_code(0x1840, 9)}), rom_reads, 8,
         spent},
        {"a cartridge RAM byte held", cheat_set({raw_code(0x6100, 50)}), rom_reads, spent, 49},
        // Lives run down to 90, are set back to 99 and run down again.
        {"a RAM byte set only at its compare value", cheat_set({raw_code(0x0040, 90, 99)}),
         rom_reads, held_from_90, spent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe p;
        ASSERT_NO_FATAL_FAILURE(p.load());
        ASSERT_EQ(p.peek(0xF000), 0xC6) << "the probe's NMI starts with DEC $40";
        p.emu.machine().set_cheats(c.codes);
        p.frames(120);
        ASSERT_EQ(p.peek(0x42), 0xA5) << "start-up is done";
        const int n = p.peek(0x41);
        ASSERT_GT(n, 100);
        EXPECT_EQ(p.reads(), c.reads);
        const int lives = c.lives == spent          ? uint8_t(99 - n)
                          : c.lives == held_from_90 ? 98 - (n - 1) % 9
                                                    : c.lives;
        EXPECT_EQ(p.peek(0x40), lives);
        EXPECT_EQ(p.peek(0x6100), c.energy == spent ? uint8_t(50 - n) : c.energy);
    }
}

TEST(CheatDevice, SwitchedOffTheCartridgeShowsItsOwnBytesAgain) {
    Probe p;
    ASSERT_NO_FATAL_FAILURE(p.load());
    p.emu.machine().set_cheats(cheat_set({raw_code(0x8123, 0x55), raw_code(0xC456, 6, 0x77)}));
    p.frames(10);
    EXPECT_EQ(p.reads(), (std::vector<int>{0x55, 0x55, 0x55, 0x55, 0x77, 0xA9}));
    p.emu.machine().set_cheats(cheat_set({}));
    p.frames(2);
    EXPECT_EQ(p.reads(), rom_reads);
    // Another set replaces the first, whatever bank is mapped meanwhile.
    p.emu.machine().set_cheats(cheat_set({raw_code(0x8123, 3, 0x44)}));
    p.frames(2);
    EXPECT_EQ(p.reads(), (std::vector<int>{0, 1, 2, 0x44, 6, 0xA9}));
}

// An operand fetched past the end of a page comes through the opcode's page:
// a code on the first bytes of the next page must reach it too.
TEST(CheatDevice, OperandAcrossAPageEdgeIsPatched) {
    cart_layout layout;
    layout.fill = cart_fill::zero;
    std::vector<uint8_t> image = build_ines(layout);
    // $87FF: LDA #$11; STA $10; JMP $8803. The operand lies at $8800.
    put_prg(image, layout, 0x07FF, {0xA9, 0x11, 0x85, 0x10, 0x4C, 0x03, 0x88});
    put_prg(image, layout, 0x7FFA, {0x03, 0x88, 0xFF, 0x87, 0x03, 0x88});
    struct Case {
        const char* name;
        cheat_set_t codes;
        int stored;
    } cases[] = {
        {"no code", cheat_set({}), 0x11},
        {"the operand", cheat_set({raw_code(0x8800, 0x42)}), 0x42},
        {"its compare holds", cheat_set({raw_code(0x8800, 0x11, 0x42)}), 0x42},
        {"its compare fails", cheat_set({raw_code(0x8800, 0x12, 0x42)}), 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded_Console p;
        ASSERT_EQ(p.load(image), nullptr);
        p.emu.machine().set_cheats(c.codes);
        p.emu.reset(true, false); // from the reset vector, with the codes
        p.frames(1);
        EXPECT_EQ(p.peek(0x10), c.stored);
    }
}

TEST(CheatDevice, CodesTravelWithSnapshotsAndStayThroughResets) {
    const cheat_set_t on = cheat_set({raw_code(0x8123, 1, 0x55), raw_code(0x0040, 9)});
    Probe a;
    ASSERT_NO_FATAL_FAILURE(a.load());
    a.emu.machine().set_cheats(on);
    a.frames(30);
    Nes_Free_Snapshot with_codes;
    a.emu.save_state(&with_codes);
    ASSERT_TRUE(with_codes.has_cheats);
    EXPECT_EQ(with_codes.cheats->count, 2u);

    // A machine without codes takes them from the snapshot ...
    Probe b;
    ASSERT_NO_FATAL_FAILURE(b.load());
    b.emu.load_state(with_codes);
    ASSERT_EQ(b.emu.machine().cheats().count, 2u);
    a.frames(5);
    b.frames(5);
    EXPECT_EQ(b.reads(), a.reads());
    EXPECT_EQ(b.peek(0x40), 8);

    // ... and a snapshot without any leaves none.
    Probe c;
    ASSERT_NO_FATAL_FAILURE(c.load());
    c.frames(30);
    Nes_Free_Snapshot without;
    c.emu.save_state(&without);
    EXPECT_FALSE(without.has_cheats);
    b.emu.load_state(without);
    EXPECT_EQ(b.emu.machine().cheats().count, 0u);
    b.frames(2);
    EXPECT_EQ(b.reads(), rom_reads);

    // A power cycle keeps the codes (the device stays plugged in); another
    // cartridge comes without them.
    a.emu.reset(true, false);
    a.frames(30);
    EXPECT_EQ(a.reads(), (std::vector<int>{0, 0x55, 2, 3, 6, 0xA9}));
    ASSERT_EQ(a.emu.load_cartridge(&a.cart), nullptr);
    EXPECT_EQ(a.emu.machine().cheats().count, 0u);
}

TEST(CheatDevice, CodesTheConsoleCannotApplyAreDropped) {
    Probe p;
    ASSERT_NO_FATAL_FAILURE(p.load());
    Nes_Machine& m = p.emu.machine();
    // Registers and the expansion area are no RAM a code can hold, and a
    // flag this build does not know could mean anything.
    m.set_cheats(
        cheat_set({raw_code(0x2002, 0), raw_code(0x4016, 1), raw_code(0x5FFF, 2),
                   raw_code(0x8000, 3), cheat_code_t{0x8001, 4, 0, 0x80, 0}, raw_code(0x07FF, 5)}));
    ASSERT_EQ(m.cheats().count, 2u);
    EXPECT_EQ(m.cheats().codes[0].address, 0x8000);
    EXPECT_EQ(m.cheats().codes[1].address, 0x07FF);

    // A count past the set's room reads no further than its room.
    cheat_set_t full = {};
    for (int i = 0; i < cheat_set_t::max_codes; i++)
        full.codes[i] = raw_code(uint16_t(0x8000 + i), 1);
    full.count = 0xFFFFFFFF;
    m.set_cheats(full);
    EXPECT_EQ(m.cheats().count, uint32_t(cheat_set_t::max_codes));
    p.frames(2);
    EXPECT_EQ(p.peek(0x8000 + cheat_set_t::max_codes - 1), 1);
}
