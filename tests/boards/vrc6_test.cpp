// VRC6: banking and mirroring through both board wirings, the IRQ counter's
// timing, the state record with its sound part (including records of the
// older layout and damaged fields), the pulse and sawtooth voices, and the
// board and sound cartridges through the runner and the facade.

#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/mappers/vrc6_sound.h"
#include "tests/support/clock_probe.h"
#include "tests/support/mapper_board.h"
#include "tests/support/runner.h"
#include "tests/support/sound_cart.h"
#include "tests/support/tone_analysis.h"

namespace {

constexpr int32_t prg_size = 256 * 1024; // 32 banks of 8 KB
constexpr int32_t chr_size = 256 * 1024; // 256 banks of 1 KB
constexpr int record_size = 46;
constexpr int sound_offset = 26; // the sound part of the record

void load_vrc6(Mapper_Board& board, int mapper) {
    ASSERT_EQ(board.load(mapper, prg_size, chr_size), nullptr);
}

// Clocks per expiry of the IRQ counter.
cpu_time_t period_of(int latch) {
    return (256 - latch) * 455 / 4;
}

} // namespace

TEST(Vrc6Board, Banking) {
    // Bank n + 1 to each of the eight CHR registers, in address order.
    const std::vector<bus_write_t> chr_writes = {
        {0xD000, 1}, {0xD001, 2}, {0xD002, 3}, {0xD003, 4},
        {0xE000, 5}, {0xE001, 6}, {0xE002, 7}, {0xE003, 0xFF},
    };
    struct Case {
        const char* name;
        int mapper;
        std::vector<bus_write_t> writes;
        std::array<int, 4> prg; // 8 KB banks at $8000, $A000, $C000, $E000
        std::array<int, 8> chr;
    } cases[] = {
        {"power-on: $C000 on the second-last bank",
         24,
         {},
         {0, 1, 30, 31},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"16 KB at $8000", 24, {{0x8000, 5}}, {10, 11, 30, 31}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"16 KB bank wraps", 24, {{0x8000, 16 + 5}}, {10, 11, 30, 31}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"8 KB at $C000", 24, {{0xC000, 7}}, {0, 1, 7, 31}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"registers answer across their 4 KB",
         24,
         {{0x8FFC, 3}, {0xCFFC, 9}},
         {6, 7, 9, 31},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"CHR registers", 24, chr_writes, {0, 1, 30, 31}, {1, 2, 3, 4, 5, 6, 7, 255}},
        {"mapper 26 exchanges registers 1 and 2",
         26,
         chr_writes,
         {0, 1, 30, 31},
         {1, 3, 2, 4, 5, 7, 6, 255}},
        {"mapper 26 PRG registers",
         26,
         {{0x8000, 2}, {0xC000, 4}},
         {4, 5, 4, 31},
         {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        load_vrc6(board, c.mapper);
        board.apply(c.writes);
        EXPECT_EQ(board.prg_banks_8k(), c.prg);
        EXPECT_EQ(board.chr_banks_1k(), c.chr);

        mapper_regs_t saved = board.save_regs();
        ASSERT_EQ(saved.count, uint32_t(record_size));
        Mapper_Board other;
        load_vrc6(other, c.mapper);
        other.load_regs(saved);
        EXPECT_EQ(other.prg_banks_8k(), c.prg);
        EXPECT_EQ(other.chr_banks_1k(), c.chr);
    }
}

TEST(Vrc6Board, Mirroring) {
    struct Case {
        uint8_t value;
        nt_layout_t nt;
    } cases[] = {
        {0x00, nt_vertical},  {0x04, nt_horizontal}, {0x08, nt_single_0}, {0x0C, nt_single_1},
        {0x20, {1, 0, 1, 0}}, {0x24, {1, 1, 0, 0}},  {0x28, nt_single_1}, {0x2C, nt_single_0},
        {0x03, nt_vertical},  {0xD4, nt_horizontal},
    };
    for (int mapper : {24, 26}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mapper " << mapper << " $B003 = " << int(c.value));
            Mapper_Board board;
            load_vrc6(board, mapper);
            board.write(0xB003, c.value);
            EXPECT_EQ(board.nametable_pages(), c.nt);
            Mapper_Board other;
            load_vrc6(other, mapper);
            other.load_regs(board.save_regs());
            EXPECT_EQ(other.nametable_pages(), c.nt);
        }
    }
}

TEST(Vrc6Board, RamAtSixThousandFromPowerOn) {
    Mapper_Board board;
    load_vrc6(board, 24);
    board.write(0x6123, 0x5A);
    board.write(0x7FFF, 0xA5);
    EXPECT_EQ(board.read(0x6123), 0x5A);
    EXPECT_EQ(board.read(0x7FFF), 0xA5);
}

// IRQ counter

TEST(Vrc6Irq, DueOnePeriodAfterEnabling) {
    struct Case {
        int mapper;
        uint32_t control_address; // $F001, or $F002 on mapper 26's wiring
        int latch;
        cpu_time_t period;
    } cases[] = {
        {24, 0xF001, 0xFF, 113},   {24, 0xF001, 0xF0, 1820}, {24, 0xF001, 0x80, 14560},
        {24, 0xF001, 0x00, 29120}, {26, 0xF002, 0xFF, 113},  {26, 0xF002, 0x00, 29120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mapper " << c.mapper << " latch " << c.latch);
        EXPECT_EQ(period_of(c.latch), c.period);
        Mapper_Board board;
        load_vrc6(board, c.mapper);
        Nes_Mapper& mapper = *board.machine.mapper();
        EXPECT_EQ(mapper.irq_due_time(0), no_irq);
        board.write(0xF000, uint8_t(c.latch), 500);
        EXPECT_EQ(mapper.irq_due_time(500), no_irq) << "the latch alone starts nothing";
        board.write(c.control_address, 0x02, 1000);
        EXPECT_EQ(mapper.irq_due_time(1000), 1000 + c.period + 1);
    }
}

TEST(Vrc6Irq, RepeatsEveryPeriodAndStaysAssertedUntilAcknowledged) {
    Mapper_Board board;
    load_vrc6(board, 24);
    Nes_Mapper& mapper = *board.machine.mapper();
    board.apply({{0xF000, 0xFF}, {0xF001, 0x03}}, 1000);
    EXPECT_EQ(mapper.irq_due_time(1000), 1114);
    mapper.advance_to(1114);
    EXPECT_EQ(mapper.irq_due_time(1114), 1114);
    mapper.advance_to(1500);
    EXPECT_EQ(mapper.irq_due_time(1500), 1500) << "still asserted";

    // Acknowledged with bit 0 set it keeps counting from where it was.
    board.write(0xF002, 0, 1500);
    EXPECT_EQ(mapper.irq_due_time(1500), 1000 + 5 * 113 + 1);
    // A new $F001 write starts the period again from its own time.
    board.write(0xF001, 0x03, 1600);
    EXPECT_EQ(mapper.irq_due_time(1600), 1600 + 113 + 1);
}

TEST(Vrc6Irq, AcknowledgeCopiesBitZeroIntoBitOne) {
    struct Case {
        const char* name;
        uint8_t control;
        cpu_time_t due_after_ack;
    } cases[] = {
        {"0x03 keeps counting", 0x03, 1000 + 2 * 113 + 1},
        {"0x02 stops", 0x02, no_irq},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        load_vrc6(board, 24);
        Nes_Mapper& mapper = *board.machine.mapper();
        board.apply({{0xF000, 0xFF}, {0xF001, c.control}}, 1000);
        mapper.advance_to(1200);
        EXPECT_EQ(mapper.irq_due_time(1200), 1200);
        board.write(0xF002, 0, 1200);
        EXPECT_EQ(mapper.irq_due_time(1200), c.due_after_ack);
    }
}

TEST(Vrc6Irq, DisabledCounterRaisesNothing) {
    Mapper_Board board;
    load_vrc6(board, 24);
    Nes_Mapper& mapper = *board.machine.mapper();
    board.apply({{0xF000, 0xFF}, {0xF001, 0x01}}, 1000);
    mapper.advance_to(20000);
    EXPECT_EQ(mapper.irq_due_time(20000), no_irq);
    board.write(0xF001, 0x02, 20000);
    mapper.advance_to(20200);
    EXPECT_EQ(mapper.irq_due_time(20200), 20200);
    board.write(0xF001, 0x00, 20200); // clears the line as well
    EXPECT_EQ(mapper.irq_due_time(20200), no_irq);
}

// An expiry in the next frame lies past 32767 clocks: the 16-bit time must be
// unsigned, or the IRQ would come at once.
TEST(Vrc6Irq, ExpiryInTheNextFrameSurvivesTheFrameEnd) {
    Mapper_Board board;
    load_vrc6(board, 24);
    Nes_Mapper& mapper = *board.machine.mapper();
    board.apply({{0xF000, 0x00}, {0xF001, 0x02}}, 29000);
    EXPECT_EQ(mapper.irq_due_time(29000), 29000 + 29120 + 1);
    mapper.finish_frame(29781);
    EXPECT_EQ(mapper.irq_due_time(0), 29000 + 29120 + 1 - 29781);
    mapper.advance_to(29000);
    EXPECT_EQ(mapper.irq_due_time(29000), 29000);

    mapper_regs_t saved = board.save_regs();
    EXPECT_EQ(get_le16(saved.data + 22), 29000 + 29120 - 29781 + 29120) << "irq_time";
    EXPECT_EQ(saved.data[24], 1) << "irq_pending";
}

// State record

TEST(Vrc6State, RecordRoundTrip) {
    for (int mapper : {24, 26}) {
        SCOPED_TRACE(mapper);
        Mapper_Board board;
        load_vrc6(board, mapper);
        board.apply({{0x8000, 3},
                     {0xC000, 9},
                     {0xB003, 0x24},
                     {0xD000, 17},
                     {0xE003, 200},
                     {0x9000, 0x7F},
                     {0x9001, 0x34},
                     {0x9002, 0x81},
                     {0xA000, 0x35},
                     {0xB000, 42},
                     {0xB001, 0x20},
                     {0xB002, 0x83},
                     {0xF000, 0xC0}});
        board.write(mapper == 24 ? 0xF001 : 0xF002, 0x03, 100);
        board.machine.mapper()->finish_frame(29781);
        mapper_regs_t saved = board.save_regs();
        ASSERT_EQ(saved.count, uint32_t(record_size));
        EXPECT_EQ(saved.data[0], 3);
        EXPECT_EQ(saved.data[10], 0x24);
        EXPECT_EQ(saved.data[11], 9);
        EXPECT_EQ(saved.data[20], 0xC0);
        EXPECT_EQ(saved.data[21], 0x03);
        for (int i = 1; i <= 9; i++) EXPECT_EQ(saved.data[i], 0) << "old sound byte " << i;

        Mapper_Board other;
        load_vrc6(other, mapper);
        other.load_regs(saved);
        mapper_regs_t again = other.save_regs();
        ASSERT_EQ(again.count, saved.count);
        EXPECT_EQ(std::vector<uint8_t>(again.data, again.data + record_size),
                  std::vector<uint8_t>(saved.data, saved.data + record_size));
        EXPECT_EQ(other.prg_banks_8k(), board.prg_banks_8k());
        EXPECT_EQ(other.chr_banks_1k(), board.chr_banks_1k());
        EXPECT_EQ(other.nametable_pages(), board.nametable_pages());
        EXPECT_EQ(other.machine.mapper()->irq_due_time(0), board.machine.mapper()->irq_due_time(0));
    }
}

TEST(Vrc6State, SoundRegisterWritesReachTheirVoice) {
    struct Case {
        int mapper;
        uint32_t address;
        int record_byte; // -1: not a sound register
    } cases[] = {
        {24, 0x9000, 0},  {24, 0x9001, 1},  {24, 0x9002, 2},  {24, 0xA001, 4}, {24, 0xB002, 8},
        {26, 0x9000, 0},  {26, 0x9001, 2},  {26, 0x9002, 1},  {26, 0xA001, 5}, {26, 0xB002, 7},
        {24, 0x9003, -1}, {26, 0x9003, -1}, {24, 0xA003, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mapper " << c.mapper << " $" << std::hex << c.address);
        Mapper_Board board;
        load_vrc6(board, c.mapper);
        mapper_regs_t before = board.save_regs();
        board.write(c.address, 0x5C);
        mapper_regs_t after = board.save_regs();
        for (int i = 0; i < record_size; i++) {
            bool hit = c.record_byte >= 0 && i == sound_offset + c.record_byte;
            int expected = hit ? 0x5C : before.data[i];
            EXPECT_EQ(after.data[i], expected) << "byte " << i;
        }
    }
}

TEST(Vrc6State, OlderLayoutRecordIsConverted) {
    Mapper_Board board;
    load_vrc6(board, 24);
    // The older layout: the nine sound registers right after the PRG byte, and
    // a record that ends before the sound part.
    mapper_regs_t old =
        mapper_record({0x02, 0x3F, 0x10, 0x80, 0x00, 0x00, 0x00, 42, 0x55, 0x81, 0x04,
                       0x07, 1,    2,    3,    4,    5,    6,    7,  8,    0x00, 0x00});
    board.load_regs(old);
    EXPECT_EQ(board.prg_bank(0x8000, 14), 2);
    EXPECT_EQ(board.prg_bank(0xC000, 13), 7);
    EXPECT_EQ(board.chr_banks_1k(), (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(board.nametable_pages(), nt_horizontal);

    mapper_regs_t saved = board.save_regs();
    const uint8_t sound_regs[9] = {0x3F, 0x10, 0x80, 0x00, 0x00, 0x00, 42, 0x55, 0x81};
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(saved.data[1 + i], 0) << "old byte " << i;
        EXPECT_EQ(saved.data[sound_offset + i], sound_regs[i]) << "sound register " << i;
    }
    EXPECT_EQ(saved.data[sound_offset + 18], 1) << "sawtooth phase 0 continues as 1";

    // A current record whose old bytes are zero is taken as it is.
    Mapper_Board current;
    load_vrc6(current, 24);
    current.load_regs(saved);
    mapper_regs_t again = current.save_regs();
    EXPECT_EQ(std::vector<uint8_t>(again.data, again.data + record_size),
              std::vector<uint8_t>(saved.data, saved.data + record_size));
}

TEST(Vrc6State, DamagedPhasesComeBackIntoRange) {
    Mapper_Board board;
    load_vrc6(board, 24);
    mapper_regs_t regs = board.save_regs();
    regs.data[sound_offset + 16] = 0x1F; // pulse 1 phase
    regs.data[sound_offset + 17] = 0xF3; // pulse 2 phase
    regs.data[sound_offset + 18] = 0x00; // sawtooth phase
    board.load_regs(regs);
    mapper_regs_t saved = board.save_regs();
    EXPECT_EQ(saved.data[sound_offset + 16], 0x0F);
    EXPECT_EQ(saved.data[sound_offset + 17], 0x03);
    EXPECT_EQ(saved.data[sound_offset + 18], 0x01);
}

// Sound unit

namespace {

const double pulse_unit = 0.0064466666666666665 * 65536;
const double saw_unit = 0.006238709677419354 * 65536;

vrc6_sound_state_t saved_sound(const Vrc6_Sound& sound) {
    vrc6_sound_state_t s;
    sound.save_state(&s);
    return s;
}

} // namespace

TEST(Vrc6Sound, PulseIsHighForItsDutyOfSixteenSteps) {
    for (int duty = 0; duty < 8; duty++) {
        SCOPED_TRACE(duty);
        Vrc6_Sound sound;
        Clock_Probe probe;
        sound.route_voice(0, &probe.buf);
        sound.write_osc(0, 0, 0, duty << 4 | 15);
        sound.write_osc(0, 0, 1, 63); // 64 clocks per step, 1024 per cycle
        sound.write_osc(0, 0, 2, 0x80);
        sound.finish_frame(16384);
        probe.finish(16384);
        int high = 0;
        for (size_t t = 4096; t < 12288; t++) high += probe.level_at(t, pulse_unit) >= 8;
        EXPECT_NEAR(high, (duty + 1) * 512, 16);
    }
}

TEST(Vrc6Sound, PulseCycleIsSixteenTimesThePeriod) {
    for (int period : {5, 99, 0x123, 0xFFF}) {
        SCOPED_TRACE(period);
        Vrc6_Sound sound;
        Clock_Probe probe;
        sound.route_voice(0, &probe.buf);
        sound.write_osc(0, 0, 0, 0x7F);
        sound.write_osc(0, 0, 1, period & 0xFF);
        sound.write_osc(0, 0, 2, 0x80 | period >> 8);
        for (int f = 0; f < 20; f++) {
            sound.finish_frame(30000);
            probe.finish(30000);
        }
        // The first cycle is short: the phase starts at 1.
        const size_t from = 70000;
        double cycle =
            1.0 / measure_frequency(probe.samples.data() + from, probe.samples.size() - from, 1.0);
        EXPECT_NEAR(cycle, 16.0 * (period + 1), 16.0 * (period + 1) * 1e-4);
    }
}

TEST(Vrc6Sound, PulseHoldsItsLevelAndPhase) {
    struct Case {
        const char* name;
        uint8_t regs[3];
        bool runs;
        int level; // while holding
    } cases[] = {
        {"period 4 is too fast to follow", {0x7F, 3, 0x80}, false, 15},
        {"period 5 runs", {0x7F, 4, 0x80}, true, 0},
        {"constant output", {0xFC, 99, 0x80}, false, 12},
        {"volume 0", {0x70, 99, 0x80}, false, 0},
        {"disabled", {0x7F, 99, 0x00}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vrc6_Sound sound;
        Clock_Probe probe;
        sound.route_voice(0, &probe.buf);
        for (int r = 0; r < 3; r++) sound.write_osc(0, 0, r, c.regs[r]);
        sound.finish_frame(20000);
        probe.finish(20000);
        vrc6_sound_state_t s = saved_sound(sound);
        if (c.runs) {
            int high = 0;
            for (size_t t = 100; t < probe.samples.size(); t++)
                high += probe.level_at(t, pulse_unit) > 7;
            EXPECT_NEAR(high, (probe.samples.size() - 100) / 2, 200) << "duty 8 of 16";
            continue;
        }
        EXPECT_EQ(s.phases[0], 1);
        EXPECT_EQ(s.delays[0], 0);
        for (size_t t = 100; t < probe.samples.size(); t += 97)
            ASSERT_EQ(probe.level_at(t, pulse_unit), c.level) << t;
    }
}

TEST(Vrc6Sound, SawtoothClimbsSevenStepsOfTheRate) {
    struct Case {
        const char* name;
        int rate;
        std::vector<int> levels; // of consecutive steps
    } cases[] = {
        {"rate 42 peaks at 31", 42, {0, 5, 10, 15, 21, 26, 31, 0, 5, 10}},
        {"the accumulator has 8 bits", 63, {0, 7, 15, 23, 31, 7, 15, 0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vrc6_Sound sound;
        Clock_Probe probe;
        sound.route_voice(2, &probe.buf);
        sound.write_osc(0, 2, 0, c.rate);
        sound.write_osc(0, 2, 1, 99); // each step 2 x 100 clocks
        sound.write_osc(0, 2, 2, 0x80);
        sound.finish_frame(10000);
        probe.finish(10000);
        for (size_t k = 0; k < c.levels.size(); k++)
            EXPECT_EQ(probe.level_at(200 * k + 100, saw_unit), c.levels[k]) << "step " << k;
    }
}

TEST(Vrc6Sound, DisabledSawtoothHoldsItsAccumulator) {
    Vrc6_Sound sound;
    Clock_Probe probe;
    sound.route_voice(2, &probe.buf);
    sound.write_osc(0, 2, 0, 42);
    sound.write_osc(0, 2, 1, 99);
    sound.write_osc(0, 2, 2, 0x80);
    // Steps at 0, 200, 400, 600 leave the accumulator at 4 x 42.
    sound.write_osc(700, 2, 2, 0x00);
    sound.finish_frame(20000);
    probe.finish(20000);
    EXPECT_EQ(probe.level_at(650, saw_unit), 15);
    for (size_t t = 800; t < probe.samples.size(); t += 101)
        ASSERT_EQ(probe.level_at(t, saw_unit), (4 * 42) >> 3) << t;
}

TEST(Vrc6Sound, UnconnectedVoiceIsFrozen) {
    Vrc6_Sound sound;
    Clock_Probe probe;
    sound.route_voice(0, &probe.buf);
    for (int voice : {0, 1}) {
        sound.write_osc(0, voice, 0, 0x7F);
        sound.write_osc(0, voice, 1, 22); // 23 clocks per step
        sound.write_osc(0, voice, 2, 0x80);
    }
    sound.write_osc(0, 2, 0, 42);
    sound.write_osc(0, 2, 1, 22);
    sound.write_osc(0, 2, 2, 0x80);
    sound.finish_frame(1000);
    sound.write_osc(300, 1, 1, 22); // runs the voices
    sound.finish_frame(1000);
    vrc6_sound_state_t s = saved_sound(sound);
    EXPECT_EQ(s.phases[0], (1 + 87) % 16) << "the connected pulse stepped at 0, 23 ... 1978";
    EXPECT_EQ(s.phases[1], 1);
    EXPECT_EQ(s.delays[1], 0);
    EXPECT_EQ(s.phases[2], 1);
    EXPECT_EQ(s.saw_amp, 0);

    Clock_Probe later;
    sound.route_voice(1, &later.buf);
    sound.route_voice(2, &later.buf);
    sound.finish_frame(1000);
    s = saved_sound(sound);
    EXPECT_EQ(s.phases[1], (1 + 44) % 16) << "resumed from phase 1 at 0";
    // 22 steps of 46 clocks; the first one clears the accumulator.
    EXPECT_EQ(s.saw_amp, 42 * ((22 - 1) % 7 + 1));
}

// A restored unit plays the same edges as the one it was saved from: the two
// outputs differ only by the levels the saved unit had already put out.
TEST(Vrc6Sound, RestoredStateContinuesWithTheSameEdges) {
    Vrc6_Sound first;
    Clock_Probe warm_up;
    for (int v = 0; v < 3; v++) first.route_voice(v, &warm_up.buf);
    first.write_osc(0, 0, 0, 0x5F);
    first.write_osc(0, 0, 1, 0x37);
    first.write_osc(0, 0, 2, 0x81);
    first.write_osc(10, 1, 0, 0x2A);
    first.write_osc(10, 1, 1, 0xC4);
    first.write_osc(10, 1, 2, 0x80);
    first.write_osc(20, 2, 0, 0x1D);
    first.write_osc(20, 2, 1, 0x91);
    first.write_osc(20, 2, 2, 0x80);
    first.finish_frame(12345);
    vrc6_sound_state_t state = saved_sound(first);

    Clock_Probe a, b;
    for (int v = 0; v < 3; v++) first.route_voice(v, &a.buf);
    Vrc6_Sound second;
    for (int v = 0; v < 3; v++) second.route_voice(v, &b.buf);
    second.load_state(state);
    for (Vrc6_Sound* s : {&first, &second}) {
        s->write_osc(5000, 0, 1, 0x80);
        s->finish_frame(30000);
    }
    a.finish(30000);
    b.finish(30000);
    int offset = 0;
    ASSERT_NO_FATAL_FAILURE(expect_same_edges(a, b, &offset));
    EXPECT_NE(offset, 0);
    vrc6_sound_state_t s1 = saved_sound(first), s2 = saved_sound(second);
    EXPECT_EQ(std::memcmp(&s1, &s2, sizeof s1), 0);
}

// Cartridges

namespace {

// The steps of carts/vrc6_sound.s that play one voice (0, 1 pulses, 2
// sawtooth) and the period written.
const std::vector<song_note_t> vrc6_song = {
    {0, 213}, {0, 189}, {0, 169}, {0, 159}, {0, 142}, {0, 126}, {0, 112}, {0, 106},
    {1, 284}, {1, 253}, {1, 225}, {1, 213}, {1, 189}, {1, 169}, {1, 150}, {1, 142},
    {2, 580}, {2, 517}, {2, 460}, {2, 410}, {2, 365}, {2, 325}, {2, 290}, {2, 258},
};
constexpr int song_step_frames = 15;
constexpr int chord_steps = 8;

double note_frequency(const song_note_t& n) {
    return 1789773.0 / ((n.voice == 2 ? 14 : 16) * (n.period + 1));
}

// Every single-voice step at its pitch; after the chords, silence.
void check_song(const std::vector<int16_t>& s, int rate) {
    expect_song_pitches(s, rate, vrc6_song, note_frequency, song_step_frames,
                        {int(vrc6_song.size()) + chord_steps});
}

} // namespace

TEST(Vrc6Cart, BoardCartridgesPass) {
    for (const char* name : {"vrc6_board.nes", "vrc6_board_26.nes"}) {
        SCOPED_TRACE(name);
        expect_cart_passes(name, 600, "VRC6 board passed");
    }
}

TEST(Vrc6Cart, SoundCartridgePlaysTheWrittenPeriods) {
    expect_song_at_both_rates("vrc6_sound.nes", 560, check_song);
}

TEST(Vrc6Cart, StereoOutputCarriesTheVoices) {
    expect_song_in_both_channels("vrc6_sound.nes", 560, check_song);
}

TEST(Vrc6Snapshot, RestoredSongContinuesTheSameSound) {
    expect_restored_song_continues("vrc6_sound.nes", record_size);
}

TEST(Vrc6Snapshot, TrebleSettingReachesTheVoices) {
    expect_treble_cut_smooths("vrc6_sound.nes", {3, 19}, song_step_frames);
}

TEST(Vrc6Snapshot, DamagedRecordsRunOrdinaryFrames) {
    expect_damaged_records_run("vrc6_sound.nes", record_size);
}
