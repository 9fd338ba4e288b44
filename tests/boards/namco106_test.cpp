// Namco 106: the wavetable sound on its own (which samples a voice plays and
// for how long), the board's banking, counter and record on the bus, and our
// board and sound cartridges through the runner and the facade.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/mappers/namco106_sound.h"
#include "core/nes_cartridge.h"
#include "core/nes_emu.h"
#include "core/sound_buffers.h"
#include "io/snapshot.h"
#include "tests/support/mapper_board.h"
#include "tests/support/runner.h"
#include "tests/support/sound_cart.h"
#include "tests/support/tone_check.h"

namespace {

// Sound memory layout of a voice.
constexpr int voice_base(int voice) {
    return 0x40 + 8 * voice;
}

// A voice of the sound unit heard through a buffer that takes one sample per
// CPU clock, without bass cut, so that each waveform step shows as a flat
// stretch of samples at 54.6 per unit of level.
class Namco_Voice_Probe {
public:
    // Clocks per waveform sample: 15 x n x 65536 / f, so 64 for f = 15360, n = 1.
    static constexpr int sample_clocks = 64;
    static constexpr uint32_t frequency = 15360;

    Namco_Voice_Probe() {
        EXPECT_EQ(buffer.set_output_rate(48000, 1000), nullptr);
        buffer.set_clock_rate(48000);
        buffer.set_bass_cutoff(0);
        sound.route_voice(7, &buffer);
    }

    void poke(int address, int data) {
        sound.write_addr(address);
        sound.write_data(now, data);
    }
    // Waveform samples from sample number first on, two per byte.
    void put_samples(int first, const std::vector<int>& samples) {
        for (size_t i = 0; i < samples.size(); i++) {
            int s = first + int(i);
            sound.write_addr(s >> 1);
            int byte = sound.read_data();
            sound.write_addr(s >> 1);
            int shift = (s & 1) * 4;
            sound.write_data(now, (byte & ~(15 << shift)) | (samples[i] << shift));
        }
    }
    // Voice 7 alone, volume 1, frequency f, length code, waveform start.
    void play(int length_code, int start, uint32_t f = frequency, int voice_count_bits = 0) {
        int b = voice_base(7);
        poke(b + 0, int(f & 0xFF));
        poke(b + 2, int((f >> 8) & 0xFF));
        poke(b + 6, start);
        poke(b + 7, (voice_count_bits << 4) | 1);
        poke(b + 4, 0xE0 | (length_code << 2) | int(f >> 16));
    }
    void run_to(cpu_time_t t) {
        sound.run_until(t);
        now = t;
    }
    // Levels of the waveform samples played from clock start on.
    std::vector<int> levels(cpu_time_t start, int count, int clocks = sample_clocks) {
        sound.finish_frame(now);
        buffer.finish_frame(now);
        std::vector<int16_t> out(size_t(buffer.samples_ready()));
        buffer.read_samples(out.data(), long(out.size()));
        now = 0;
        std::vector<int> result;
        for (int k = 0; k < count; k++) {
            size_t at = size_t(start + k * clocks + clocks / 2);
            result.push_back(at < out.size() ? int(std::lround(out[at] / unit())) : -1);
        }
        return result;
    }
    static double unit() { return 0.0008333333333333334 * 65536; }

    Bandlimited_Buffer buffer;
    Namco106_Sound sound;
    cpu_time_t now = 0;
};

std::vector<int> ramp(int first, int count) {
    std::vector<int> v;
    for (int i = 0; i < count; i++) v.push_back((first + i) & 15);
    return v;
}

std::vector<int> repeat(const std::vector<int>& cycle, int count) {
    std::vector<int> v;
    for (int i = 0; i < count; i++) v.push_back(cycle[size_t(i) % cycle.size()]);
    return v;
}

} // namespace

TEST(Namco106Sound, PlaysTheWaveformItsRegistersDescribe) {
    struct Case {
        const char* name;
        int length_code;
        int start;
        std::vector<int> samples; // written from sample `start` on
        std::vector<int> heard;   // one cycle of levels
    } cases[] = {
        {"32 samples", 0, 0, ramp(0, 32), ramp(0, 32)},
        {"length code 4: 16 samples", 4, 0, ramp(3, 32), ramp(3, 16)},
        {"length code 7: 4 samples", 7, 40, ramp(9, 8), ramp(9, 4)},
        {"odd start takes the high nibble first", 6, 17, ramp(5, 8), ramp(5, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Namco_Voice_Probe probe;
        probe.put_samples(c.start, c.samples);
        probe.play(c.length_code, c.start);
        probe.run_to(64 * 48);
        EXPECT_EQ(probe.levels(0, 48), repeat(c.heard, 48));
    }
}

// A waveform that starts near the end of the memory continues at its start.
// Samples 252-255 are the nibbles of voice 7's last two register bytes.
TEST(Namco106Sound, SampleAddressesWrapWithinTheMemory) {
    Namco_Voice_Probe probe;
    probe.put_samples(0, {9, 10, 11, 12});
    probe.play(6, 252);     // 8 samples: 252-255, then 0-3; byte $7E = $FC: samples 12, 15
    probe.poke(0x7F, 0x81); // volume 1, one voice: samples 1, 8
    probe.run_to(64 * 16);
    EXPECT_EQ(probe.levels(0, 16), repeat({12, 15, 1, 8, 9, 10, 11, 12}, 16));
}

// A music driver that switches a playing voice to a shorter waveform leaves
// its position past the new end; the voice must restart the waveform, not
// read on through (and past) the memory.
TEST(Namco106Sound, ShorteningAPlayingWaveformRestartsIt) {
    Namco_Voice_Probe probe;
    probe.put_samples(0, ramp(0, 32));
    probe.play(0, 0);
    probe.run_to(64 * 20 + 10); // playing sample 20 of 32
    EXPECT_EQ(probe.sound.wave_position(7), 21);
    probe.poke(voice_base(7) + 4, 0xE0 | (6 << 2)); // 8 samples
    probe.run_to(64 * 60);
    EXPECT_EQ(probe.levels(64 * 21, 24), repeat(ramp(0, 8), 24));
    for (int t = 0; t < 1000; t++) {
        probe.run_to(probe.now + 37);
        ASSERT_LT(probe.sound.wave_position(7), 8) << "after " << probe.now << " clocks";
    }
}

TEST(Namco106Sound, ActiveVoicesShareTheClock) {
    // With two voices active each one steps half as often.
    Namco_Voice_Probe probe;
    probe.put_samples(0, ramp(0, 32));
    probe.play(0, 0, Namco_Voice_Probe::frequency, 1);
    probe.run_to(128 * 20);
    EXPECT_EQ(probe.levels(0, 20, 128), ramp(0, 20));
}

TEST(Namco106Sound, WhichVoicesSound) {
    struct Case {
        const char* name;
        int count_reg;      // ram[$7F] high bits
        int voice4_control; // byte +4 of every voice
        uint32_t frequency;
        std::array<bool, 8> heard;
    } cases[] = {
        {"eight active", 0x70, 0xE0, 0x4000, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"one active: voice 7", 0x00, 0xE0, 0x4000, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"three active: voices 5-7", 0x20, 0xE0, 0x4000, {0, 0, 0, 0, 0, 1, 1, 1}},
        {"byte +4 below $20 is silent", 0x70, 0x1C, 0x4000, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"frequency below 64 x n is silent", 0x70, 0xE0, 64 * 8 - 1, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"frequency 64 x n sounds", 0x70, 0xE0, 64 * 8, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Namco106_Sound sound;
        Bandlimited_Buffer buffers[8];
        for (int v = 0; v < 8; v++) {
            ASSERT_EQ(buffers[v].set_output_rate(44100, 100), nullptr);
            buffers[v].set_clock_rate(1789773);
            sound.route_voice(v, &buffers[v]);
        }
        // A square wave of 16 samples at 0 and 16 at 15.
        // Samples alternating between 0 and 15.
        sound.write_addr(0x80);
        for (int i = 0; i < 16; i++) sound.write_data(0, 0xF0);
        for (int v = 0; v < 8; v++) {
            int b = voice_base(v);
            int bytes[8] = {int(c.frequency & 0xFF),
                            0,
                            int((c.frequency >> 8) & 0xFF),
                            0,
                            c.voice4_control | int(c.frequency >> 16),
                            0,
                            0,
                            15};
            for (int i = 0; i < 8; i++) {
                sound.write_addr(b + i);
                sound.write_data(0, bytes[i]);
            }
        }
        sound.write_addr(0x7F);
        sound.write_data(0, c.count_reg | 15);
        sound.run_until(100000);
        for (int v = 0; v < 8; v++) {
            const int32_t* cells = buffers[v].cells();
            bool any =
                std::any_of(cells, cells + buffers[v].capacity(), [](int32_t x) { return x; });
            EXPECT_EQ(any, c.heard[size_t(v)]) << "voice " << v;
        }
    }
}

TEST(Namco106Sound, AddressRegisterAutoIncrementWraps) {
    Namco106_Sound sound;
    sound.write_addr(0xFE);
    for (int i = 0; i < 16; i++) sound.write_data(0, 0x10 + i);
    EXPECT_EQ(sound.addr(), 0x80 | 0x0E);
    sound.write_addr(0x7E); // no increment
    EXPECT_EQ(sound.read_data(), 0x10);
    EXPECT_EQ(sound.read_data(), 0x10);
    sound.write_addr(0xFF);
    std::vector<int> read;
    for (int i = 0; i < 4; i++) read.push_back(sound.read_data());
    EXPECT_EQ(read, (std::vector<int>{0x11, 0x12, 0x13, 0x14}));
    EXPECT_EQ(sound.memory()[0x0D], 0x1F);
}

// Board

namespace {

constexpr int namco106 = 19;
constexpr int32_t prg_size = 128 * 1024; // 16 banks of 8 KB
constexpr int32_t chr_size = 128 * 1024; // 128 banks of 1 KB

emu_error_t load(Mapper_Board& board) {
    return board.load(namco106, prg_size, chr_size);
}

std::vector<int> read_sound_memory(Mapper_Board& board, int first, int count) {
    board.write(0xF800, 0x80 | first);
    std::vector<int> bytes;
    for (int i = 0; i < count; i++) bytes.push_back(board.read(0x4800));
    return bytes;
}

} // namespace

TEST(Namco106Board, Banking) {
    struct Case {
        const char* name;
        std::vector<bus_write_t> writes;
        std::array<int, 4> prg;
        std::array<int, 8> chr;
        nt_layout_t nt;
    } cases[] = {
        {"power-on", {}, {0, 1, 14, 15}, {0, 0, 0, 0, 0, 0, 0, 0}, nt_single_0},
        {"PRG registers",
         {{0xE000, 5}, {0xE800, 9}, {0xF000, 3}},
         {5, 9, 3, 15},
         {0, 0, 0, 0, 0, 0, 0, 0},
         nt_single_0},
        {"PRG banks wrap, bits 7-6 dropped",
         {{0xE800, 0x13}, {0xF7FF, 0xC2}},
         {0, 3, 2, 15},
         {0, 0, 0, 0, 0, 0, 0, 0},
         nt_single_0},
        {"CHR registers anywhere in their 2 KB",
         {{0x8000, 3},
          {0x8FFF, 22},
          {0x9000, 41},
          {0x9800, 60},
          {0xA000, 79},
          {0xA800, 98},
          {0xB000, 117},
          {0xBFFF, 200}},
         {0, 1, 14, 15},
         {3, 22, 41, 60, 79, 98, 117, 72},
         nt_single_0},
        {"nametable registers",
         {{0xC000, 1}, {0xC800, 0}, {0xD000, 3}, {0xD800, 2}},
         {0, 1, 14, 15},
         {0, 0, 0, 0, 0, 0, 0, 0},
         {1, 0, 1, 0}},
        {"$E000 bit 6 sets vertical mirroring",
         {{0xE000, 0x44}},
         {4, 1, 14, 15},
         {0, 0, 0, 0, 0, 0, 0, 0},
         nt_vertical},
        {"$E000 without bit 6 keeps the pages",
         {{0xC000, 1}, {0xC800, 1}, {0xD000, 1}, {0xD800, 1}, {0xE000, 0x04}},
         {4, 1, 14, 15},
         {0, 0, 0, 0, 0, 0, 0, 0},
         nt_single_1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapper_Board board;
        ASSERT_EQ(load(board), nullptr);
        board.apply(c.writes);
        EXPECT_EQ(board.prg_banks_8k(), c.prg);
        EXPECT_EQ(board.chr_banks_1k(), c.chr);
        EXPECT_EQ(board.nametable_pages(), c.nt);

        Mapper_Board other;
        ASSERT_EQ(load(other), nullptr);
        other.load_regs(board.save_regs());
        EXPECT_EQ(other.prg_banks_8k(), c.prg);
        EXPECT_EQ(other.chr_banks_1k(), c.chr);
        EXPECT_EQ(other.nametable_pages(), c.nt);
    }
}

TEST(Namco106Board, SaveRamAndSoundPort) {
    Mapper_Board board;
    ASSERT_EQ(load(board), nullptr);
    board.write(0x6123, 0x5A);
    EXPECT_EQ(board.read(0x6123), 0x5A);
    // Sixteen writes from $7E store at $7E, $7F, $00, $01, ...
    board.write(0xF800, 0xFE);
    for (int i = 0; i < 16; i++) board.write(0x4800, 0x30 + i);
    EXPECT_EQ(read_sound_memory(board, 0x7E, 4), (std::vector<int>{0x30, 0x31, 0x32, 0x33}));
    board.write(0xF800, 0x05);
    EXPECT_EQ(board.read(0x4FFF), 0x37); // the whole page reaches the port
    EXPECT_EQ(board.read(0x4800), 0x37);
}

TEST(Namco106Board, Counter) {
    Mapper_Board board;
    ASSERT_EQ(load(board), nullptr);
    Nes_Mapper& m = *board.machine.mapper();
    EXPECT_EQ(m.irq_due_time(0), no_irq);

    // $FF00 at the frame's start: due when the count passes $FFFF.
    board.write(0x5000, 0x00);
    board.write(0x5800, 0xFF);
    EXPECT_EQ(m.irq_due_time(0), 256);
    m.advance_to(300);
    EXPECT_EQ(m.irq_due_time(300), 300);
    // A read clears the flag, but the count is still past its end.
    EXPECT_EQ(board.read(0x5000), 0xFF);
    EXPECT_EQ(board.read(0x5800), 0xFF);
    EXPECT_LE(m.irq_due_time(400), 400);
    // A write stops it.
    board.write(0x5800, 0x00, 400);
    EXPECT_EQ(m.irq_due_time(400), no_irq);

    // Without bit 15 the count runs up to $7FFF and stays there.
    board.write(0x5000, 0xF0, 400);
    board.write(0x5800, 0x7F, 400);
    m.advance_to(20000);
    EXPECT_EQ(m.irq_due_time(20000), no_irq);
    EXPECT_EQ(board.read(0x5000), 0xFF);
    EXPECT_EQ(board.read(0x5800), 0x7F);
}

// The counter counts from where it was written, and a read sees the count
// at the read's own clock, however long ago the board last caught up.
TEST(Namco106Board, CounterWrittenAndReadInTheMiddleOfAFrame) {
    Mapper_Board board;
    ASSERT_EQ(load(board), nullptr);
    Nes_Mapper& m = *board.machine.mapper();
    board.write(0x5000, 0x00, 1000);
    board.write(0x5800, 0xFF, 1000);
    EXPECT_EQ(m.irq_due_time(1000), 1256);
    board.apply({{0x5000, 0x00}, {0x5800, 0x80}}, 2000); // $8000
    EXPECT_EQ(board.read(0x5000, 2300), (0x8000 + 300) & 0xFF);
    EXPECT_EQ(board.read(0x5800, 2300), (0x8000 + 300) >> 8);
    EXPECT_EQ(m.irq_due_time(2300), 2000 + 0x8000);
}

TEST(Namco106Board, CounterAcrossTheFrameEnd) {
    Mapper_Board board;
    ASSERT_EQ(load(board), nullptr);
    Nes_Mapper& m = *board.machine.mapper();
    board.write(0x5000, 0x00);
    board.write(0x5800, 0x80); // $8000 clocks to go
    m.finish_frame(29781);
    EXPECT_EQ(m.irq_due_time(0), 0x8000 - 29781);
    mapper_regs_t saved = board.save_regs();
    EXPECT_EQ(get_le16(saved.data + 16), 0x8000 + 29781);
}

TEST(Namco106Board, RecordHoldsTheSoundMemory) {
    Mapper_Board board;
    ASSERT_EQ(load(board), nullptr);
    board.apply({{0xE000, 7}, {0x8800, 33}});
    board.write(0xF800, 0x80);
    for (int i = 0; i < 128; i++) board.write(0x4800, i ^ 0xA5);
    board.write(0xF800, 0x90);
    board.write(0x4800, 0x42); // at $10; the register moves on to $11
    // Both counter bytes at one clock, so that it has not counted on when
    // the record is taken.
    const cpu_time_t at = board.next_write_time;
    board.apply({{0x5000, 0x34}, {0x5800, 0x92}}, at);

    mapper_regs_t saved = board.save_regs();
    ASSERT_EQ(saved.count, 149u);
    EXPECT_EQ(saved.data[12], 7);
    EXPECT_EQ(saved.data[15], 0x90);
    EXPECT_EQ(get_le16(saved.data + 16), 0x9234);
    EXPECT_EQ(saved.data[20 + 0x10], 0x42);
    EXPECT_EQ(saved.data[20 + 0x7F], 0x7F ^ 0xA5);
    EXPECT_EQ(saved.data[148], 0x91);

    // A fresh board restored from the record reads the same memory, and the
    // address register goes on where it was.
    Mapper_Board other;
    ASSERT_EQ(load(other), nullptr);
    other.load_regs(saved);
    EXPECT_EQ(other.read(0x4800), 0x11 ^ 0xA5);
    EXPECT_EQ(read_sound_memory(other, 0x0E, 4),
              (std::vector<int>{0x0E ^ 0xA5, 0x0F ^ 0xA5, 0x42, 0x11 ^ 0xA5}));
    EXPECT_EQ(other.prg_banks_8k()[0], 7);
    EXPECT_EQ(other.chr_banks_1k()[1], 33);
    // Restore, save again: the same bytes.
    other.load_regs(saved);
    mapper_regs_t again = other.save_regs();
    EXPECT_EQ(std::memcmp(again.data, saved.data, saved.count), 0);
}

// Records of older files stop after the registers: the sound memory stays as
// it is, and the address register takes the last $F800 write.
TEST(Namco106Board, ShortRecordLeavesTheSoundMemory) {
    Mapper_Board board;
    ASSERT_EQ(load(board), nullptr);
    board.write(0xF800, 0x80);
    for (int i = 0; i < 128; i++) board.write(0x4800, i);
    mapper_regs_t record = board.save_regs();
    record.count = 20;
    record.data[15] = 0x83;
    record.data[12] = 6;
    board.write(0xF800, 0x83);
    board.write(0x4800, 0xEE);

    board.load_regs(record);
    EXPECT_EQ(board.prg_banks_8k()[0], 6);
    EXPECT_EQ(board.read(0x4800), 0xEE); // from $03, as the record's $F800 says
    EXPECT_EQ(read_sound_memory(board, 0x02, 3), (std::vector<int>{2, 0xEE, 4}));
}

// Cartridges

namespace {

double namco_hz(uint32_t f, int voices, int length) {
    return f * 1789773.0 / (15.0 * voices * 65536 * length);
}

} // namespace

TEST(Namco106Cart, BoardReportsSuccess) {
    expect_cart_passes("namco106_board.nes", 200, "NAMCO 106 BOARD OK");
}

TEST(Namco106Cart, NotesSoundAtTheirPitch) {
    Wav_Sound wav;
    ASSERT_NO_FATAL_FAILURE(record_cart_sound(cart_path("namco106_sound.nes"), 290, {}, &wav));
    ASSERT_EQ(wav.rate, 44100);
    ASSERT_EQ(wav.channels, 1);
    // Windows start a few frames into each stretch (the song starts about two
    // frames late, after the program's start-up).
    expect_notes(
        wav,
        {
            {"voice 7, sine of 32", frame_sample(15), namco_hz(30934, 4, 32)},
            {"voice 6, triangle of 16", frame_sample(45), namco_hz(11600, 4, 16)},
            {"voice 5, ramp of 8", frame_sample(75), namco_hz(9000, 4, 8)},
            {"voice 4, 32 samples", frame_sample(105), namco_hz(20000, 4, 32)},
            {"voice 4 shortened to 8 while playing", frame_sample(135), namco_hz(20000, 4, 8)},
        },
        16384, true);
    expect_notes(wav,
                 {
                     {"chord of four: C4", frame_sample(165), namco_hz(18393, 4, 32)},
                     {"chord of four: E4", frame_sample(165), namco_hz(23174, 4, 32)},
                     {"chord of four: G4", frame_sample(165), namco_hz(27559, 4, 32)},
                     {"chord of four: C5", frame_sample(165), namco_hz(36787, 4, 32)},
                     {"chord of eight: C4", frame_sample(225), namco_hz(36787, 8, 32)},
                     {"chord of eight: D4", frame_sample(225), namco_hz(41292, 8, 32)},
                     {"chord of eight: E4", frame_sample(225), namco_hz(23174, 8, 16)},
                     {"chord of eight: F4", frame_sample(225), namco_hz(49105, 8, 32)},
                     {"chord of eight: G4", frame_sample(225), namco_hz(55118, 8, 32)},
                     {"chord of eight: A4", frame_sample(225), namco_hz(61868, 8, 32)},
                     {"chord of eight: B4", frame_sample(225), namco_hz(34722, 8, 16)},
                     {"chord of eight: C5", frame_sample(225), namco_hz(73574, 8, 32)},
                 },
                 32768, false);
}

// Snapshots taken while the song plays, restored through the facade.

namespace {

// Amplitude of the tone at hz after the first frames (fade-in) of a stretch.
double tone_amplitude(const std::vector<int16_t>& sound, double hz) {
    return partial_after_fade_in(sound, hz).amplitude;
}

} // namespace

TEST(Namco106Cart, SnapshotKeepsTheWaveforms) {
    const double a4 = namco_hz(30934, 4, 32), e4 = namco_hz(11600, 4, 16);
    Song_Player live(cart_path("namco106_sound.nes"));
    live.run(25); // the 440 Hz stretch
    Nes_Free_Snapshot at_25;
    live.emu.save_state(&at_25);
    double live_a4 = tone_amplitude(live.record(12), a4);
    ASSERT_GT(live_a4, 1000);

    // A fresh session, whose program never loaded the waveforms, plays on.
    Song_Player fresh(cart_path("namco106_sound.nes"));
    fresh.emu.load_state(at_25);
    EXPECT_GT(tone_amplitude(fresh.record(12), a4), 0.5 * live_a4);

    // A record from an older file carries no sound memory: a fresh session
    // stays silent.
    Nes_Free_Snapshot old_format = at_25;
    old_format.mapper->count = 20;
    Song_Player fresh_old(cart_path("namco106_sound.nes"));
    fresh_old.emu.load_state(old_format);
    std::vector<int16_t> silent = fresh_old.record(12);
    EXPECT_LT(Tone_Window(silent, 44100, 0, silent.size()).rms(), 50.0);

    // ...and in a running session the memory stays as it is: after the song
    // moved on to the 330 Hz voice, that voice goes on.
    live.run(30);
    live.emu.load_state(old_format);
    std::vector<int16_t> kept = live.record(12);
    EXPECT_GT(tone_amplitude(kept, e4), 500);
    EXPECT_LT(tone_amplitude(kept, a4), 0.1 * live_a4);
    live.emu.load_state(at_25);
    EXPECT_GT(tone_amplitude(live.record(12), a4), 0.5 * live_a4);
}

// The sound chip's clock must advance with the console's: the buffer's frame
// is the frame's length, and a chip that closed its frames at the last
// instruction's end instead would run fast by that overshoot, a fraction of a
// cent. Over a second of the held eight-voice chord, the pitch is exactly the
// one the voice's step in output samples gives (the clock factor is 1615 at
// 44100 Hz; the step is truncated to a 16.16 position).
TEST(Namco106Cart, SoundKeepsTheConsoleClock) {
    Song_Player session(cart_path("namco106_sound.nes"));
    std::vector<int16_t> sound = session.record(300);
    Tone_Window w(sound, 44100, frame_sample(235), 44100);
    for (uint32_t f : {61868u, 73574u}) {
        SCOPED_TRACE(f);
        uint32_t step = 1615u * 983040u / f * 8;
        double hz = 44100.0 * 65536 / (double(step) * 32);
        EXPECT_NEAR(cents_between(w.strongest_near(hz, 20), hz), 0.0, 0.02);
    }
}
