// The composite filter runs once per shown frame on the UI thread, in the same
// 16.6 ms as the emulation: one convert_frame must stay under 0.2 ms.
#include "core/composite_filter.h"

#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// The fields of a frame record that the filter reads, over a buffer laid out
// as the front-end's (272-byte rows, one spare row in front).
struct Bench_Picture {
    std::vector<uint8_t> memory = std::vector<uint8_t>(243 * 272);
    uint8_t* picture_start = memory.data() + 272 + 8;
    int32_t row_stride = 272;
    int32_t chroma_phase = 0;
    uint16_t color_codes[256] = {};

    // Tiles of 8 pixels in runs of a few colours, as a game's background
    // looks, rather than noise: the cost is the same, the cache use is closer.
    explicit Bench_Picture(uint32_t seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 256; i++) color_codes[i] = uint16_t(rng() % 64);
        for (int y = 0; y < 240; y++) {
            uint8_t* row = picture_start + y * row_stride;
            for (int x = 0; x < 256; x += 8) {
                uint32_t palette = (rng() % 8) * 4;
                for (int i = 0; i < 8; i++) row[x + i] = uint8_t(palette + rng() % 4);
            }
        }
    }
};

void BM_ConvertFrame(benchmark::State& state) {
    Composite_Filter filter;
    if (filter.prepare()) {
        state.SkipWithError("prepare failed");
        return;
    }
    composite_setup_t setup;
    setup.average_bursts = int32_t(state.range(0));
    filter.configure(setup);
    Bench_Picture picture(1);
    std::vector<uint16_t> out(602 * 240);
    for (auto _ : state) {
        filter.convert_frame(picture, out.data(), 602 * 2);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        picture.chroma_phase = picture.chroma_phase == 2 ? 0 : picture.chroma_phase + 1;
    }
    state.SetItemsProcessed(state.iterations() * 602 * 240);
}
BENCHMARK(BM_ConvertFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Each conversion loop at the default settings (0 plain, 1 SSE2, 2 AVX2), to
// see what a processor without the fastest one would take.
void BM_ConvertFramePath(benchmark::State& state) {
    Composite_Filter filter;
    if (filter.prepare()) {
        state.SkipWithError("prepare failed");
        return;
    }
    if (!filter.use_path(composite_path_t(state.range(0)))) {
        state.SkipWithError("path not available here");
        return;
    }
    Bench_Picture picture(1);
    std::vector<uint16_t> out(602 * 240);
    for (auto _ : state) {
        filter.convert_frame(picture, out.data(), 602 * 2);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 602 * 240);
}
BENCHMARK(BM_ConvertFramePath)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Rebuilding the table when the user changes a picture setting.
void BM_BuildTable(benchmark::State& state) {
    Composite_Filter filter;
    if (filter.prepare()) {
        state.SkipWithError("prepare failed");
        return;
    }
    composite_setup_t setup;
    int n = 0;
    for (auto _ : state) {
        setup.luma_gain = (n++ & 1) ? 0.1 : 0.0;
        filter.configure(setup);
    }
}
BENCHMARK(BM_BuildTable)->Unit(benchmark::kMillisecond);

} // namespace
