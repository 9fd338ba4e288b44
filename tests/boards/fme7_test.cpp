// FME-7: the parameter registers (banks, the $6000 window, mirroring), the
// IRQ down-counter, the state record with its sound part, the three square
// voices, and the board and sound cartridges through the runner and the
// facade.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/mappers/fme7_sound.h"
#include "tests/support/clock_probe.h"
#include "tests/support/mapper_board.h"
#include "tests/support/runner.h"
#include "tests/support/sound_cart.h"
#include "tests/support/tone_analysis.h"

namespace {

constexpr int fme7 = 69;
constexpr int32_t prg_size = 256 * 1024; // 32 banks of 8 KB
constexpr int32_t chr_size = 256 * 1024; // 256 banks of 1 KB
constexpr int record_size = 42;
constexpr int sound_offset = 18; // the sound part of the record

void load_fme7(Mapper_Board& board) {
    ASSERT_EQ(board.load(fme7, prg_size, chr_size), nullptr);
}

struct param_t {
    int number;
    uint8_t value;
};

void set_params(Mapper_Board& board, const std::vector<param_t>& params, cpu_time_t time = 0) {
    for (const param_t& p : params) {
        board.write(0x8000, p.number, time);
        board.write(0xA000, p.value, time);
    }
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
        EXPECT_EQ(board.prg_banks_8k(), c.prg);
        EXPECT_EQ(board.chr_banks_1k(), c.chr);

        mapper_regs_t saved = board.save_regs();
        ASSERT_EQ(saved.count, uint32_t(record_size));
        Mapper_Board other;
        load_fme7(other);
        other.load_regs(saved);
        EXPECT_EQ(other.prg_banks_8k(), c.prg);
        EXPECT_EQ(other.chr_banks_1k(), c.chr);
    }
}

TEST(Fme7Board, RegistersAnswerAcrossTheirEightKilobytes) {
    Mapper_Board board;
    load_fme7(board);
    board.write(0x9FFF, 10);
    board.write(0xBFFF, 12);
    EXPECT_EQ(board.prg_bank(0xA000, 13), 12);
}

TEST(Fme7Board, SixThousandWindow) {
    enum kind_t { nothing, ram, rom };
    struct Case {
        const char* name;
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
            EXPECT_EQ(board.read(0x7FFF), c.bank * 4 + 3) << "the last 2 KB page of the bank";
            break;
        case nothing:
            EXPECT_NE(board.read(0x6123), 0x5A);
            EXPECT_NE(board.read(0x6124), 0xA5);
            break;
        }
        // The RAM underneath keeps its contents; writes while it is away are lost.
        set_params(board, {{8, 0xC0}});
        EXPECT_EQ(board.read(0x6123), 0x5A);
        EXPECT_EQ(board.read(0x6124), c.kind == ram ? 0xA5 : 0xFF);

        Mapper_Board other;
        load_fme7(other);
        set_params(other, {{8, c.value}});
        other.load_regs(board.save_regs());
        other.write(0x6000, 0x33);
        EXPECT_EQ(other.read(0x6000), 0x33) << "restored with RAM mapped";
    }
}

TEST(Fme7Board, Mirroring) {
    struct Case {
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
    set_params(board, {{14, 100}, {15, 0}, {13, 0x81}}, 1000);
    EXPECT_EQ(mapper.irq_due_time(1000), 1101);
    mapper.advance_to(1100);
    EXPECT_EQ(mapper.irq_due_time(1100), 1101) << "at 0, not yet past it";
    mapper.advance_to(1101);
    EXPECT_EQ(mapper.irq_due_time(1101), 0);
}

// A counter that has come down to 0 and is written again before it passes 0
// raises no IRQ: the count goes on from the new value.
TEST(Fme7Irq, ReloadedAtZeroRaisesNothing) {
    for (int frame_ends_there : {0, 1}) {
        SCOPED_TRACE(frame_ends_there);
        Mapper_Board board;
        load_fme7(board);
        Nes_Mapper& mapper = *board.machine.mapper();
        set_params(board, {{14, 100}, {15, 0}, {13, 0x81}}, 1000);
        cpu_time_t at = 1100;
        if (frame_ends_there) {
            mapper.finish_frame(1100);
            at = 0;
        }
        set_params(board, {{14, 50}}, at);
        EXPECT_EQ(mapper.irq_due_time(at), at + 51);
    }
}

TEST(Fme7Irq, EveryControlWriteAcknowledges) {
    // Writing $81 again re-arms without asserting again at once: the counter
    // has wrapped past 0 and next passes it 65536 clocks after it first did.
    struct Case {
        uint8_t control;
        cpu_time_t due;
    } cases[] = {
        {0x81, 11 + 65536}, {0xFF, 11 + 65536}, {0x80, no_irq}, {0x01, no_irq}, {0x00, no_irq}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.control));
        Mapper_Board board;
        load_fme7(board);
        Nes_Mapper& mapper = *board.machine.mapper();
        set_params(board, {{14, 10}, {15, 0}, {13, 0x81}}, 0);
        mapper.advance_to(5000);
        ASSERT_EQ(mapper.irq_due_time(5000), 0);
        set_params(board, {{13, c.control}}, 5000);
        EXPECT_EQ(mapper.irq_due_time(5000), c.due);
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
        set_params(board, {{14, 20000 & 0xFF}, {15, 20000 >> 8}, {13, c.control}}, 1000);
        mapper.advance_to(6000);
        EXPECT_EQ(mapper.irq_due_time(6000), no_irq);
        mapper_regs_t saved = board.save_regs();
        EXPECT_EQ(get_le16(saved.data + 14), c.counter_after);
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
    set_params(board, {{13, 0x01}, {13, 0x81}}, 20);
    EXPECT_EQ(mapper.irq_due_time(20), 11 + 65536);
}

TEST(Fme7Irq, CountsAcrossFrames) {
    Mapper_Board board;
    load_fme7(board);
    Nes_Mapper& mapper = *board.machine.mapper();
    set_params(board, {{14, 60000 & 0xFF}, {15, 60000 >> 8}, {13, 0x81}}, 0);
    EXPECT_EQ(mapper.irq_due_time(0), 60001);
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
    EXPECT_EQ(other.prg_banks_8k(), board.prg_banks_8k());
    EXPECT_EQ(other.chr_banks_1k(), board.chr_banks_1k());
    EXPECT_EQ(other.nametable_pages(), board.nametable_pages());
    EXPECT_EQ(other.machine.mapper()->irq_due_time(0), board.machine.mapper()->irq_due_time(0));
}

TEST(Fme7State, DataPortWritesOnlyTheFourteenSoundRegisters) {
    for (int latch : {0, 7, 13, 14, 15, 0x80}) {
        SCOPED_TRACE(latch);
        Mapper_Board board;
        load_fme7(board);
        board.write(0xC000, latch);
        mapper_regs_t before = board.save_regs();
        EXPECT_EQ(before.data[sound_offset + 17], latch);
        board.write(0xE000, 0x5C);
        mapper_regs_t after = board.save_regs();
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

// The synth's output for one step of the volume table.
const double level_unit = 0.001979166666666667 * 65536;

void write_reg(Fme7_Sound& sound, cpu_time_t time, int reg, int data) {
    sound.write_latch(reg);
    sound.write_data(time, data);
}

// Voice 0 with tone on at volume 15 and the given 12-bit period.
void start_voice0(Fme7_Sound& sound, int period, int volume_reg = 15) {
    write_reg(sound, 0, 0, period & 0xFF);
    write_reg(sound, 0, 1, period >> 8);
    write_reg(sound, 0, 7, 0x3E);
    write_reg(sound, 0, 8, volume_reg);
}

fme7_sound_state_t saved_sound(const Fme7_Sound& sound) {
    fme7_sound_state_t s;
    sound.save_state(&s);
    return s;
}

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
        for (size_t t = from; t < from + span; t++) high += probe.level_at(t, level_unit) > 96;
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
        for (size_t t = 1000; t < probe.samples.size(); t++)
            top = std::max(top, probe.level_at(t, level_unit));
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
        write_reg(sound, 0, 7, c.mixer);
        const cpu_time_t length = 20000;
        sound.finish_frame(length);
        probe.finish(length);
        for (size_t t = 0; t < probe.samples.size(); t += 37) ASSERT_EQ(probe.samples[t], 0) << t;
        fme7_sound_state_t s = saved_sound(sound);
        int halves = (length + c.half - 1) / c.half; // edges at 0, half, 2 half ...
        EXPECT_EQ(s.phases[0], halves & 1);
        EXPECT_EQ(s.delays[0], halves * c.half - length);
    }
}

TEST(Fme7Sound, UnconnectedVoiceIsFrozen) {
    Fme7_Sound sound;
    Clock_Probe probe;
    sound.route_voice(0, &probe.buf);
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
    ASSERT_NO_FATAL_FAILURE(expect_same_edges(a, b));
    fme7_sound_state_t s1 = saved_sound(first), s2 = saved_sound(second);
    EXPECT_EQ(std::memcmp(&s1, &s2, sizeof s1), 0);
}

// Cartridges

namespace {

// The steps of carts/fme7_sound.s that play one voice: the voice and the
// period written.
const std::vector<song_note_t> fme7_song = {
    {0, 214}, {0, 190}, {0, 170}, {0, 160}, {0, 143}, {0, 127}, {0, 113}, {0, 107},
    {1, 143}, {1, 127}, {1, 113}, {1, 107}, {1, 95},  {1, 85},  {1, 76},  {1, 71},
    {2, 107}, {2, 95},  {2, 85},  {2, 80},  {2, 71},  {2, 64},  {2, 57},  {2, 53},
};
constexpr int song_step_frames = 15;
constexpr int chord_steps = 8;

double note_frequency(const song_note_t& n) {
    return 1789773.0 / (32 * n.period);
}

// Every single-voice step at its pitch; the chords, then voice A in envelope
// mode, then nothing: both silent.
void check_song(const std::vector<int16_t>& s, int rate) {
    const int after_chords = int(fme7_song.size()) + chord_steps;
    expect_song_pitches(s, rate, fme7_song, note_frequency, song_step_frames,
                        {after_chords, after_chords + 1});
}

} // namespace

TEST(Fme7Cart, BoardCartridgePasses) {
    expect_cart_passes("fme7_board.nes", 900, "FME-7 board passed");
}

TEST(Fme7Cart, SoundCartridgePlaysTheWrittenPeriods) {
    expect_song_at_both_rates("fme7_sound.nes", 580, check_song);
}

TEST(Fme7Cart, StereoOutputCarriesTheVoices) {
    expect_song_in_both_channels("fme7_sound.nes", 580, check_song);
}

TEST(Fme7Snapshot, RestoredSongContinuesTheSameSound) {
    expect_restored_song_continues("fme7_sound.nes", record_size);
}

TEST(Fme7Snapshot, TrebleSettingReachesTheVoices) {
    expect_treble_cut_smooths("fme7_sound.nes", {3}, song_step_frames);
}

TEST(Fme7Snapshot, DamagedRecordsRunOrdinaryFrames) {
    expect_damaged_records_run("fme7_sound.nes", record_size);
}
