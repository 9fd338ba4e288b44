// Sound synthesis costs per emulated frame: a busy music driver on all five
// voices, the mono and stereo reads of one frame's samples, and single steps.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/bandlimited_synth.h"
#include "core/effects_buffer.h"
#include "core/sound_buffers.h"
#include "core/sound_unit.h"

namespace {

constexpr cpu_time_t frame_length = 29781;

uint8_t sample_rom[0x8000];

// Keeps the low 15 bits, so CPU addresses from 0x8000 up index the 32 KB array: 0xC000 reads
// sample_rom[0x4000].
int read_sample(void*, int address) {
    return sample_rom[address & 0x7FFF];
}

// What a music driver does once a frame, plus a few mid-frame changes: new
// notes on the squares and triangle, noise hits, a looping drum sample.
void play_frame(Nes_Sound_Unit& apu, int frame) {
    static const uint16_t notes[8] = {0x1AB, 0x17C, 0x152, 0x13F, 0x11C, 0x0FD, 0x0E2, 0x0D5};
    int n = notes[frame & 7];
    // Shifts the first group of writes by 0 to 3 clocks from frame to frame. Times must keep
    // rising within a frame, up to finish_frame.
    cpu_time_t t = 100 + (frame & 3);
    apu.reg_write(t, 0x4000, 0xB0 | (15 - (frame & 7)));
    apu.reg_write(t + 8, 0x4002, n & 0xFF);
    if ((frame & 7) == 0) apu.reg_write(t + 16, 0x4003, 0x08 | (n >> 8));
    apu.reg_write(t + 24, 0x4004, 0x70 | (frame & 15));
    // Half the period puts the second square an octave higher: 0x1AB becomes 0xD5. The high bits
    // are then n >> 9.
    apu.reg_write(t + 32, 0x4006, (n >> 1) & 0xFF);
    apu.reg_write(t + 40, 0x4007, 0x08 | (n >> 9));
    apu.reg_write(t + 48, 0x4008, 0xC0);
    // The triangle takes twice the period, 0x1AB giving 0x356: low byte 0x56, high bits 3.
    apu.reg_write(t + 56, 0x400A, (n * 2) & 0xFF);
    apu.reg_write(t + 64, 0x400B, 0x08 | ((n * 2) >> 8));
    if ((frame & 1) == 0) {
        apu.reg_write(t + 72, 0x400C, 0x3F);
        // The low four bits pick the noise period, and bit 7 switches to the short noise pattern
        // for frames 128 to 255 of every 256.
        apu.reg_write(t + 80, 0x400E, frame & 0x8F);
        apu.reg_write(t + 88, 0x400F, 0x08);
    }
    // Vibrato in the middle of the frame.
    apu.reg_write(15000, 0x4002, (n + 2) & 0xFF);
    apu.reg_write(15008, 0x4006, ((n >> 1) + 1) & 0xFF);
    apu.status_read(20000);
    apu.finish_frame(frame_length);
}

// Everything is written at time 0, so this has to run before the first play_frame.
void start_voices(Nes_Sound_Unit& apu) {
    for (int i = 0; i < 0x8000; i++) sample_rom[i] = uint8_t(i * 37 + (i >> 3));
    apu.set_reader(&read_sample, nullptr);
    apu.reg_write(0, 0x4017, 0x40);
    // Voices are enabled first because the NES ignores length counter loads for a disabled voice.
    apu.reg_write(0, 0x4015, 0x1F);
    apu.reg_write(0, 0x4001, 0x08);
    apu.reg_write(0, 0x4005, 0x08);
    apu.reg_write(0, 0x4010, 0x4F); // looping, fastest rate
    apu.reg_write(0, 0x4012, 0x00);
    // A sample length of 16 * 16 + 1 = 257 bytes.
    apu.reg_write(0, 0x4013, 0x10);
    apu.reg_write(0, 0x4015, 0x1F);
}

void BM_SoundFrameMono(benchmark::State& state) {
    Nes_Sound_Unit apu;
    Nes_Buffer buf;
    buf.set_apu(&apu);
    buf.set_output_rate(44100, 20);
    buf.set_clock_rate(1789773);
    buf.set_bass_cutoff(80);
    apu.reset(0);
    buf.clear();
    start_voices(apu);
    std::vector<int16_t> out(735);
    int frame = 0;
    for (auto _ : state) {
        play_frame(apu, frame++);
        // Comes after play_frame has run the voices to the same clock, so the frame's steps are in
        // the buffer before its samples become readable.
        buf.finish_frame(frame_length, false);
        benchmark::DoNotOptimize(buf.fetch_samples(out.data(), 735));
    }
}
BENCHMARK(BM_SoundFrameMono);

void BM_SoundFrameStereo(benchmark::State& state) {
    Nes_Sound_Unit apu;
    Nes_Effects_Buffer buf;
    buf.set_apu(&apu);
    buf.set_output_rate(44100, 20);
    buf.set_clock_rate(1789773);
    buf.set_bass_cutoff(80);
    buf.set_config(
        {-0.6 * 31 / 255, 0.6 * 31 / 255, 61, 0.3 * 31 / 255, 88, 18, 0.5 * 31 / 255, true});
    apu.reset(0);
    buf.clear();
    start_voices(apu);
    // Room for left and right values, hence twice the mono count.
    std::vector<int16_t> out(2 * 735);
    int frame = 0;
    for (auto _ : state) {
        play_frame(apu, frame++);
        buf.finish_frame(frame_length, false);
        benchmark::DoNotOptimize(buf.fetch_samples(out.data(), 2 * 735));
    }
}
BENCHMARK(BM_SoundFrameStereo);

// The recorder's re-emulation: voices run without output.
void BM_SoundFrameMuted(benchmark::State& state) {
    // No buffer is attached, so the gap to the mono run is the price of making and reading
    // samples.
    Nes_Sound_Unit apu;
    start_voices(apu);
    int frame = 0;
    for (auto _ : state) play_frame(apu, frame++);
}
BENCHMARK(BM_SoundFrameMuted);

// Reading alone: one frame's cells, already filled.
void BM_FetchSamples735(benchmark::State& state) {
    Nes_Buffer buf;
    buf.set_output_rate(44100, 20);
    buf.set_clock_rate(1789773);
    buf.set_bass_cutoff(80);
    Bandlimited_Synth<12> synth;
    synth.set_volume(0.01);
    std::vector<int16_t> out(735);
    for (auto _ : state) {
        state.PauseTiming();
        // Reading consumes the cells, so each pass refills them, untimed, with 100 steps.
        for (cpu_time_t t = 0; t < frame_length; t += 300)
            synth.add_step(t, (t & 512) ? 5 : -5, buf.channel(0).center);
        buf.finish_frame(frame_length, false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(buf.fetch_samples(out.data(), 735));
    }
}
BENCHMARK(BM_FetchSamples735);

template <int width> void BM_AddStep(benchmark::State& state) {
    Bandlimited_Buffer buf;
    buf.set_output_rate(44100, 20);
    buf.set_clock_rate(1789773);
    Bandlimited_Synth<width> synth;
    synth.set_volume(0.01);
    cpu_time_t t = 0;
    int delta = 3;
    for (auto _ : state) {
        synth.add_step(t, delta, &buf);
        // 97 and 29781 share no factor, so t visits every clock of the frame and the steps fall on
        // varied sub-sample positions. No frame is finished, so they stay within the first 734
        // sample positions of 927.
        t = (t + 97) % frame_length;
        // The frame length is odd, so each clock gets the opposite sign on the next round and the
        // cells cannot grow without bound.
        delta = -delta;
    }
    benchmark::DoNotOptimize(buf.cells());
}
BENCHMARK_TEMPLATE(BM_AddStep, 12);
BENCHMARK_TEMPLATE(BM_AddStep, 8);

} // namespace
