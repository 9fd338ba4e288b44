// What the recorder costs on top of emulation: a recorded live frame against
// a plain one, rewind steps (typical, and the first step of a batch, which
// renders 60 frames), seeks, and the memory of an hour of history.
//
// Bars: an hour of history (216000 frames, keyframes every 1800, the ring of
// 127 included) in 5 MB; a typical step_back below 1 ms, the worst below one
// displayed frame (16 ms). The cartridge is a demo game from the public test
// cartridges, driven with changing input; the benchmarks skip without it.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "bench/game_rig.h"

namespace {

// Demo games from the public test cartridges: an MMC3 shooter with CHR ROM,
// and a CHR-RAM game (its keyframes carry 8 KB more).
const char* const games[] = {"BladeBuster.nes", "Duelito.nes"};

// A recorder on game `game` of the list with `frames` frames of history.
std::unique_ptr<Recorder_Rig> game_rig(benchmark::State& state, int32_t frames, int game = 0) {
    return ::game_rig(state, games[game], frames);
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// A live recorded frame (with the front-end's five-minute trim) against the
// same game and input through the plain facade, frame by frame in turn so that
// both see the same machine load.
void BM_RecordFrame(benchmark::State& state) {
    auto rig = game_rig(state, 0);
    if (!rig) return;
    Nes_Emu emu;
    Nes_Buffer sound;
    emu.set_output_rate(44100, &sound);
    std::vector<uint8_t> pixels(size_t(emu.picture_rows() + 1) * Nes_Emu::picture_row_bytes);
    emu.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                              Nes_Emu::picture_row_bytes);
    if (emu.load_cartridge(&rig->cart)) return state.SkipWithError("load");
    int16_t samples[4096];
    double plain_ms = 0, recorded_ms = 0, worst_ms = 0;
    int32_t frames = 0;
    for (auto _ : state) {
        const joypads_t j = rig_joypads(frames++);
        auto t = std::chrono::steady_clock::now();
        emu.advance_frame(j);
        emu.fetch_samples(samples, 4096);
        plain_ms += ms_since(t);
        t = std::chrono::steady_clock::now();
        rig->record();
        rig->film.trim(rig->film.clamp(rig->film.end() - 18000), rig->film.end());
        const double ms = ms_since(t);
        recorded_ms += ms;
        worst_ms = std::max(worst_ms, ms);
    }
    // The worst frame is where a block of the film is compressed.
    state.counters["worst_recorded_us"] = 1000 * worst_ms;
    state.counters["plain_us"] = 1000 * plain_ms / frames;
    state.counters["recorded_us"] = 1000 * recorded_ms / frames;
    state.counters["overhead_us"] = 1000 * (recorded_ms - plain_ms) / frames;
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond)->Iterations(40000);

// Rewinding 3000 frames: every step timed. The first step of the rewind
// renders up to 60 frames; every 60th step restores a keyframe.
void BM_StepBack(benchmark::State& state) {
    auto rig = game_rig(state, 7230);
    if (!rig) return;
    std::vector<double> times;
    double first = 0;
    for (auto _ : state) {
        // From a live position in mid-batch (the first step's worst case is at
        // a batch's start, rendering 60 frames).
        state.PauseTiming();
        rig->rec.seek(rig->film.end());
        rig->record();
        state.ResumeTiming();
        for (int i = 0; i < 3000; i++) {
            auto t = std::chrono::steady_clock::now();
            rig->rec.step_back();
            const double ms = ms_since(t);
            if (i == 0)
                first = std::max(first, ms);
            else
                times.push_back(ms);
            rig->fetch(nullptr);
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["typical_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[times.size() * 99 / 100];
    state.counters["worst_later_ms"] = times.back();
    state.counters["first_step_ms"] = first;
}
BENCHMARK(BM_StepBack)->Unit(benchmark::kMillisecond)->Iterations(3);

// Seeking back from the end of 10000 recorded frames, then back to the end.
// With the ring (as in play) a seek emulates at most 59 frames; without it
// (right after a film is attached) up to a film period: 1001 frames back is
// 1799 frames after a film keyframe.
void BM_Seek(benchmark::State& state) {
    const int32_t back = int32_t(state.range(0));
    const bool ring = state.range(1) != 0;
    auto rig = game_rig(state, 10000);
    if (!rig) return;
    const int32_t end = rig->film.end();
    for (auto _ : state) {
        rig->rec.seek(end - back);
        state.PauseTiming();
        if (ring)
            rig->rec.seek(end);
        else
            rig->rec.attach_film(&rig->film, end); // empties the ring
        state.ResumeTiming();
    }
    state.SetLabel(ring ? "ring" : "film keyframes only");
}
BENCHMARK(BM_Seek)->Args({1800, 1})->Args({1800, 0})->Args({1001, 0})->Unit(
    benchmark::kMillisecond);

// One hour of play recorded without a limit.
void BM_HourOfHistory(benchmark::State& state) {
    for (auto _ : state) {
        auto rig = game_rig(state, 0, int(state.range(0)));
        if (!rig) return;
        state.SetLabel(games[state.range(0)]);
        auto heap = [] {
            struct mallinfo2 m = mallinfo2();
            return m.uordblks + m.hblkhd; // small chunks and mapped ones
        };
        const size_t heap_before = heap();
        auto t = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < 216000; i++) rig->record();
        const double seconds = ms_since(t) / 1000;
        // Cross-check of the film's own count: everything the hour allocated.
        state.counters["heap_growth_MB"] = double(heap() - heap_before) / 1e6;
        const double film = double(rig->film.memory_used());
        const double ring = double(rig->rec.memory_used());
        state.counters["film_MB"] = film / 1e6;
        state.counters["ring_and_cache_MB"] = ring / 1e6;
        state.counters["total_MB"] = (film + ring) / 1e6;
        state.counters["frames_per_s"] = 216000 / seconds;
    }
}
BENCHMARK(BM_HourOfHistory)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
