// Expansion sound at full load: our sound cartridges once every voice plays
// (the VRC7's six FM voices, the Namco 106's eight wavetable voices), whole
// frames through the facade with sound output; and the FM core alone. The
// console runs 60.1 frames per second; the FM core needs 49716 samples per
// second.
#include <benchmark/benchmark.h>

#include <string>

#include "core/mappers/vrc7_fm_synth.h"
#include "core/nes_cartridge.h"
#include "core/nes_emu.h"
#include "core/sound_buffers.h"
#include "io/file_io.h"

namespace {

constexpr double frames_per_second = 1789773.0 / 29780.5;

class Song {
public:
    // Loads the cartridge and runs it up to the frame where all voices play.
    Song(const char* name, int lead_in_frames) {
        Std_File_Reader_u in;
        std::string path = std::string(VANTAREX_CARTS_DIR) + "/" + name;
        if ((error = in.open(path))) return;
        if ((error = cart.read_image(in))) return;
        if ((error = emu.set_output_rate(44100, &buffer))) return;
        if ((error = emu.load_cartridge(&cart))) return;
        for (int i = 0; i < lead_in_frames; i++) frame();
    }
    void frame() {
        emu.advance_frame({});
        emu.fetch_samples(samples, sizeof samples / sizeof samples[0]);
    }

    emu_error_t error = nullptr;
    Nes_Cartridge cart;
    Nes_Buffer buffer;
    Nes_Emu emu;
    int16_t samples[4096];
};

void run_song(benchmark::State& state, const char* name, int lead_in_frames) {
    Song song(name, lead_in_frames);
    if (song.error) {
        state.SkipWithError(song.error);
        return;
    }
    for (auto _ : state) song.frame();
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x real time"] = benchmark::Counter(
        double(state.iterations()) / frames_per_second, benchmark::Counter::kIsRate);
}

// All six FM voices keyed from frame 170 of the song on.
void BM_Vrc7SixVoicesFrame(benchmark::State& state) {
    run_song(state, "vrc7_sound.nes", 200);
}
BENCHMARK(BM_Vrc7SixVoicesFrame);

// All eight wavetable voices from frame 220 on.
void BM_Namco106EightVoicesFrame(benchmark::State& state) {
    run_song(state, "namco106_sound.nes", 240);
}
BENCHMARK(BM_Namco106EightVoicesFrame);

// Internal samples of the FM core with all six voices sounding and read, in
// the blocks the sound unit asks for between register writes.
void BM_Vrc7FmCoreSample(benchmark::State& state) {
    Vrc7_Fm_Synth* core = Vrc7_Fm_Synth::create(3579545);
    if (!core) {
        state.SkipWithError("Out of memory");
        return;
    }
    for (int v = 0; v < Vrc7_Fm_Synth::voice_count; v++) {
        core->select(0x10 + v);
        core->write(0x20 + 17 * v);
        core->select(0x30 + v);
        core->write((v + 1) << 4 | 2);
        core->select(0x20 + v);
        core->write(0x10 | 4 << 1 | 1);
    }
    constexpr int block = Vrc7_Fm_Synth::max_block;
    int out[block * Vrc7_Fm_Synth::voice_count] = {};
    for (auto _ : state) {
        core->clock_voices(block, 0x3F, out);
        benchmark::DoNotOptimize(out);
    }
    double samples = double(state.iterations()) * block;
    state.counters["ns/sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::OneK::kIs1000);
    state.counters["x real time"] =
        benchmark::Counter(samples / (1789773.0 / 36), benchmark::Counter::kIsRate);
    Vrc7_Fm_Synth::destroy(core);
}
BENCHMARK(BM_Vrc7FmCoreSample);

} // namespace
