// Cost of one frame of the picture unit on busy synthetic scenes: a full
// background with 64 sprites, drawn in whole tile rows or one line at a time
// (a game that rewrites the scroll every line), with CHR RAM tiles rewritten
// every frame, and the same frame without a picture. A frame of CPU
// emulation costs several times what these report.
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/nes_machine.h"
#include "core/picture_unit.h"

namespace {

class Scene {
public:
    explicit Scene(bool chr_ram) {
        if (machine.init()) return;
        chr.assign(0x2000, 0);
        for (size_t i = 0; i < chr.size(); i++) chr[i] = uint8_t(i * 37 + (i >> 4) * 11);
        ok = (chr_ram ? ppu.load_chr(nullptr, 0) : ppu.load_chr(chr.data(), 0x2000)) == nullptr;
        ppu.reset(true);
        ppu.set_nametable_pages(0, 1, 0, 1);
        for (int page = 0; page < 2; page++)
            for (int i = 0; i < 1024; i++) ppu.nt_pages[page][i] = uint8_t(i * 7 + page);
        for (int i = 0; i < 32; i++) ppu.r.palette[i] = uint8_t(i * 2);
        for (int s = 0; s < 64; s++) {
            uint8_t* e = ppu.sprite_memory + 4 * s;
            e[0] = uint8_t((s * 29) % 232);
            e[1] = uint8_t(s * 3);
            e[2] = uint8_t(s & 0xE3);
            e[3] = uint8_t((s * 53) % 256);
        }
        pixels.assign(242 * 272, 0);
    }

    // Returns the frame's palette blocks, so the work cannot be dropped.
    int frame(bool picture, bool scroll_every_line, bool rewrite_chr) {
        ppu.output_pixels = picture ? pixels.data() + 272 : nullptr;
        ppu.output_pitch = 272;
        ppu.palette_out = codes;
        ppu.palette_capacity = picture ? 256 : 0;
        ppu.start_frame(carried);
        ppu.reg_write(0, 0x2001, 0x1E);
        ppu.reg_write(0, 0x2005, 13);
        ppu.reg_write(0, 0x2005, 0);
        if (rewrite_chr) {
            ppu.reg_write(0, 0x2006, 0x00);
            ppu.reg_write(0, 0x2006, 0x00);
            for (int i = 0; i < 1024; i++) ppu.write_vram_data(i ^ frames);
        }
        if (scroll_every_line) {
            for (int line = 0; line < 240; line++) {
                cpu_time_t t = (7413 + 341 * line) / 3 + 2;
                ppu.reg_write(t, 0x2005, (line * 3 + frames) & 0xFF);
                ppu.reg_write(t, 0x2005, 0);
            }
        }
        cpu_time_t end = ppu.vblank_due;
        carried = uint32_t(ppu.finish_frame(end));
        machine.frames_run++;
        frames++;
        return ppu.palette_used + pixels[272 * 100 + 40];
    }

    bool ok = false;

private:
    Nes_Machine machine;
    Nes_Picture_Unit& ppu = machine.ppu();
    std::vector<uint8_t> chr;
    std::vector<uint8_t> pixels;
    uint16_t codes[256] = {};
    uint32_t carried = 0;
    int frames = 0;
};

void run(benchmark::State& state, bool chr_ram, bool picture, bool per_line, bool rewrite_chr) {
    Scene scene(chr_ram);
    if (!scene.ok) {
        state.SkipWithError("could not set up the picture unit");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(scene.frame(picture, per_line, rewrite_chr));
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Picture_TileRows(benchmark::State& state) {
    run(state, false, true, false, false);
}
void BM_Picture_LineByLine(benchmark::State& state) {
    run(state, false, true, true, false);
}
void BM_Picture_ChrRamRewritten(benchmark::State& state) {
    run(state, true, true, false, true);
}
void BM_Picture_NoPicture(benchmark::State& state) {
    run(state, false, false, true, false);
}

BENCHMARK(BM_Picture_TileRows);
BENCHMARK(BM_Picture_LineByLine);
BENCHMARK(BM_Picture_ChrRamRewritten);
BENCHMARK(BM_Picture_NoPicture);

} // namespace
