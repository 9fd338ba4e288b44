// FME-7: the parameter registers (banks, the $6000 window, mirroring), the
// IRQ down-counter, the state record with its sound part, the three square
// voices, and the board and sound cartridges through the runner and the
// facade.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include "core/effects_buffer.h"
#include "core/mappers/fme7_sound.h"
#include "core/nes_emu.h"
#include "record/snapshot.h"
#include "tests/support/mapper_board.h"
#include "tests/support/runner.h"
#include "tests/support/tone_analysis.h"
#include "tools/runner/runner_options.h"

namespace {

// Drives the mapper through CPU writes and the sound unit through its own calls, then checks the
// banks, interrupt times, saved bytes and waveforms that result. Board tests load a fresh
// Mapper_Board, select and write parameters with set_params, and often load the saved record into
// a second board to show that the restored state takes effect. Sound tests route a voice to a
// Clock_Probe, write registers, finish a frame on the unit and then finish the probe over the same
// length before reading samples. Cartridge tests hand check_song to shared helpers that run whole
// programs.
constexpr int fme7 = 69;
constexpr int32_t prg_size = 256 * 1024; // 32 banks of 8 KB
constexpr int32_t chr_size = 256 * 1024; // 256 banks of 1 KB
constexpr int record_size = 42;
// Bytes before this hold the parameters, the counter at 14 and 15, the command at 16 and the
// pending flag at 17. From here come fourteen sound registers, three phases at +14 and the latch
// at +17.
constexpr int sound_offset = 18; // the sound part of the record

// Returns void because ASSERT_EQ needs a void function. A failed load ends this helper only; the
// calling test runs on.
void load_fme7(Mapper_Board& board) {
    Nes_Mapper::add_extra_mapper_types();
    ASSERT_EQ(board.load(fme7, prg_size, chr_size), nullptr);
}

struct param_t {
    int number;
    uint8_t value;
};

// Each pair takes two writes, the parameter number to $8000 and its value to $A000, both at the
// same clock. Pairs go out in list order, which matters for the IRQ: tests put parameter 13 last
// so that the counter is loaded before it starts.
void set_params(Mapper_Board& board, const std::vector<param_t>& params, cpu_time_t time = 0) {
    for (const param_t& p : params) {
        board.write(0x8000, p.number, time);
        board.write(0xA000, p.value, time);
    }
}

std::array<int, 4> prg_banks(const Mapper_Board& board) {
    return {board.prg_bank(0x8000, 13), board.prg_bank(0xA000, 13), board.prg_bank(0xC000, 13),
            board.prg_bank(0xE000, 13)};
}

std::array<int, 8> chr_banks(const Mapper_Board& board) {
    std::array<int, 8> banks;
    for (int i = 0; i < 8; i++) banks[i] = board.chr_bank(uint32_t(i) * 0x400, 10);
    return banks;
}

} // namespace

TEST(Fme7Board, Banking) {
    struct Case {
        const char* name;
        std::vector<param_t> params;
        std::array<int, 4> prg; // 8 KB banks at $8000, $A000, $C000, $E000
        std::array<int, 8> chr;
    } cases[] = {
        {"power-on", {}, {0, 0, 0, 31}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"PRG parameters 9-11",
         {{9, 3}, {10, 17}, {11, 30}},
         {3, 17, 30, 31},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"PRG banks wrap", {{9, 32 + 3}, {11, 0xFF}}, {3, 0, 31, 31}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"CHR parameters 0-7",
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 0xFF}},
         {0, 0, 0, 31},
         {1, 2, 3, 4, 5, 6, 7, 255}},
        {"the command keeps its low four bits",
         {{0x10 | 9, 6}},
         {6, 0, 0, 31},
         {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        load_fme7(board);
        set_params(board, c.params);
        EXPECT_EQ(prg_banks(board), c.prg);
        EXPECT_EQ(chr_banks(board), c.chr);

        mapper_regs_t saved = board.save_regs();
        ASSERT_EQ(saved.count, uint32_t(record_size));
        Mapper_Board other;
        load_fme7(other);
        other.load_regs(saved);
        EXPECT_EQ(prg_banks(other), c.prg);
        EXPECT_EQ(chr_banks(other), c.chr);
    }
}

TEST(Fme7Board, RegistersAnswerAcrossTheirEightKilobytes) {
    Mapper_Board board;
    load_fme7(board);
    // The top address of each 8 KB range must work like its first: $9FFF selects parameter 10 and
    // $BFFF gives it the value 12, which puts bank 12 at $A000.
    board.write(0x9FFF, 10);
    board.write(0xBFFF, 12);
    EXPECT_EQ(board.prg_bank(0xA000, 13), 12);
}

TEST(Fme7Board, SixThousandWindow) {
    enum kind_t { nothing, ram, rom };
    struct Case {
        const char* name;
        // The top two bits choose what is mapped: 00 is ROM, 11 is RAM, and 01 or 10 leaves
        // nothing. For ROM the low six bits are the bank, wrapped to 32, so $25 is 37 - 32 = 5 and
        // $3F is 63 - 32 = 31.
        uint8_t value;
        kind_t kind;
        int bank;
    } cases[] = {
        {"power-on", 0x40, nothing, 0},   {"$C0 RAM", 0xC0, ram, 0},
        {"$05 ROM bank 5", 0x05, rom, 5}, {"$25: bank 37 of 32", 0x25, rom, 5},
        {"$3F: bank 63", 0x3F, rom, 31},  {"$80", 0x80, nothing, 0},
        {"$40", 0x40, nothing, 0},        {"$FF RAM", 0xFF, ram, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        load_fme7(board);
        // RAM is mapped first to plant 0x5A, then the window changes and a second byte is written
        // beside it. The first byte shows what is readable now, the second whether writes still
        // reach the RAM.
        set_params(board, {{8, 0xC0}});
        board.write(0x6123, 0x5A);
        set_params(board, {{8, c.value}});
        board.write(0x6124, 0xA5);
        switch (c.kind) {
        case ram:
            EXPECT_EQ(board.read(0x6123), 0x5A);
            EXPECT_EQ(board.read(0x6124), 0xA5);
            break;
        case rom:
            EXPECT_EQ(board.prg_bank(0x6000, 13), c.bank);
            // Each 2 KB page of the test ROM reads as its page number, and a bank has four pages.
            // Bank 5 therefore ends in page 5 * 4 + 3 = 23.
            EXPECT_EQ(board.read(0x7FFF), c.bank * 4 + 3) << "the last 2 KB page of the bank";
            break;
        case nothing:
            // Only the RAM values are ruled out, because the test does not fix what an unmapped
            // read returns.
            EXPECT_NE(board.read(0x6123), 0x5A);
            EXPECT_NE(board.read(0x6124), 0xA5);
            break;
        }
        // The RAM underneath keeps its contents; writes while it is away are lost.
        set_params(board, {{8, 0xC0}});
        EXPECT_EQ(board.read(0x6123), 0x5A);
        // Untouched RAM reads 0xFF on this board, so 0xFF here means that the 0xA5 write never
        // arrived.
        EXPECT_EQ(board.read(0x6124), c.kind == ram ? 0xA5 : 0xFF);

        Mapper_Board other;
        load_fme7(other);
        // This board first gets the window value of the case, while the record was saved with RAM
        // mapped. Loading must therefore replace a ROM or empty window with writable RAM.
        set_params(other, {{8, c.value}});
        other.load_regs(board.save_regs());
        other.write(0x6000, 0x33);
        EXPECT_EQ(other.read(0x6000), 0x33) << "restored with RAM mapped";
    }
}

TEST(Fme7Board, Mirroring) {
    struct Case {
        // The low two bits pick the layout: 0xFE ends in binary 10 and so gives the same single
        // page as 2.
        uint8_t value;
        nt_layout_t nt;
    } cases[] = {
        {0, nt_vertical}, {1, nt_horizontal},  {2, nt_single_0},
        {3, nt_single_1}, {0xFE, nt_single_0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.value));
        Mapper_Board board;
        load_fme7(board);
        set_params(board, {{12, c.value}});
        EXPECT_EQ(board.nametable_pages(), c.nt);
        Mapper_Board other;
        load_fme7(other);
        other.load_regs(board.save_regs());
        EXPECT_EQ(other.nametable_pages(), c.nt);
    }
}

// IRQ counter

TEST(Fme7Irq, DueCounterPlusOneClocksAfterArming) {
    Mapper_Board board;
    load_fme7(board);
    Nes_Mapper& mapper = *board.machine.mapper();
    EXPECT_EQ(mapper.irq_due_time(0), no_irq);
    // Control 0x81 sets bit 0, which runs the counter, and bit 7, which lets it raise the IRQ. The
    // IRQ comes when the counter passes below 0, not when it reaches it: 1000 + 100 clocks to
    // reach 0, and one more, is 1101.
    set_params(board, {{14, 100}, {15, 0}, {13, 0x81}}, 1000);
    EXPECT_EQ(mapper.irq_due_time(1000), 1101);
    mapper.advance_to(1101);
    // A due time of 0 means that the IRQ is already asserted, whatever the current time.
    EXPECT_EQ(mapper.irq_due_time(1101), 0);
}

TEST(Fme7Irq, StaysAssertedUntilControlDropsABit) {
    struct Case {
        // Rewriting control with bits 0 and 7 both set leaves a pending IRQ alone. Clearing either
        // one withdraws it.
        uint8_t control;
        bool still_asserted;
    } cases[] = {{0x81, true}, {0xFF, true}, {0x80, false}, {0x01, false}, {0x00, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.control));
        Mapper_Board board;
        load_fme7(board);
        Nes_Mapper& mapper = *board.machine.mapper();
        set_params(board, {{14, 10}, {15, 0}, {13, 0x81}}, 0);
        // The IRQ fell due at clock 11, so by 5000 it has been pending for a long time while the
        // counter ran on.
        mapper.advance_to(5000);
        ASSERT_EQ(mapper.irq_due_time(5000), 0);
        set_params(board, {{13, c.control}}, 5000);
        // After a withdrawal the next IRQ may be a wrap away or may never come. The comparison
        // covers both, as no_irq counts as later than 5000.
        if (c.still_asserted)
            EXPECT_EQ(mapper.irq_due_time(5000), 0);
        else
            EXPECT_GT(mapper.irq_due_time(5000), 5000);
    }
}

TEST(Fme7Irq, ControlBitsStopAndMaskTheCounter) {
    struct Case {
        const char* name;
        uint8_t control;
        int counter_after; // value after 5000 clocks from 20000
    } cases[] = {
        {"$80: stopped, holds its value", 0x80, 20000},
        {"$01: counts without an IRQ", 0x01, 15000},
        {"$00: stopped", 0x00, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        load_fme7(board);
        Nes_Mapper& mapper = *board.machine.mapper();
        // The 16-bit counter is loaded in two halves: 20000 is 0x4E20, so parameter 14 gets 0x20
        // and 15 gets 0x4E.
        set_params(board, {{14, 20000 & 0xFF}, {15, 20000 >> 8}, {13, c.control}}, 1000);
        mapper.advance_to(6000);
        EXPECT_EQ(mapper.irq_due_time(6000), no_irq);
        mapper_regs_t saved = board.save_regs();
        // The record holds the counter low byte first at offset 14. Reading it there shows the
        // value even while no IRQ is due to reveal it.
        EXPECT_EQ(get_le16(saved.data + 14), c.counter_after);
        // Arming afterwards continues from the value held, without a reload: 6000 + 15000 + 1 =
        // 21001 for the voice that counted on, and 26001 for a stopped counter.
        set_params(board, {{13, 0x81}}, 6000);
        EXPECT_EQ(mapper.irq_due_time(6000), 6000 + c.counter_after + 1);
    }
}

TEST(Fme7Irq, CounterWrapsToFFFF) {
    Mapper_Board board;
    load_fme7(board);
    Nes_Mapper& mapper = *board.machine.mapper();
    set_params(board, {{14, 10}, {15, 0}, {13, 0x81}}, 0);
    mapper.advance_to(11);
    EXPECT_EQ(mapper.irq_due_time(11), 0);
    // Dropping bit 7 and setting it again at the same clock withdraws the IRQ without stopping the
    // counter. It became 0xFFFF at clock 11 and is 65526 at clock 20, so the next IRQ is at 20 +
    // 65526 + 1 = 65547.
    set_params(board, {{13, 0x01}, {13, 0x81}}, 20);
    EXPECT_EQ(mapper.irq_due_time(20), 11 + 65536);
}

TEST(Fme7Irq, CountsAcrossFrames) {
    Mapper_Board board;
    load_fme7(board);
    Nes_Mapper& mapper = *board.machine.mapper();
    set_params(board, {{14, 60000 & 0xFF}, {15, 60000 >> 8}, {13, 0x81}}, 0);
    EXPECT_EQ(mapper.irq_due_time(0), 60001);
    // Finishing a frame makes its end the new time 0, so the due time shrinks by the frame length:
    // 60001, then 30220, then 439.
    mapper.finish_frame(29781);
    EXPECT_EQ(mapper.irq_due_time(0), 60001 - 29781);
    mapper.finish_frame(29781);
    EXPECT_EQ(mapper.irq_due_time(0), 60001 - 2 * 29781);
    mapper.advance_to(439);
    EXPECT_EQ(mapper.irq_due_time(439), 0);
}

// State record

TEST(Fme7State, RecordRoundTrip) {
    Mapper_Board board;
    load_fme7(board);
    set_params(board, {{0, 9},
                       {7, 200},
                       {8, 0xC0},
                       {9, 4},
                       {11, 21},
                       {12, 1},
                       {14, 0x34},
                       {15, 0x12},
                       {13, 0x81}});
    for (int r = 0; r < 11; r++) {
        board.write(0xC000, r);
        board.write(0xE000, 0x10 + r, 100);
    }
    board.write(0x8000, 11);
    board.machine.mapper()->finish_frame(29781);
    mapper_regs_t saved = board.save_regs();
    ASSERT_EQ(saved.count, uint32_t(record_size));
    EXPECT_EQ(saved.data[0], 9);
    EXPECT_EQ(saved.data[8], 0xC0);
    EXPECT_EQ(saved.data[12], 1);
    EXPECT_EQ(saved.data[13], 0x81);
    EXPECT_EQ(get_le16(saved.data + 14), 0x1234 - 29781 + 0x10000);
    EXPECT_EQ(saved.data[16], 11) << "command";
    EXPECT_EQ(saved.data[17], 1) << "irq_pending: the counter passed 0 in the frame";
    for (int r = 0; r < 11; r++) EXPECT_EQ(saved.data[sound_offset + r], 0x10 + r) << r;
    EXPECT_EQ(saved.data[sound_offset + 17], 10) << "latch";

    Mapper_Board other;
    load_fme7(other);
    other.load_regs(saved);
    mapper_regs_t again = other.save_regs();
    EXPECT_EQ(std::vector<uint8_t>(again.data, again.data + record_size),
              std::vector<uint8_t>(saved.data, saved.data + record_size));
    EXPECT_EQ(prg_banks(other), prg_banks(board));
    EXPECT_EQ(chr_banks(other), chr_banks(board));
    EXPECT_EQ(other.nametable_pages(), board.nametable_pages());
    EXPECT_EQ(other.machine.mapper()->irq_due_time(0), board.machine.mapper()->irq_due_time(0));
}

TEST(Fme7State, DataPortWritesOnlyTheFourteenSoundRegisters) {
    // Latches 0, 7 and 13 reach a register; 14, 15 and 0x80 reach none. The latch keeps all eight
    // bits, so 0x80 does not act as register 0.
    for (int latch : {0, 7, 13, 14, 15, 0x80}) {
        SCOPED_TRACE(latch);
        Mapper_Board board;
        load_fme7(board);
        board.write(0xC000, latch);
        mapper_regs_t before = board.save_regs();
        EXPECT_EQ(before.data[sound_offset + 17], latch);
        board.write(0xE000, 0x5C);
        mapper_regs_t after = board.save_regs();
        // Compares the whole record, so that a write which is ignored, or lands in one register,
        // is also shown to change nothing else.
        for (int i = 0; i < record_size; i++) {
            int expected = latch < 14 && i == sound_offset + latch ? 0x5C : before.data[i];
            EXPECT_EQ(after.data[i], expected) << "byte " << i;
        }
    }
}

TEST(Fme7State, DamagedPhasesComeBackIntoRange) {
    Mapper_Board board;
    load_fme7(board);
    mapper_regs_t regs = board.save_regs();
    // A phase is 0 or 1, and loading keeps just the low bit of each byte: 2 becomes 0, 0xFF
    // becomes 1 and 1 stays.
    regs.data[sound_offset + 14] = 2;
    regs.data[sound_offset + 15] = 0xFF;
    regs.data[sound_offset + 16] = 1;
    board.load_regs(regs);
    mapper_regs_t saved = board.save_regs();
    EXPECT_EQ(saved.data[sound_offset + 14], 0);
    EXPECT_EQ(saved.data[sound_offset + 15], 1);
    EXPECT_EQ(saved.data[sound_offset + 16], 1);
}

// Sound unit

namespace {

// One sample per CPU clock and no bass cut: sample t shows the level of clock
// t (in the synth's units), smoothed over the few samples of the kernel.
class Clock_Probe {
public:
    Clock_Probe() {
        EXPECT_EQ(buf.set_output_rate(48000, 0), nullptr);
        buf.set_clock_rate(48000);
        buf.set_bass_cutoff(0);
    }
    void finish(cpu_time_t length) {
        buf.finish_frame(length);
        size_t at = samples.size();
        samples.resize(at + size_t(buf.samples_ready()));
        buf.read_samples(samples.data() + at, buf.samples_ready());
    }
    int level_at(size_t t) const { return int(std::lround(samples[t] / unit)); }

    static constexpr double unit = 0.001979166666666667 * 65536;
    Bandlimited_Buffer buf;
    std::vector<int16_t> samples;
};

// The latch must come first, since write_data goes to whichever register was latched last. Only
// the data write carries a time.
void write_reg(Fme7_Sound& sound, cpu_time_t time, int reg, int data) {
    sound.write_latch(reg);
    sound.write_data(time, data);
}

// Voice 0 with tone on at volume 15 and the given 12-bit period.
void start_voice0(Fme7_Sound& sound, int period, int volume_reg = 15) {
    // The period is split into a low byte in register 0 and the high four bits in register 1:
    // 0x123 becomes 0x23 and 0x01.
    write_reg(sound, 0, 0, period & 0xFF);
    write_reg(sound, 0, 1, period >> 8);
    // A clear bit turns a tone on. 0x3E clears bit 0 alone, so voice 0 sounds and the other two
    // stay off.
    write_reg(sound, 0, 7, 0x3E);
    write_reg(sound, 0, 8, volume_reg);
}

fme7_sound_state_t saved_sound(const Fme7_Sound& sound) {
    fme7_sound_state_t s;
    sound.save_state(&s);
    return s;
}

// Output levels in multiples of level_unit. The upper steps grow by about 1.4 each, as from 96 to
// 136 to 192.
constexpr int volume_table[16] = {0, 1, 2, 3, 4, 6, 8, 12, 17, 24, 34, 48, 68, 96, 136, 192};

} // namespace

TEST(Fme7Sound, EachHalfLastsSixteenTimesThePeriod) {
    for (int period : {4, 100, 0x123, 0xFFF}) {
        SCOPED_TRACE(period);
        Fme7_Sound sound;
        Clock_Probe probe;
        sound.route_voice(0, &probe.buf);
        start_voice0(sound, period);
        for (int f = 0; f < 20; f++) {
            sound.finish_frame(30000);
            probe.finish(30000);
        }
        const size_t from = 1000;
        double cycle =
            1.0 / measure_frequency(probe.samples.data() + from, probe.samples.size() - from, 1.0);
        EXPECT_NEAR(cycle, 32.0 * period, 32.0 * period * 1e-4);
        // Over whole cycles, half of the time high.
        const size_t span = (probe.samples.size() - from) / (32 * period) * (32 * period);
        int high = 0;
        for (size_t t = from; t < from + span; t++) high += probe.level_at(t) > 96;
        EXPECT_NEAR(double(high) / double(span), 0.5, 0.01);
    }
}

TEST(Fme7Sound, VolumeStepsFollowTheTable) {
    for (int v = 0; v < 16; v++) {
        SCOPED_TRACE(v);
        Fme7_Sound sound;
        Clock_Probe probe;
        sound.route_voice(0, &probe.buf);
        start_voice0(sound, 100, v);
        sound.finish_frame(20000);
        probe.finish(20000);
        int top = 0;
        for (size_t t = 1000; t < probe.samples.size(); t++) top = std::max(top, probe.level_at(t));
        // The band-limited edges overshoot by a few percent.
        EXPECT_NEAR(top, volume_table[v], 1 + volume_table[v] / 10);
        EXPECT_GE(top, volume_table[v]);
    }
}

// Voices that are silent for their period, their tone bit or envelope mode
// still run their timer, so that the phase is right when they sound again.
TEST(Fme7Sound, SilentVoicesKeepTheirTimerRunning) {
    struct Case {
        const char* name;
        int period;
        int mixer;
        int volume;
        int half; // clocks per half of the timer
    } cases[] = {
        {"period 0 runs at 16 clocks", 0, 0x3E, 15, 16},
        {"period 1", 1, 0x3E, 15, 16},
        {"period 3", 3, 0x3E, 15, 48},
        {"tone off", 100, 0x3F, 15, 1600},
        {"envelope mode", 100, 0x3E, 0x1F, 1600},
        {"volume 0", 100, 0x3E, 0, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fme7_Sound sound;
        Clock_Probe probe;
        sound.route_voice(0, &probe.buf);
        start_voice0(sound, c.period, c.volume);
        // Replaces the mixer value from start_voice0 at the same clock, before any time has
        // passed, so the tone is never heard.
        write_reg(sound, 0, 7, c.mixer);
        const cpu_time_t length = 20000;
        sound.finish_frame(length);
        probe.finish(length);
        for (size_t t = 0; t < probe.samples.size(); t += 37) ASSERT_EQ(probe.samples[t], 0) << t;
        fme7_sound_state_t s = saved_sound(sound);
        // Rounds up because the first edge falls at clock 0. For 1600 clocks per half, 20000
        // clocks hold 13 edges, the last at 19200, leaving phase 1 and 800 clocks to the next
        // edge.
        int halves = (length + c.half - 1) / c.half; // edges at 0, half, 2 half ...
        EXPECT_EQ(s.phases[0], halves & 1);
        EXPECT_EQ(s.delays[0], halves * c.half - length);
    }
}

TEST(Fme7Sound, UnconnectedVoiceIsFrozen) {
    Fme7_Sound sound;
    Clock_Probe probe;
    sound.route_voice(0, &probe.buf);
    // Voices 0 and 1 get the same period, volume and tone setting, so their states can differ only
    // because voice 1 has no buffer.
    for (int r : {0, 2}) write_reg(sound, 0, r, 100);
    write_reg(sound, 0, 7, 0x3C);
    write_reg(sound, 0, 8, 15);
    write_reg(sound, 0, 9, 15);
    sound.finish_frame(10000);
    fme7_sound_state_t s = saved_sound(sound);
    EXPECT_EQ(s.phases[1], 0);
    EXPECT_EQ(s.delays[1], 0);
    EXPECT_EQ(s.delays[0], 7 * 1600 - 10000) << "edges at 0, 1600 ... 9600";

    sound.route_voice(1, &probe.buf);
    sound.finish_frame(1000);
    s = saved_sound(sound);
    EXPECT_EQ(s.phases[1], 1) << "its first edge at the start of this frame";
    // The timer starts when the voice is connected: an edge at clock 0, the next at 1600, which is
    // 600 beyond this 1000-clock frame.
    EXPECT_EQ(s.delays[1], 600);
}

// A restored unit plays the same edges as the one it was saved from: the two
// outputs differ only by the levels the saved unit had already put out.
TEST(Fme7Sound, RestoredStateContinuesWithTheSameEdges) {
    Fme7_Sound first;
    Clock_Probe warm_up;
    for (int v = 0; v < 3; v++) first.route_voice(v, &warm_up.buf);
    const int regs[11] = {0x37, 0x01, 0xC4, 0x00, 0x91, 0x02, 0xFF, 0x38, 15, 11, 7};
    for (int r = 0; r < 11; r++) write_reg(first, 10 * r, r, regs[r]);
    first.finish_frame(12345);
    fme7_sound_state_t state = saved_sound(first);

    Clock_Probe a, b;
    for (int v = 0; v < 3; v++) first.route_voice(v, &a.buf);
    Fme7_Sound second;
    for (int v = 0; v < 3; v++) second.route_voice(v, &b.buf);
    second.load_state(state);
    for (Fme7_Sound* s : {&first, &second}) {
        write_reg(*s, 5000, 2, 0x80);
        s->finish_frame(30000);
    }
    a.finish(30000);
    b.finish(30000);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    const int offset = b.samples[20] - a.samples[20];
    for (size_t t = 20; t < a.samples.size(); t++)
        ASSERT_NEAR(b.samples[t] - a.samples[t], offset, 2) << t;
    fme7_sound_state_t s1 = saved_sound(first), s2 = saved_sound(second);
    EXPECT_EQ(std::memcmp(&s1, &s2, sizeof s1), 0);
}

// Cartridges

namespace {

std::string temp_wav(const char* tag) {
    char name[] = "/tmp/vantarex-fme7-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    unlink(name);
    return std::string(name) + tag + ".wav";
}

// The steps of carts/fme7_sound.s that play one voice: the voice and the
// period written.
struct song_note_t {
    int voice;
    int period;
};
const song_note_t fme7_song[] = {
    {0, 214}, {0, 190}, {0, 170}, {0, 160}, {0, 143}, {0, 127}, {0, 113}, {0, 107},
    {1, 143}, {1, 127}, {1, 113}, {1, 107}, {1, 95},  {1, 85},  {1, 76},  {1, 71},
    {2, 107}, {2, 95},  {2, 85},  {2, 80},  {2, 71},  {2, 64},  {2, 57},  {2, 53},
};
constexpr int song_step_frames = 15;
constexpr int chord_steps = 8;

// Checks the pitch of every single-voice step of the song in one channel:
// each note within a quarter of a cent of its period's, once the buffer's
// clock rounding is allowed for, and on average within a few hundredths, so
// that the chip's clock keeps in step with the console's across frames.
void check_song(const std::vector<int16_t>& s, int rate) {
    // The song starts 20 frames in, after the sound unit's start-up dip.
    size_t start = first_loud_sample(s, 1000, size_t(rate / 6));
    ASSERT_LT(start, s.size());
    const double rounding = clock_factor_cents(rate);
    double sum = 0;
    int k = 0;
    for (const song_note_t& n : fme7_song) {
        SCOPED_TRACE(testing::Message() << "step " << k << ", voice " << n.voice);
        Sample_Range r = song_step(start, k++, song_step_frames, rate);
        ASSERT_LE(r.end, s.size());
        double f = measure_frequency(s.data() + r.begin, r.end - r.begin, rate);
        ASSERT_GT(f, 0);
        double cents = cents_between(f, 1789773.0 / (32 * n.period)) - rounding;
        EXPECT_NEAR(cents, 0.0, 0.25) << f << " Hz";
        sum += cents;
    }
    EXPECT_NEAR(sum / k, 0.0, 0.03);
    // The chords, then voice A in envelope mode, then nothing: both silent.
    for (int silent : {k + chord_steps, k + chord_steps + 1}) {
        SCOPED_TRACE(silent);
        Sample_Range r = song_step(start, silent, song_step_frames, rate);
        ASSERT_LE(r.end, s.size());
        EXPECT_LT(ac_rms(s.data() + r.begin, r.end - r.begin), 4.0);
    }
}

struct Song_Player {
    explicit Song_Player(const Nes_Cartridge& cart, bool stereo = false) {
        emu_error_t err = stereo ? emu.set_output_rate(44100, &stereo_buf)
                                 : emu.set_output_rate(44100, &mono_buf);
        EXPECT_EQ(err, nullptr);
        EXPECT_EQ(emu.load_cartridge(&cart), nullptr);
    }
    void run(int frames, std::vector<int16_t>* out = nullptr) {
        std::vector<int16_t> buf(4096);
        for (int i = 0; i < frames; i++) {
            emu.advance_frame(0, 0);
            long n = emu.fetch_samples(buf.data(), long(buf.size()));
            if (out) out->insert(out->end(), buf.data(), buf.data() + n);
        }
    }
    Nes_Buffer mono_buf;
    Nes_Effects_Buffer stereo_buf;
    Nes_Emu emu;
};

uint32_t crc_of(const std::vector<int16_t>& s) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size() * 2)));
}

double relative_difference(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                           size_t from) {
    double diff = 0, sum = 0;
    for (size_t i = from; i < std::min(a.size(), b.size()); i++) {
        diff += std::fabs(double(a[i]) - b[i]);
        sum += std::fabs(double(a[i]));
    }
    return sum ? diff / sum : 1.0;
}

} // namespace

TEST(Fme7Cart, BoardCartridgePasses) {
    Runner_Result r =
        run_runner({"--frames", "900", "--until-status", cart_path("fme7_board.nes")});
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_TRUE(screen_contains(r.out, "status: 0\nFME-7 board passed")) << r.out;
}

TEST(Fme7Cart, SoundCartridgePlaysTheWrittenPeriods) {
    for (int rate : {44100, 22050}) {
        SCOPED_TRACE(rate);
        std::string wav = temp_wav("mono");
        Runner_Result r =
            run_runner({"--frames", "580", "--no-picture", "--rate", std::to_string(rate), "--wav",
                        wav, cart_path("fme7_sound.nes")});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        Wav_Sound sound;
        ASSERT_TRUE(read_wav(wav, &sound));
        unlink(wav.c_str());
        ASSERT_EQ(sound.channels, 1);
        ASSERT_EQ(sound.rate, rate);
        check_song(sound.samples, rate);
    }
}

TEST(Fme7Cart, StereoOutputCarriesTheVoices) {
    std::string wav = temp_wav("stereo");
    // Without echo, so that each note stands alone.
    Runner_Result r = run_runner({"--frames", "580", "--no-picture", "--stereo", "--echo-depth",
                                  "0", "--wav", wav, cart_path("fme7_sound.nes")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    Wav_Sound sound;
    ASSERT_TRUE(read_wav(wav, &sound));
    unlink(wav.c_str());
    ASSERT_EQ(sound.channels, 2);
    for (int c : {0, 1}) {
        SCOPED_TRACE(c == 0 ? "left" : "right");
        check_song(sound.channel(c), sound.rate);
    }
}

// A snapshot taken in the middle of the song's chords restores to the same
// continuing sound: the machine state after 40 more frames is identical, the
// samples match the uninterrupted run as closely as the output buffer's
// unsaved sample phase allows, and two restores give the same samples.
TEST(Fme7Snapshot, RestoredSongContinuesTheSameSound) {
    Nes_Mapper::add_extra_mapper_types();
    Nes_Cartridge cart;
    ASSERT_EQ(load_cartridge_file(cart_path("fme7_sound.nes").c_str(), &cart), nullptr);
    for (bool stereo : {false, true}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        Song_Player live(cart, stereo);
        EXPECT_EQ(live.emu.channel_count(), 8);
        live.run(410); // into the first chord
        auto snap = std::make_unique<Nes_Free_Snapshot>();
        live.emu.save_state(snap.get());

        std::vector<int16_t> continued, restored, restored_again;
        live.run(40, &continued);
        Song_Player other(cart, stereo), third(cart, stereo);
        other.run(3);
        other.emu.load_state(*snap);
        other.run(40, &restored);
        third.emu.load_state(*snap);
        third.run(40, &restored_again);

        auto end_live = std::make_unique<Nes_Free_Snapshot>();
        auto end_other = std::make_unique<Nes_Free_Snapshot>();
        live.emu.save_state(end_live.get());
        other.emu.save_state(end_other.get());
        ASSERT_EQ(end_live->mapper->count, uint32_t(record_size));
        ASSERT_EQ(end_other->mapper->count, uint32_t(record_size));
        EXPECT_EQ(std::memcmp(end_live->mapper->data, end_other->mapper->data, record_size), 0);
        EXPECT_EQ(std::memcmp(end_live->apu, end_other->apu, sizeof(apu_regs_t)), 0);

        EXPECT_EQ(crc_of(restored), crc_of(restored_again));
        ASSERT_NEAR(double(restored.size()), double(continued.size()), 2 * 40);
        // Past the fade-in and the settling of the levels the restore put out.
        EXPECT_LT(relative_difference(continued, restored, 10 * 735 * (stereo ? 2 : 1)), 0.05);
    }
}

namespace {

// Mean size of the second difference: how much treble the samples carry.
double roughness(const std::vector<int16_t>& s) {
    double sum = 0;
    for (size_t i = 1; i + 1 < s.size(); i++)
        sum += std::fabs(double(s[i + 1]) - 2 * s[i] + s[i - 1]);
    return s.size() > 2 ? sum / double(s.size() - 2) : 0;
}

} // namespace

// The facade's treble setting reaches the chip's synths: a deep cut smooths
// the edges of every voice.
TEST(Fme7Snapshot, TrebleSettingReachesTheVoices) {
    Nes_Mapper::add_extra_mapper_types();
    Nes_Cartridge cart;
    ASSERT_EQ(load_cartridge_file(cart_path("fme7_sound.nes").c_str(), &cart), nullptr);
    for (int step : {3}) {
        SCOPED_TRACE(step);
        double rough[2];
        for (int cut = 0; cut < 2; cut++) {
            Song_Player player(cart);
            tone_settings_t tone;
            tone.treble_level_db = cut ? -40.0 : 0.0;
            player.emu.set_tone(tone);
            player.run(22 + song_step_frames * step + 5); // the song starts about 22 frames in
            std::vector<int16_t> s;
            player.run(5, &s);
            rough[cut] = roughness(s);
        }
        EXPECT_GT(rough[0], 0);
        EXPECT_LT(rough[1], 0.7 * rough[0]);
    }
}

// Snapshots come from films and files: whatever a damaged mapper record
// holds, the machine must go on running ordinary frames.
TEST(Fme7Snapshot, DamagedRecordsRunOrdinaryFrames) {
    Nes_Mapper::add_extra_mapper_types();
    Nes_Cartridge cart;
    ASSERT_EQ(load_cartridge_file(cart_path("fme7_sound.nes").c_str(), &cart), nullptr);
    Song_Player player(cart);
    player.run(400);
    auto snap = std::make_unique<Nes_Free_Snapshot>();
    player.emu.save_state(snap.get());
    std::mt19937 rng(69);
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(round);
        snap->mapper->count = round % 3 == 0 ? uint32_t(rng() % 300) : uint32_t(record_size);
        for (uint8_t& b : snap->mapper->data) b = uint8_t(rng());
        if (round % 2) {
            // Edge values in the timing fields.
            for (int i : {14, 15, 22, 23}) snap->mapper->data[i] = 0xFF;
        }
        player.emu.load_state(*snap);
        for (int f = 0; f < 3; f++) {
            player.run(1);
            cpu_time_t length = player.emu.machine().ppu().vblank_due;
            ASSERT_TRUE(length == 29780 || length == 29781) << length;
        }
    }
}
