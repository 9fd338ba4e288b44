// The picture unit's timeline, registers, video memory and snapshots, driven
// directly at chosen CPU times (the machine only supplies its fields).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/nes_machine.h"
#include "core/picture_unit.h"
#include "io/block_file.h"
#include "io/snapshot.h"

namespace {

constexpr cpu_time_t frame_start_vbl_clear = 2272;

class PictureUnit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(machine.init(), nullptr);
        chr.assign(0x4000, 0);
        // Every byte holds the number of its 1 KB bank, to see banking.
        for (size_t i = 0; i < chr.size(); i++) chr[i] = uint8_t(i >> 10);
    }

    void load(bool chr_ram = false, int32_t chr_bytes = 0x2000) {
        ASSERT_EQ(chr_ram ? ppu.load_chr(nullptr, 0) : ppu.load_chr(chr.data(), chr_bytes),
                  nullptr);
        ppu.reset(true);
        ppu.set_nametable_pages(0, 0, 1, 1);
    }

    void write(cpu_time_t t, int reg, int value) {
        if (reg == 7)
            ppu.write_vram_data(value);
        else
            ppu.reg_write(t, 0x2000 + uint32_t(reg), value);
    }
    int read(cpu_time_t t, int reg) { return ppu.reg_read(0x2000 + uint32_t(reg), t); }
    void set_address(cpu_time_t t, int address) {
        write(t, 6, address >> 8);
        write(t, 6, address & 0xFF);
    }
    void poke(int address, int value) {
        set_address(0, address);
        write(0, 7, value);
    }

    // Runs a frame the way the machine does; returns its length in PPU clocks.
    int32_t run_frame(int mask) {
        int32_t phase = int32_t(carried % 3);
        ppu.start_frame(carried);
        write(0, 1, mask);
        ppu.catch_up_lines(3000); // the frame length is decided at line -1
        cpu_time_t end = ppu.vblank_due;
        carried = uint32_t(ppu.finish_frame(end));
        machine.frames_run++;
        return 3 * end + phase - int32_t(carried);
    }

    Nes_Machine machine;
    Nes_Picture_Unit& ppu = machine.ppu();
    std::vector<uint8_t> chr;
    uint32_t carried = 0;
};

TEST_F(PictureUnit, FrameLengthByParityAndBackground) {
    load();
    struct Case {
        const char* name;
        int mask;
        int32_t even_length, odd_length;
    } cases[] = {
        {"background off", 0x00, 89342, 89342},
        {"sprites only", 0x10, 89342, 89342},
        {"background on", 0x08, 89341, 89342},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Through all three clock phases: the carried clocks move the phase.
        for (int frame = 0; frame < 12; frame++) {
            SCOPED_TRACE(frame);
            bool odd = machine.frames_run & 1;
            int32_t length = run_frame(c.mask);
            EXPECT_EQ(length, odd ? c.odd_length : c.even_length);
            EXPECT_GE(carried, 0u);
            EXPECT_LT(carried, 3u);
        }
    }
}

TEST_F(PictureUnit, FrameLengthAndOvershootFollowThePhase) {
    load();
    struct Case {
        uint32_t carried;
        cpu_time_t vblank_due;
        int32_t overshoot;
        cpu_time_t start;
    } cases[] = {{0, 29781, 2, 0}, {1, 29780, 0, 0}, {2, 29780, 1, 0}, {7, 29780, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.carried);
        EXPECT_EQ(ppu.start_frame(c.carried), c.start);
        EXPECT_EQ(ppu.vblank_due, c.vblank_due);
        EXPECT_EQ(ppu.vbl_overshoot, c.overshoot);
        ppu.finish_frame(ppu.vblank_due);
    }
}

TEST_F(PictureUnit, ChromaPhaseAdvancesByFrameLength) {
    load();
    // Short frames advance the colour burst by 2, long ones by 1.
    machine.frames_run = 0;
    ppu.chroma_phase = 0;
    run_frame(0x08); // even, short
    EXPECT_EQ(ppu.chroma_phase, 2);
    run_frame(0x08); // odd, long
    EXPECT_EQ(ppu.chroma_phase, 0);
    run_frame(0x00); // long
    EXPECT_EQ(ppu.chroma_phase, 1);
}

// Reads of $2002 near the moment the flag is set, per clock phase.
TEST_F(PictureUnit, StatusRaceAtVerticalBlank) {
    load();
    struct Case {
        const char* name;
        uint32_t carried; // clock phase
        int offset;       // read time relative to vblank_due
        bool flag_read;
        bool nmi_follows;
    } cases[] = {
        {"phase 0, one clock early", 0, -1, false, true},
        {"phase 0, on time: flag set, NMI suppressed", 0, 0, true, false},
        {"phase 0, one clock late", 0, 1, true, true},
        {"phase 1, one clock early suppresses the flag", 1, -1, false, false},
        {"phase 1, on time", 1, 0, true, true},
        {"phase 2, one clock early", 2, -1, false, true},
        {"phase 2, on time: NMI suppressed", 2, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ppu.r.status = 0;
        ppu.r.control = 0x80;
        ppu.start_frame(c.carried);
        write(0, 1, 0x08);
        ppu.catch_up_lines(3000); // past the frame-length decision
        cpu_time_t at = ppu.vblank_due + c.offset;
        int status = read(at, 2);
        EXPECT_EQ(bool(status & 0x80), c.flag_read);
        bool nmi = ppu.nmi_due != never;
        ppu.finish_frame(ppu.vblank_due + 2);
        nmi = nmi || ppu.nmi_due != never;
        EXPECT_EQ(nmi, c.nmi_follows);
        if (!c.flag_read && !c.nmi_follows) {
            // The flag stays clear for the rest of the frame.
            EXPECT_FALSE(ppu.r.status & 0x80);
        }
        if (c.nmi_follows && c.offset <= 0) {
            EXPECT_EQ(ppu.nmi_due, ppu.vblank_due - (ppu.vbl_overshoot >> 1) + 2);
        }
    }
}

TEST_F(PictureUnit, NmiEnabledDuringVblankComesTwoClocksLater) {
    load();
    ppu.r.status = 0x80;
    ppu.start_frame(0);
    write(100, 0, 0x80);
    EXPECT_EQ(ppu.nmi_due, 102);

    // Without the flag (read clear first) nothing is scheduled.
    ppu.finish_frame(ppu.vblank_due);
    ppu.r.status = 0x80;
    ppu.r.control = 0;
    ppu.start_frame(0);
    read(50, 2);
    write(100, 0, 0x80);
    EXPECT_EQ(ppu.nmi_due, never);
}

TEST_F(PictureUnit, NmiDueAtFrameStartWhenFlagStillUp) {
    load();
    for (uint32_t phase : {0u, 1u, 2u}) {
        SCOPED_TRACE(phase);
        ppu.r.status = 0x80;
        ppu.r.control = 0x80;
        ppu.start_frame(phase);
        EXPECT_EQ(ppu.nmi_due, cpu_time_t(2 - (phase >> 1)));
        ppu.finish_frame(ppu.vblank_due);
    }
}

TEST_F(PictureUnit, FlagsClearAtEndOfVblank) {
    load();
    for (uint32_t phase : {0u, 1u, 2u}) {
        cpu_time_t clear_time = frame_start_vbl_clear + 1 + (phase == 0 ? 1 : 0);
        for (cpu_time_t at : {clear_time - 1, clear_time}) {
            SCOPED_TRACE(testing::Message() << "phase " << phase << " at " << at);
            ppu.r.status = 0xE0;
            ppu.start_frame(phase);
            int status = read(at, 2);
            EXPECT_EQ(status & 0xE0, at < clear_time ? 0xE0 : 0x00);
            ppu.finish_frame(ppu.vblank_due);
        }
    }
}

TEST_F(PictureUnit, OverflowFlagFromFixedTime) {
    load();
    struct Case {
        int mask;
        cpu_time_t at;
        bool overflow;
    } cases[] = {
        {0x08, 21060, false},
        {0x08, 21061, true},
        {0x10, 21061, true},
        {0x00, 25000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " at " << c.at);
        ppu.start_frame(0);
        write(0, 1, c.mask);
        EXPECT_EQ(bool(read(c.at, 2) & 0x20), c.overflow);
        ppu.finish_frame(ppu.vblank_due);
    }
}

TEST_F(PictureUnit, StatusShortcutNeverHidesAChange) {
    // The machine answers $2002 from the stored byte before status_shortcut_end;
    // a second unit that is always asked must see the same bytes.
    Nes_Machine other_machine;
    ASSERT_EQ(other_machine.init(), nullptr);
    Nes_Picture_Unit& other = other_machine.ppu();
    chr[16 * 1] = 0xFF; // tile 1: solid colour 1, for a sprite-0 hit
    for (Nes_Picture_Unit* p : {&ppu, &other}) {
        ASSERT_EQ(p->load_chr(chr.data(), 0x2000), nullptr);
        p->reset(true);
        p->set_nametable_pages(0, 0, 1, 1);
        p->start_frame(0);
        p->reg_write(0, 0x2006, 0x20);
        p->reg_write(0, 0x2006, 0x00);
        for (int i = 0; i < 960; i++) p->write_vram_data(1);
        for (int i = 0; i < 64; i++) p->write_vram_data(0);
        p->sprite_memory[0] = 100;
        p->sprite_memory[1] = 1;
        p->sprite_memory[2] = 0;
        p->sprite_memory[3] = 40;
        p->reg_write(0, 0x2001, 0x1E);
        p->reg_write(0, 0x2006, 0);
        p->reg_write(0, 0x2006, 0);
    }
    machine.clock_base = 0;
    int changes = 0, last = -1;
    for (cpu_time_t t = 10; t < ppu.vblank_due + 3; t += 1) {
        int fast = t < machine.status_shortcut_end ? (ppu.r.write_toggle = 0, ppu.r.status)
                                                   : ppu.status_read(t);
        int slow = other.status_read(t);
        ASSERT_EQ(fast, slow) << "at " << t;
        if (slow != last) changes++;
        last = slow;
    }
    EXPECT_GE(changes, 4); // clear, hit, overflow, vblank
}

// What a status read may change; the write toggle aside, which every read clears.
struct status_fingerprint {
    ppu_regs_t r;
    cpu_time_t stable_until, sprite0_check, nmi_due, next_line_event, shortcut_end;
    uint32_t clear_mask;
    int32_t hit_time, lines_rendered;
    uint8_t vbl_done;

    explicit status_fingerprint(const Nes_Machine& m) {
        const Nes_Picture_Unit& p = m.ppu();
        r = p.r;
        r.write_toggle = 0;
        stable_until = p.status_stable_until;
        sprite0_check = p.sprite0_check_time;
        nmi_due = p.nmi_due;
        next_line_event = p.next_line_event;
        shortcut_end = m.status_shortcut_end;
        clear_mask = p.status_clear_mask;
        hit_time = p.sprite0_hit_time;
        lines_rendered = p.lines_rendered;
        vbl_done = p.vbl_done;
    }
    bool operator==(const status_fingerprint& o) const {
        return std::memcmp(&r, &o.r, sizeof r) == 0 && stable_until == o.stable_until &&
               sprite0_check == o.sprite0_check && nmi_due == o.nmi_due &&
               next_line_event == o.next_line_event && shortcut_end == o.shortcut_end &&
               clear_mask == o.clear_mask && hit_time == o.hit_time &&
               lines_rendered == o.lines_rendered && vbl_done == o.vbl_done;
    }
};

TEST_F(PictureUnit, StatusSteadyTimesHoldTheirPromise) {
    // Waiting loops are passed over while the machine promises that status
    // reads repeat: every read inside a promise must return the promised
    // byte and change nothing but the write toggle.
    struct Case {
        const char* name;
        int mask;
        int sprite_y; // 0xF0: below the picture, no hit
    };
    const Case cases[] = {
        {"sprite-0 hit", 0x1E, 100},           {"rendering, no hit", 0x1E, 0xF0},
        {"background only", 0x0A, 100},        {"rendering off", 0x00, 100},
        {"rendering off, no hit", 0x00, 0xF0},
    };
    chr[16 * 1] = 0xFF; // tile 1: solid colour 1
    for (const Case& c : cases) {
        for (cpu_time_t step : {1, 7, 97}) {
            SCOPED_TRACE(testing::Message() << c.name << ", a read every " << step);
            load();
            carried = 0;
            cpu_time_t longest_late_promise = 0; // made after the overflow time
            for (int frame = 0; frame < 2; frame++) {
                ppu.start_frame(carried);
                machine.clock_base = 0;
                machine.status_shortcut_end = 0;
                set_address(0, 0x2000);
                for (int i = 0; i < 960; i++) write(0, 7, 1);
                ppu.sprite_memory[0] = uint8_t(c.sprite_y);
                ppu.sprite_memory[1] = 1;
                ppu.sprite_memory[2] = 0;
                ppu.sprite_memory[3] = 40;
                write(0, 1, c.mask);
                set_address(0, 0);
                cpu_time_t promise_end = 0;
                int promised = 0;
                std::unique_ptr<status_fingerprint> before;
                for (cpu_time_t t = 10; t < ppu.vblank_due + 3; t += step) {
                    if (t >= promise_end) {
                        promise_end = machine.status_steady_end(t);
                        promised = ppu.r.status;
                        before = std::make_unique<status_fingerprint>(machine);
                        if (t > 21060)
                            longest_late_promise = std::max(longest_late_promise, promise_end - t);
                    }
                    int value = t < machine.status_shortcut_end
                                    ? (ppu.r.write_toggle = 0, ppu.r.status)
                                    : ppu.status_read(t);
                    if (t < promise_end) {
                        ASSERT_EQ(value, promised) << "at " << t;
                        ASSERT_TRUE(status_fingerprint(machine) == *before) << "at " << t;
                    }
                }
                carried = uint32_t(ppu.finish_frame(ppu.vblank_due + 3));
                machine.frames_run++;
            }
            // With no sprite-0 check to come, a promise made past the overflow
            // time reaches the vertical-blank race.
            if (c.sprite_y == 0xF0) {
                EXPECT_GT(longest_late_promise, 8000);
            }
        }
    }
}

TEST_F(PictureUnit, PaletteReadIsUnbufferedAndBuffersTheNametable) {
    load();
    ppu.start_frame(0);
    poke(0x2F01, 0x5A);
    poke(0x3F01, 0x21);
    set_address(0, 0x3F01);
    EXPECT_EQ(read(0, 7), 0x21);
    set_address(0, 0x2000);
    EXPECT_EQ(read(0, 7), 0x5A); // the buffer from the palette read
    EXPECT_EQ(read(0, 7), 0xFF); // $2000 after power-up
}

TEST_F(PictureUnit, NametableAndPatternReadsAreBuffered) {
    load();
    ppu.start_frame(0);
    poke(0x2005, 0x11);
    poke(0x2006, 0x22);
    set_address(0, 0x2005);
    read(0, 7);
    EXPECT_EQ(read(0, 7), 0x11);
    EXPECT_EQ(read(0, 7), 0x22);
    set_address(0, 0x0C00);
    read(0, 7);
    EXPECT_EQ(read(0, 7), 3); // bank number of $0C00
}

TEST_F(PictureUnit, PaletteMirrorsAndSixBitEntries) {
    load();
    ppu.start_frame(0);
    poke(0x3F10, 0xFF);
    EXPECT_EQ(ppu.r.palette[0], 0x3F);
    poke(0x3F1C, 0x05);
    EXPECT_EQ(ppu.r.palette[12], 0x05);
    poke(0x3F11, 0x07);
    EXPECT_EQ(ppu.r.palette[17], 0x07);
    EXPECT_EQ(ppu.r.palette[1], 0x01);
    poke(0x3FE3, 0x09); // $3F20-$3FFF mirror the 32 entries
    EXPECT_EQ(ppu.r.palette[3], 0x09);
}

TEST_F(PictureUnit, SpriteAttributeReadsDropBits2To4) {
    load();
    ppu.start_frame(0);
    write(0, 3, 0);
    for (int i = 0; i < 4; i++) write(0, 4, 0xFF);
    for (int address = 0; address < 4; address++) {
        SCOPED_TRACE(address);
        write(0, 3, address);
        EXPECT_EQ(read(0, 4), address == 2 ? 0xE3 : 0xFF);
        EXPECT_EQ(ppu.r.oam_addr, address); // reads do not advance the address
    }
}

TEST_F(PictureUnit, SpriteDmaStartsAtTheAddressAndWraps) {
    load();
    ppu.start_frame(0);
    uint8_t page[256];
    for (int i = 0; i < 256; i++) page[i] = uint8_t(i);
    write(0, 3, 4);
    ppu.copy_sprite_page(10, page);
    EXPECT_EQ(ppu.r.oam_addr, 4);
    EXPECT_EQ(ppu.sprite_memory[4], 0);
    EXPECT_EQ(ppu.sprite_memory[255], 251);
    EXPECT_EQ(ppu.sprite_memory[0], 252);
    EXPECT_EQ(ppu.sprite_memory[3], 255);
}

TEST_F(PictureUnit, ChrBanksWrapAtTheDataSize) {
    load(false, 0x4000); // 16 KB of CHR
    struct Case {
        const char* name;
        uint32_t address, size;
        int32_t offset;
        int bank_seen; // 1 KB bank number read back at address
    } cases[] = {
        {"in range", 0x0000, 0x1000, 0x2000, 8},
        {"past the end wraps", 0x0400, 0x0400, 0x5C00, 7},
        {"8 KB past the end", 0x0000, 0x2000, 0x6000, 8},
        {"negative counts from the end", 0x1000, 0x0400, -0x0400, 15},
        {"unaligned offset past the end stays inside", 0x1C00, 0x0400, 0x3F10, 15},
    };
    ppu.start_frame(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ppu.select_chr(c.address, c.size, c.offset);
        for (uint32_t a = c.address; a < c.address + c.size; a += 0x400) {
            int byte = ppu.pattern_byte(a);
            EXPECT_EQ(byte, c.bank_seen + int((a - c.address) >> 10));
        }
    }
}

// Boards with more than 8 KB of CHR RAM bank it: $2007 writes land in the
// bank the slot shows, and a snapshot carries all of it.
TEST_F(PictureUnit, BankedChrRamTakesWritesThroughItsBanks) {
    for (int32_t ram : {0x4000, 0x8000}) {
        SCOPED_TRACE(ram);
        ASSERT_EQ(ppu.load_chr(nullptr, 0, ram), nullptr);
        ppu.reset(true);
        ppu.start_frame(0);
        const int32_t last_bank = ram - 0x2000;
        ppu.select_chr(0, 0x2000, last_bank);
        poke(0x0010, 0x5A);
        poke(0x1FFF, 0xA5);
        EXPECT_EQ(ppu.chr_ram[last_bank + 0x10], 0x5A);
        EXPECT_EQ(ppu.chr_ram[last_bank + 0x1FFF], 0xA5);
        EXPECT_EQ(ppu.chr_ram[0x10], 0xFF) << "the unmapped address took the write";

        ppu.select_chr(0, 0x2000, 0);
        EXPECT_EQ(ppu.pattern_byte(0x0010), 0xFF);
        ppu.select_chr(0x1000, 0x400, last_bank + 0x1C00);
        EXPECT_EQ(ppu.pattern_byte(0x1000 + 0x3FF), 0xA5);

        Nes_Free_Snapshot snap;
        snap.clear();
        ppu.save_state(&snap);
        ASSERT_EQ(snap.chr_size, ram);
        EXPECT_EQ(snap.chr[last_bank + 0x1FFF], 0xA5);
        std::memset(ppu.chr_ram, 0, size_t(ram));
        ppu.load_state(snap);
        EXPECT_EQ(ppu.chr_ram[last_bank + 0x10], 0x5A);
    }
}

// A record of 8 KB (from a board with less CHR RAM) restores those 8 KB and
// zeros after them, whatever else the snapshot's storage holds.
TEST_F(PictureUnit, ShortChrRecordLeavesTheRestZero) {
    ASSERT_EQ(ppu.load_chr(nullptr, 0, 0x8000), nullptr);
    ppu.reset(true);
    Nes_Free_Snapshot snap;
    snap.clear();
    ppu.save_state(&snap);
    std::memset(snap.chr, 0x11, 0x2000);
    std::memset(snap.chr + 0x2000, 0x77, Nes_Snapshot::chr_max - 0x2000);
    snap.chr_size = 0x2000;
    ppu.load_state(snap);
    EXPECT_EQ(ppu.chr_ram[0x1FFF], 0x11);
    for (int32_t i = 0x2000; i < 0x8000; i += 0x3FF) ASSERT_EQ(ppu.chr_ram[i], 0) << i;
}

// A snapshot with less room than the board's CHR RAM keeps what fits; one
// whose size claims more than its room is restored from the room alone. The
// room lies on the heap by itself, so that a byte past it is caught by the
// sanitizer build.
TEST_F(PictureUnit, ChrRamBeyondTheSnapshotsRoom) {
    ASSERT_EQ(ppu.load_chr(nullptr, 0, 0x8000), nullptr);
    ppu.reset(true);
    for (int32_t i = 0; i < 0x8000; i++) ppu.chr_ram[i] = uint8_t(i * 7 >> 3);
    Nes_Snapshot_Parts parts{};
    std::vector<uint8_t> room(Nes_Snapshot::chr_common, 0xEE);
    Nes_Snapshot snap;
    snap.point_to(parts, room.data(), nullptr, {int32_t(room.size()), 0});
    snap.clear();
    ppu.save_state(&snap);
    ASSERT_EQ(snap.chr_size, 0x2000);
    EXPECT_EQ(std::memcmp(room.data(), ppu.chr_ram, room.size()), 0);

    snap.chr_size = 0x8000;
    std::memset(ppu.chr_ram, 0x55, 0x8000);
    ppu.load_state(snap);
    EXPECT_EQ(std::memcmp(ppu.chr_ram, room.data(), room.size()), 0);
    for (int32_t i = 0x2000; i < 0x8000; i += 0x3FF) ASSERT_EQ(ppu.chr_ram[i], 0) << i;
}

// A board can cut pattern memory off: the slots read $FF, whatever lies
// below, and writes through them are lost.
TEST_F(PictureUnit, BlankedSlotsReadFFAndDropWrites) {
    for (bool chr_ram : {false, true}) {
        SCOPED_TRACE(chr_ram ? "CHR RAM" : "CHR ROM");
        load(chr_ram);
        ppu.start_frame(0);
        if (chr_ram) poke(0x1000, 0x00);
        ppu.blank_chr(0x1000, 0x1000);
        for (uint32_t a : {0x1000u, 0x17FFu, 0x1FFFu}) EXPECT_EQ(ppu.pattern_byte(a), 0xFF) << a;
        EXPECT_EQ(ppu.pattern_byte(0x0C00), chr_ram ? 0xFF : 3) << "the slot before stays";
        poke(0x1000, 0x42);
        set_address(0, 0x1000);
        read(0, 7);
        EXPECT_EQ(read(0, 7), 0xFF);
        if (chr_ram) {
            EXPECT_EQ(ppu.chr_ram[0x1000], 0x00);
            ppu.select_chr(0x1000, 0x1000, 0x1000);
            EXPECT_EQ(ppu.pattern_byte(0x1000), 0x00);
        }
    }
}

// A board whose one RAM chip holds patterns and nametables: the slots
// read and write CHR RAM, and the snapshot's CHR RAM carries them.
TEST_F(PictureUnit, NametablesCanLieInChrRam) {
    ASSERT_EQ(ppu.load_chr(nullptr, 0, 0x8000), nullptr);
    ppu.reset(true);
    ppu.start_frame(0);
    ppu.set_nametables_in_chr_ram(0x6000);
    for (int slot = 0; slot < 4; slot++) poke(0x2000 + slot * 0x400 + 5, 0x30 + slot);
    for (int slot = 0; slot < 4; slot++)
        EXPECT_EQ(ppu.chr_ram[0x6000 + slot * 0x400 + 5], 0x30 + slot);
    EXPECT_EQ(ppu.nametable_ram()[5], 0xFF);
    Nes_Free_Snapshot snap;
    snap.clear();
    ppu.save_state(&snap);
    EXPECT_EQ(snap.chr[0x6C05], 0x33);
}

// A slot may lie on CHR RAM that is pattern memory too (one RAM chip for
// both): a write through the nametable slot must reach the tile decoder, or
// the picture keeps the old pattern.
TEST_F(PictureUnit, NametableSlotsSharingPatternMemoryRedrawTheTiles) {
    ASSERT_EQ(ppu.load_chr(nullptr, 0, 0x2000), nullptr);
    ppu.reset(true);
    ppu.start_frame(0);
    ppu.set_nametable_in_chr_ram(2, 0x400);
    ppu.tiles_dirty = 0;
    std::memset(ppu.dirty_tile_bits, 0, sizeof ppu.dirty_tile_bits);
    poke(0x2800 + 0x35, 0x5A);
    EXPECT_EQ(ppu.chr_ram[0x435], 0x5A);
    EXPECT_EQ(ppu.pattern_byte(0x0435), 0x5A);
    EXPECT_TRUE(ppu.tiles_dirty);
    EXPECT_EQ(ppu.dirty_tile_bits[0x435 >> 7], 1 << ((0x435 >> 4) & 7));
    poke(0x2000 + 0x35, 0x11); // slot 0 stays on the console's page
    EXPECT_NE(ppu.chr_ram[0x35], 0x11);
}

TEST_F(PictureUnit, VramWritesReportBitChangesOfTheAddress) {
    load();
    ppu.start_frame(0);
    set_address(0, 0x0FFF);
    EXPECT_EQ(ppu.write_vram_data(0), 0x0FFF ^ 0x1000); // A12 rises
    write(0, 0, 0x04);                                  // increment 32
    set_address(0, 0x1FF0);
    EXPECT_EQ(ppu.write_vram_data(0), 0x1FF0 ^ 0x2010);
}

TEST_F(PictureUnit, ScrollAndAddressWritesShareTheToggle) {
    load();
    ppu.start_frame(0);
    write(0, 0, 0x03);
    write(0, 5, 0x7D); // coarse X 15, fine X 5
    write(0, 5, 0x5E); // coarse Y 11, fine Y 6
    EXPECT_EQ(ppu.r.fine_x, 5);
    EXPECT_EQ(ppu.r.vram_temp, 0x6000 | 0x0C00 | (11 << 5) | 15);
    read(0, 2); // resets the toggle
    write(0, 6, 0xFF);
    EXPECT_EQ(ppu.r.vram_temp & 0xFF00, 0x3F00); // bit 14 cleared
    write(0, 6, 0x10);
    EXPECT_EQ(ppu.r.vram_addr, 0x3F10);
}

TEST_F(PictureUnit, CarriedClocksStartTheNextFrame) {
    load();
    ppu.start_frame(0);
    write(0, 1, 0x08);
    int32_t carried_out = ppu.finish_frame(ppu.vblank_due + 3);
    EXPECT_EQ(carried_out, 9 + ppu.vbl_overshoot);
    EXPECT_EQ(ppu.next_line_event, never);
    EXPECT_EQ(ppu.start_frame(uint32_t(carried_out)), carried_out / 3);
}

// Snapshots

class PictureSnapshot : public PictureUnit {
protected:
    void build_state() {
        ppu.start_frame(0);
        ppu.set_nametable_pages(0, 1, 2, 3);
        for (int a = 0x2000; a < 0x3000; a += 0x155) poke(a, (a >> 4) & 0xFF);
        for (int i = 0; i < 32; i++) poke(0x3F00 + i, (i * 7) & 0x3F);
        write(0, 3, 0);
        for (int i = 0; i < 256; i++) write(0, 4, i ^ 0x5A);
        if (ppu.chr_is_ram) {
            set_address(0, 0x0000);
            for (int i = 0; i < 0x2000; i += 3) write(0, 7, i);
        }
        write(0, 0, 0x95);
        write(0, 1, 0x1E);
        write(0, 5, 0x2B);
        write(0, 5, 0x91);
        write(0, 3, 0x40);
        ppu.finish_frame(ppu.vblank_due);
    }
};

TEST_F(PictureSnapshot, RoundTripGivesIdenticalBytes) {
    for (bool chr_ram : {false, true}) {
        SCOPED_TRACE(chr_ram ? "CHR RAM" : "CHR ROM");
        load(chr_ram);
        build_state();
        Nes_Free_Snapshot first;
        first.clear();
        ppu.save_state(&first);
        EXPECT_EQ(first.nametable_size, 4096);
        EXPECT_EQ(first.chr_size, chr_ram ? 8192 : 0);

        Nes_Machine other_machine;
        ASSERT_EQ(other_machine.init(), nullptr);
        Nes_Picture_Unit& other = other_machine.ppu();
        ASSERT_EQ(chr_ram ? other.load_chr(nullptr, 0) : other.load_chr(chr.data(), 0x2000),
                  nullptr);
        other.reset(true);
        other.load_state(first);
        other.set_nametable_pages(0, 1, 2, 3); // what the mapper's restore does
        Nes_Free_Snapshot second;
        second.clear();
        other.save_state(&second);

        EXPECT_EQ(std::memcmp(first.ppu, second.ppu, sizeof(ppu_regs_t)), 0);
        EXPECT_EQ(std::memcmp(first.sprite_memory, second.sprite_memory, 256), 0);
        EXPECT_EQ(second.nametable_size, 4096);
        EXPECT_EQ(std::memcmp(first.nametable, second.nametable, 4096), 0);
        EXPECT_EQ(second.chr_size, first.chr_size);
        if (chr_ram) {
            EXPECT_EQ(std::memcmp(first.chr, second.chr, 8192), 0);
        }
        EXPECT_EQ(std::memcmp(ppu.nametable_ram(), other.nametable_ram(), 4096), 0);
    }
}

TEST_F(PictureSnapshot, UpperNametablePagesOnlyWhenReachable) {
    load();
    ppu.start_frame(0);
    Nes_Free_Snapshot snap;
    snap.clear();
    ppu.save_state(&snap);
    EXPECT_EQ(snap.nametable_size, 2048); // two-page mirroring since power-on

    // Once a slot has shown page 2, later snapshots carry all four pages even
    // after the board went back to two pages.
    ppu.set_nametable_pages(0, 2, 0, 2);
    poke(0x2400, 0x77);
    ppu.set_nametable_pages(0, 0, 1, 1);
    snap.clear();
    ppu.save_state(&snap);
    EXPECT_EQ(snap.nametable_size, 4096);
    EXPECT_EQ(snap.nametable[2048], 0x77);

    // A soft reset keeps them; a power-on forgets them.
    ppu.reset(false);
    snap.clear();
    ppu.save_state(&snap);
    EXPECT_EQ(snap.nametable_size, 4096);
    ppu.reset(true);
    snap.clear();
    ppu.save_state(&snap);
    EXPECT_EQ(snap.nametable_size, 2048);
}

TEST_F(PictureSnapshot, LoadingNametableSizes) {
    load();
    Nes_Free_Snapshot snap;
    snap.clear();
    std::memset(snap.nametable, 0x11, 2048);
    std::memset(snap.nametable + 2048, 0x22, 2048);

    snap.nametable_size = 4096;
    ppu.load_state(snap);
    EXPECT_EQ(ppu.nametable_ram()[3000], 0x22);
    EXPECT_TRUE(ppu.upper_pages_used);

    // A two-page snapshot comes from a session that never reached pages 2-3.
    snap.nametable_size = 2048;
    ppu.load_state(snap);
    EXPECT_EQ(ppu.nametable_ram()[100], 0x11);
    EXPECT_EQ(ppu.nametable_ram()[3000], 0xFF);
    EXPECT_FALSE(ppu.upper_pages_used);

    // No nametable block: memory is left alone.
    std::memset(snap.nametable, 0x33, 4096);
    snap.nametable_size = 0;
    ppu.load_state(snap);
    EXPECT_EQ(ppu.nametable_ram()[100], 0x11);
}

TEST_F(PictureSnapshot, RestoredFieldsAreKeptInRange) {
    load();
    Nes_Free_Snapshot snap;
    snap.clear();
    std::memset(snap.ppu, 0xFF, sizeof(ppu_regs_t));
    snap.has_ppu = true;
    ppu.load_state(snap);
    EXPECT_EQ(ppu.r.fine_x, 7);
    EXPECT_EQ(ppu.r.write_toggle, 1);
    EXPECT_EQ(ppu.r.spare, 0);
    EXPECT_EQ(ppu.r.vram_temp, 0x7FFF);
    for (uint8_t entry : ppu.r.palette) EXPECT_LE(entry, 0x3F);

    // A frame drawn from that state stays inside its buffers (the sanitizer
    // build catches a stray write) and reports sane counters.
    std::vector<uint8_t> pixels(241 * 272);
    uint16_t codes[256] = {};
    ppu.output_pixels = pixels.data() + 272;
    ppu.output_pitch = 272;
    ppu.palette_out = codes;
    ppu.palette_capacity = 256;
    ppu.start_frame(0);
    ppu.finish_frame(ppu.vblank_due);
    EXPECT_EQ(ppu.lines_rendered, 240);
    EXPECT_EQ(ppu.palette_used % 64, 0);
    ppu.output_pixels = nullptr;
    ppu.start_frame(0);
    ppu.finish_frame(ppu.vblank_due);
    EXPECT_EQ(ppu.lines_rendered, 240);
}

// A "CHRR" block shorter than the CHR RAM restores all 8192 bytes: the ones
// the block holds, then the zeros the reader cleared. Neither the CHR RAM of
// the session before the load nor whatever the snapshot's storage held
// survives, whatever size the block claimed.
TEST_F(PictureSnapshot, ChrRamIsRestoredWholeFromAShortBlock) {
    load(true);
    for (int32_t size : {1, 16, 8191, 8192, 9000}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> block(static_cast<size_t>(size));
        for (size_t i = 0; i < block.size(); i++) block[i] = uint8_t(i * 7 + 1);
        Mem_File_Writer file;
        Nes_File_Writer out;
        ASSERT_EQ(out.begin(file, nes_tag("NESS")), nullptr);
        ASSERT_EQ(out.put_block(nes_tag("CHRR"), block.data(), size), nullptr);
        ASSERT_EQ(out.close_group(), nullptr);

        Nes_Free_Snapshot snap;
        std::memset(snap.chr, 0x5A, Nes_Snapshot::chr_max); // another keyframe's CHR
        snap.clear();
        Mem_File_Reader mem(file.data(), file.size());
        Nes_File_Reader in;
        ASSERT_EQ(in.begin(mem), nullptr);
        in.descend_group();
        do {
            ASSERT_EQ(read_snapshot(snap, in), nullptr);
        } while (in.block_kind() != Nes_File_Reader::group_end);

        std::memset(ppu.chr_ram, 0xA5, Nes_Picture_Unit::chr_ram_size);
        ppu.load_state(snap);
        const size_t kept = std::min<size_t>(block.size(), 8192);
        EXPECT_EQ(std::memcmp(ppu.chr_ram, block.data(), kept), 0);
        for (size_t i = kept; i < 8192; i++) ASSERT_EQ(ppu.chr_ram[i], 0) << i;
    }
}

TEST_F(PictureSnapshot, ChrRamComesBackAndIsRedrawn) {
    load(true);
    ppu.start_frame(0);
    set_address(0, 0x0010);
    for (int i = 0; i < 16; i++) write(0, 7, i < 8 ? 0xFF : 0x00); // tile 1: colour 1
    set_address(0, 0x2000);
    write(0, 7, 1);
    ppu.finish_frame(ppu.vblank_due);
    Nes_Free_Snapshot snap;
    snap.clear();
    ppu.save_state(&snap);

    ppu.reset(true); // CHR RAM back to 0xFF: tile 1 would show colour 3
    ppu.load_state(snap);
    ppu.set_nametable_pages(0, 0, 1, 1);
    EXPECT_EQ(std::memcmp(snap.chr, ppu.chr_ram, 8192), 0);

    std::vector<uint8_t> pixels(241 * 272);
    uint16_t codes[256] = {};
    ppu.output_pixels = pixels.data() + 272;
    ppu.output_pitch = 272;
    ppu.palette_out = codes;
    ppu.palette_capacity = 256;
    ppu.start_frame(0);
    write(0, 1, 0x0A);
    set_address(0, 0x2000);
    ppu.finish_frame(ppu.vblank_due);
    EXPECT_EQ(ppu.output_pixels[8] & 3, 1);
}

} // namespace
