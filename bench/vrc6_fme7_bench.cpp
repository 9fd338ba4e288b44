// Expansion sound at full load: the chords of our VRC6 and FME-7 sound
// cartridges (all three voices of each chip sounding), whole frames through
// the facade with picture and sound output, mono and stereo. The song ends
// after its chords, so the runs go back to a snapshot taken at their start
// every 100 frames, outside the timing. The console runs 60.1 frames per
// second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/effects_buffer.h"
#include "core/nes_cartridge.h"
#include "core/nes_emu.h"
#include "core/sound_buffers.h"
#include "io/file_io.h"
#include "io/snapshot.h"

namespace {

constexpr double frames_per_second = 1789773.0 / 29780.5;
constexpr int chords_start = 385; // frames from power-on to the first chord
constexpr int chord_frames = 100;

class Chords {
public:
    Chords(const char* name, bool stereo) {
        Std_File_Reader_u in;
        std::string path = std::string(VANTAREX_CARTS_DIR) + "/" + name;
        if ((error = in.open(path))) return;
        if ((error = cart.read_image(in))) return;
        error =
            stereo ? emu.set_output_rate(44100, &stereo_buf) : emu.set_output_rate(44100, &mono);
        if (error) return;
        pixels.resize(size_t(emu.picture_rows() + 1) * Nes_Emu::picture_row_bytes);
        emu.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                                  Nes_Emu::picture_row_bytes);
        if ((error = emu.load_cartridge(&cart))) return;
        for (int i = 0; i < chords_start; i++) frame();
        emu.save_state(&start);
    }
    void frame() {
        emu.advance_frame({});
        emu.fetch_samples(samples, sizeof samples / sizeof samples[0]);
    }

    emu_error_t error = nullptr;
    Nes_Cartridge cart;
    Nes_Buffer mono;
    Nes_Effects_Buffer stereo_buf;
    Nes_Emu emu;
    Nes_Free_Snapshot start;
    std::vector<uint8_t> pixels;
    int16_t samples[4096];
};

void run_chords(benchmark::State& state, const char* name, bool stereo) {
    auto chords = std::make_unique<Chords>(name, stereo);
    if (chords->error) {
        state.SkipWithError(chords->error);
        return;
    }
    int left = chord_frames;
    for (auto _ : state) {
        if (--left == 0) {
            state.PauseTiming();
            chords->emu.load_state(chords->start);
            left = chord_frames;
            state.ResumeTiming();
        }
        chords->frame();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x real time"] = benchmark::Counter(
        double(state.iterations()) / frames_per_second, benchmark::Counter::kIsRate);
}

void BM_Vrc6ChordsFrame(benchmark::State& state) {
    run_chords(state, "vrc6_sound.nes", state.range(0) != 0);
}
BENCHMARK(BM_Vrc6ChordsFrame)->Arg(0)->Arg(1)->ArgName("stereo");

void BM_Fme7ChordsFrame(benchmark::State& state) {
    run_chords(state, "fme7_sound.nes", state.range(0) != 0);
}
BENCHMARK(BM_Fme7ChordsFrame)->Arg(0)->Arg(1)->ArgName("stereo");

} // namespace
