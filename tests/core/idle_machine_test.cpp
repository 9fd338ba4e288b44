// Waiting loops on the whole console: a machine that passes over them and
// one that runs every pass end every frame in identical states and sound,
// whatever ends the wait (an NMI, an APU IRQ, a DMC fetch, the vertical-blank
// flag, a sprite-0 hit, the sound unit's frame flag or the end of a sample)
// and at whatever point of a pass it comes; and test cartridges give
// identical pictures, sound and final states through the runner with and
// without --no-idle-skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/bandlimited_buffer.h"
#include "core/nes_cartridge.h"
#include "core/nes_machine.h"
#include "core/sound_unit.h"
#include "io/snapshot.h"
#include "tests/support/file_bytes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

// Hand assembly into a 32 KB NROM program at $8000.
class Program {
public:
    std::vector<uint8_t> bytes;
    uint32_t here() const { return 0x8000 + uint32_t(bytes.size()); }
    void at(uint32_t address) { bytes.resize(address - 0x8000, 0xEA); }
    void emit(std::initializer_list<uint8_t> b) { bytes.insert(bytes.end(), b); }
    void store(uint8_t value, uint32_t address) { // LDA #value; STA address
        emit({0xA9, value, 0x8D, uint8_t(address), uint8_t(address >> 8)});
    }
    void jmp(uint32_t target) { emit({0x4C, uint8_t(target), uint8_t(target >> 8)}); }
    void branch(uint8_t opcode, uint32_t target) { emit({opcode, uint8_t(target - (here() + 2))}); }
    // Exactly clocks (at least 2) of NOP and NOP zp, which touch nothing.
    void delay(int clocks) {
        if (clocks % 2) {
            emit({0x04, 0x00});
            clocks -= 3;
        }
        for (; clocks > 0; clocks -= 2) emit({0xEA});
    }
};

enum class wait_kind {
    jmp_self,
    ram_flag,
    save_ram_flag,
    vblank_poll,
    sprite0_poll,
    apu_poll,
    sample_poll
};
enum class wake_kind { none, nmi, irq, dmc };
// What the noise does while the loop waits: muted, its register steps once
// per run of the voices in the long mode, so the reads passed over must
// account for the runs they would have made.
enum class noise_kind { muted, muted_slow, muted_short, playing };

struct idle_case {
    const char* name;
    wait_kind wait;
    wake_kind wake;
    bool rendering;
    noise_kind noise = noise_kind::muted;
};

const idle_case idle_cases[] = {
    {"JMP to itself, NMI", wait_kind::jmp_self, wake_kind::nmi, false},
    {"JMP to itself, APU IRQ", wait_kind::jmp_self, wake_kind::irq, false},
    {"JMP to itself, DMC fetches and NMI", wait_kind::jmp_self, wake_kind::dmc, false},
    {"RAM flag, NMI", wait_kind::ram_flag, wake_kind::nmi, true},
    {"RAM flag, APU IRQ", wait_kind::ram_flag, wake_kind::irq, false},
    {"RAM flag, DMC fetches and NMI", wait_kind::ram_flag, wake_kind::dmc, false},
    {"save-RAM flag, NMI", wait_kind::save_ram_flag, wake_kind::nmi, false},
    {"vertical-blank poll", wait_kind::vblank_poll, wake_kind::none, false},
    {"vertical-blank poll, rendering", wait_kind::vblank_poll, wake_kind::none, true},
    {"vertical-blank poll, NMI", wait_kind::vblank_poll, wake_kind::nmi, false},
    {"vertical-blank poll, APU IRQ", wait_kind::vblank_poll, wake_kind::irq, true},
    {"vertical-blank poll, DMC fetches", wait_kind::vblank_poll, wake_kind::dmc, true},
    {"sprite-0 poll", wait_kind::sprite0_poll, wake_kind::none, true},
    {"sprite-0 poll, NMI", wait_kind::sprite0_poll, wake_kind::nmi, true},
    {"sprite-0 poll, DMC fetches", wait_kind::sprite0_poll, wake_kind::dmc, true},
    // The read of $4015 that sees the frame flag clears it.
    {"APU frame flag poll", wait_kind::apu_poll, wake_kind::none, false},
    {"APU frame flag poll, slow muted noise", wait_kind::apu_poll, wake_kind::none, false,
     noise_kind::muted_slow},
    {"APU frame flag poll, noise playing", wait_kind::apu_poll, wake_kind::nmi, false,
     noise_kind::playing},
    // BIT $2002 / AND $4015 / BNE until a sample has played, as a sample
    // player waits.
    {"end of a sample", wait_kind::sample_poll, wake_kind::none, false},
    {"end of a sample, slow muted noise", wait_kind::sample_poll, wake_kind::none, true,
     noise_kind::muted_slow},
    {"end of a sample, short-mode noise", wait_kind::sample_poll, wake_kind::nmi, false,
     noise_kind::muted_short},
    {"end of a sample, noise playing", wait_kind::sample_poll, wake_kind::none, false,
     noise_kind::playing},
};

constexpr uint32_t nmi_handler = 0x9000, irq_handler = 0x9100;

// The program waits in the case's loop; after each wake it counts the wake
// in $11 and spends 10 + phase clocks before waiting again, so that over the
// phases the wake falls on every clock of a pass. Interrupts count in $10 and
// also set the save RAM's first byte (UNROM has save RAM at $6000).
std::vector<uint8_t> build_program(const idle_case& c, int phase) {
    Program p;
    p.emit({0x78, 0xD8, 0xA2, 0xFF, 0x9A}); // SEI; CLD; LDX #$FF; TXS
    p.store(0x00, 0x0010);
    p.store(0x00, 0x0011);
    if (c.wake == wake_kind::nmi || c.wake == wake_kind::dmc) p.store(0x80, 0x2000);
    if (c.wake == wake_kind::irq || c.wait == wait_kind::apu_poll) p.store(0x00, 0x4017);
    if (c.wake == wake_kind::irq) p.emit({0x58}); // CLI
    switch (c.noise) {
    case noise_kind::muted: break; // as after power-on: period 4, length 0
    case noise_kind::muted_slow: p.store(0x09, 0x400E); break;
    case noise_kind::muted_short: p.store(0x83, 0x400E); break;
    case noise_kind::playing:
        p.store(0x08, 0x4015);
        p.store(0x3F, 0x400C); // constant volume 15, the length counter held
        p.store(0x04, 0x400E);
        p.store(0x08, 0x400F); // a length of 254
        break;
    }
    if (c.wake == wake_kind::dmc) {
        p.store(0x4F, 0x4010); // looped, fastest rate: a fetch every 432 clocks
        p.store(0x00, 0x4012);
        p.store(0x01, 0x4013);
        p.store(0x10, 0x4015);
    }
    if (c.rendering) {
        p.store(0x00, 0x2003); // sprite 0 at line 100, column 40
        for (uint8_t b : {100, 0, 0, 40}) p.store(b, 0x2004);
        p.store(0x1E, 0x2001);
    }
    uint32_t main = p.here();
    switch (c.wait) {
    case wait_kind::jmp_self: break;
    case wait_kind::ram_flag:
        p.emit({0xA5, 0x10}); // LDA $10
        p.branch(0xF0, main); // BEQ
        p.store(0x00, 0x0010);
        break;
    case wait_kind::save_ram_flag:
        p.emit({0xAD, 0x00, 0x60}); // LDA $6000
        p.branch(0xF0, main);       // BEQ
        p.store(0x00, 0x6000);
        break;
    case wait_kind::apu_poll:
        p.emit({0xAD, 0x15, 0x40, 0x29, 0x40}); // LDA $4015; AND #$40
        p.branch(0xF0, main);                   // BEQ
        break;
    case wait_kind::sample_poll: {
        // 17 bytes at 254 clocks a bit: a sample lasts about a frame.
        p.store(0x05, 0x4010);
        p.store(0x00, 0x4012);
        p.store(0x01, 0x4013);
        p.store(0x10 | (c.noise == noise_kind::playing ? 0x08 : 0), 0x4015);
        p.emit({0xA9, 0x10}); // LDA #$10
        uint32_t wait = p.here();
        p.emit({0x2C, 0x02, 0x20, 0x2D, 0x15, 0x40}); // BIT $2002; AND $4015
        p.branch(0xD0, wait);                         // BNE
        break;
    }
    case wait_kind::vblank_poll:
        p.emit({0x2C, 0x02, 0x20}); // BIT $2002
        p.branch(0x10, main);       // BPL
        break;
    case wait_kind::sprite0_poll: {
        p.emit({0x2C, 0x02, 0x20}); // BIT $2002
        p.branch(0x70, main);       // BVS: the hit of the last frame still up
        uint32_t wait_hit = p.here();
        p.emit({0x2C, 0x02, 0x20});
        p.branch(0x50, wait_hit); // BVC
        break;
    }
    }
    if (c.wait != wait_kind::jmp_self) {
        p.emit({0xE6, 0x11}); // INC $11
        p.delay(10 + phase);
    }
    p.jmp(main);
    p.at(nmi_handler);
    p.emit({0x48, 0xE6, 0x10}); // PHA; INC $10
    p.store(0x01, 0x6000);
    p.delay(10 + phase);
    p.emit({0x68, 0x40}); // PLA; RTI
    p.at(irq_handler);
    p.emit({0x48, 0xAD, 0x15, 0x40, 0xE6, 0x10}); // PHA; LDA $4015; INC $10
    p.store(0x01, 0x6000);
    p.delay(10 + phase);
    p.emit({0x68, 0x40});
    return p.bytes;
}

void load_program(Nes_Cartridge& cart, const std::vector<uint8_t>& program) {
    ASSERT_EQ(cart.grow_prg(0x8000), nullptr);
    ASSERT_EQ(cart.grow_chr(0x2000), nullptr);
    std::memset(cart.prg(), 0xEA, 0x8000);
    std::memcpy(cart.prg(), program.data(), program.size());
    std::memset(cart.chr(), 0xFF, 0x2000); // every tile solid, for the sprite-0 hit
    set_le16(cart.prg() + 0x7FFA, nmi_handler);
    set_le16(cart.prg() + 0x7FFC, 0x8000);
    set_le16(cart.prg() + 0x7FFE, irq_handler);
    cart.set_flags(0x20); // UNROM
}

void expect_same_state(const Nes_Machine& skip, const Nes_Machine& plain) {
    Nes_Free_Snapshot a, b;
    skip.save_state(&a);
    plain.save_state(&b);
    EXPECT_EQ(a.timestamp, b.timestamp);
    EXPECT_EQ(a.frame, b.frame);
    EXPECT_EQ(a.sram_size, b.sram_size);
    EXPECT_EQ(a.nametable_size, b.nametable_size);
    EXPECT_EQ(a.chr_size, b.chr_size);
    EXPECT_EQ(std::memcmp(&a.storage, &b.storage, sizeof a.storage), 0);
    EXPECT_EQ(skip.clocks_before_frame, plain.clocks_before_frame);
}

// A machine with its sound unit's voices in a buffer, and the samples of
// each frame.
struct Sounding_Machine {
    Sounding_Machine() {
        EXPECT_EQ(buffer.set_output_rate(44100, 100), nullptr);
        buffer.set_clock_rate(1789773);
    }
    emu_error_t load(const Nes_Cartridge& cart) {
        emu_error_t err = m.load_cartridge(&cart);
        if (!err) m.sound_unit()->route_all_voices(&buffer);
        return err;
    }
    std::vector<int16_t> frame() {
        buffer.finish_frame(m.advance_frame());
        std::vector<int16_t> samples(size_t(buffer.samples_ready()));
        buffer.read_samples(samples.data(), long(samples.size()));
        return samples;
    }
    Nes_Machine m;
    Bandlimited_Buffer buffer;
};

TEST(IdleMachine, EveryWakeAtEveryPhaseEndsFramesIdentically) {
    constexpr int frames = 6;
    for (const idle_case& c : idle_cases) {
        for (int phase = 0; phase < 7; phase++) {
            SCOPED_TRACE(testing::Message() << c.name << ", phase " << phase);
            Nes_Cartridge cart;
            load_program(cart, build_program(c, phase));
            Sounding_Machine skip_rig, plain_rig;
            Nes_Machine& skip = skip_rig.m;
            Nes_Machine& plain = plain_rig.m;
            ASSERT_EQ(skip_rig.load(cart), nullptr);
            ASSERT_EQ(plain_rig.load(cart), nullptr);
            plain.set_idle_skip(false);
            for (int f = 0; f < frames; f++) {
                SCOPED_TRACE(f);
                std::vector<int16_t> skip_sound = skip_rig.frame();
                EXPECT_EQ(skip_sound, plain_rig.frame());
                EXPECT_EQ(skip.clocks_before_frame, plain.clocks_before_frame);
                expect_same_state(skip, plain);
            }
            // The loops were in fact passed over.
            EXPECT_GT(skip.idle_clocks_skipped, skip.clocks_before_frame / 2);
            EXPECT_EQ(plain.idle_clocks_skipped, 0);
            // And the waits did end, about once a frame.
            int wakes = skip.work_ram[c.wait == wait_kind::jmp_self ? 0x10 : 0x11];
            EXPECT_GE(wakes, frames - 2);
            EXPECT_LE(wakes, frames + 1);
        }
    }
}

TEST(IdleMachine, OnlyReadsWithoutSideEffectsAreSteady) {
    // Namco 106 answers $4800-$5FFF itself (its sound RAM port counts up).
    Nes_Cartridge cart;
    load_program(cart, {0x4C, 0x00, 0x80});
    cart.set_flags(0x1030);
    Nes_Machine m;
    ASSERT_EQ(m.load_cartridge(&cart), nullptr);
    const struct {
        uint32_t address;
        bool steady;
    } cases[] = {
        {0x0000, true},  {0x1FFF, true},  {0x2002, false}, {0x3FFF, false}, {0x4015, false},
        {0x4016, false}, {0x4017, false}, {0x4018, true},  {0x4800, false}, {0x5000, false},
        {0x6000, true},  {0x8000, true},  {0xFFFF, true},  {0x100FE, true},
    };
    for (auto c : cases) EXPECT_EQ(m.read_is_steady(c.address), c.steady) << c.address;
    // Of the others only the sound unit's status holds for a while: here
    // until the sequencer's first step.
    EXPECT_GT(m.read_steady_end(0x4015, 100), 7000);
    for (uint32_t address : {0x2002u, 0x4016u, 0x4017u, 0x4800u})
        EXPECT_EQ(m.read_steady_end(address, 100), 100) << address;
}

// A few test cartridges that wait in the ways above, through the runner:
// the per-frame picture and sound checksums and the final snapshot file
// must not tell the two apart.
TEST(IdleCartridges, RunnerResultsDoNotDependOnTheSkip) {
    const char* carts[] = {
        "sample_wait.nes",                                  // BIT $2002 / AND $4015 / BNE
        "other/8bitpeoples_-_deadline_console_invitro.nes", // JMP to itself
        "other/BladeBuster.nes",                            // LDA $B0 / BMI
        "other/Duelito.nes",                                // LDA $2002 / BPL
        "other/Sayoonara!.NES",                             // LDA $80 / BEQ, BIT $2002 / BVC
        "mmc3_irq_tests/1.Clocking.nes",                    // mapper IRQs
    };
    Temp_Folder dir;
    const std::string input = dir / "input.txt";
    write_text(input, "0 -\n60 S\n70 -\n200 A\n210 -\n300 S\n310 R\n400 -\n");
    for (const char* name : carts) {
        SCOPED_TRACE(name);
        // Ours first; the public ones where their folder is present.
        std::string path = std::strchr(name, '/') ? testrom_path(name) : cart_path(name);
        if (path.empty()) GTEST_SKIP() << "test cartridges not present";
        Temp_Folder out;
        std::string files[2][2];
        for (int plain = 0; plain < 2; plain++) {
            files[plain][0] = out / (std::to_string(plain) + ".hashes");
            files[plain][1] = out / (std::to_string(plain) + ".snap");
            std::vector<std::string> args = {
                "--frames", "500",           "--input",         input,
                "--hashes", files[plain][0], "--save-snapshot", files[plain][1]};
            if (plain) args.push_back("--no-idle-skip");
            args.push_back(path);
            Runner_Result r = run_runner(args);
            ASSERT_EQ(r.exit_status, 0) << r.err;
        }
        std::vector<uint8_t> hashes = read_bytes(files[0][0]);
        EXPECT_EQ(std::count(hashes.begin(), hashes.end(), '\n'), 500);
        EXPECT_EQ(hashes, read_bytes(files[1][0]));
        EXPECT_FALSE(read_bytes(files[0][1]).empty());
        EXPECT_EQ(read_bytes(files[0][1]), read_bytes(files[1][1]));
    }
}

} // namespace
