// Memory and speed of the film store on game-like histories.
//
// The synthetic game scrolls through levels: scratch variables, the frame
// counter, the player, a handful of objects, the sound driver and the sprite
// buffer change every frame; a column of the nametables is drawn every eight
// pixels of scrolling; the level data, CHR RAM and most of the cartridge RAM
// change only when a new level starts (every three minutes). The joypad is
// held in one pattern for 5 to 40 frames at a time, with a few lag frames.
//
// Budget: one hour of history in at most 5 MB together with the recorder's
// ring of 127 recent keyframes, and at most 1 MB for every further hour.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "io/snapshot.h"
#include "record/compressor.h"
#include "record/film.h"

namespace {

constexpr int32_t period = 1800; // the front-end's keyframe period
constexpr int32_t frames_per_hour = 60 * 60 * 60;
constexpr int32_t five_minutes = 18000;
constexpr int recorder_ring = 127;

class Game_Model {
public:
    explicit Game_Model(bool chr_ram_and_battery) : cart_ram(chr_ram_and_battery) { start_level(); }

    // Joypad 1 for the next frame.
    int next_joypad() {
        if (--hold <= 0) {
            static const uint8_t patterns[] = {0x80, 0x81, 0x80, 0x83, 0x00, 0x40, 0x01, 0x82};
            pad = patterns[random() % 8];
            hold = 5 + int(random() % 36);
        }
        return pad;
    }

    // Runs one frame of the game with the given joypad byte.
    void step(int joypad) {
        frame++;
        uint8_t* zp = ram;
        for (int i = 0; i < 16; i++) zp[i] = uint8_t(random()); // scratch
        zp[0x10] = uint8_t(frame);
        uint32_t r = random();
        zp[0x11] = uint8_t(r);
        zp[0x12] = uint8_t(r >> 8);
        zp[0x13] = uint8_t(joypad);
        // Player: scrolls right while Right is held.
        if (joypad & 0x80) camera++;
        if (joypad & 0x01) jump = 24;
        player_y = uint8_t(160 - (jump > 0 ? (24 - jump) * jump / 6 : 0));
        if (jump > 0) jump--;
        zp[0x20] = uint8_t(camera);
        zp[0x21] = uint8_t(camera >> 8);
        zp[0x22] = player_y;
        zp[0x23] = uint8_t(jump);
        zp[0x24] = uint8_t(score);
        zp[0x25] = uint8_t(score >> 8);
        if (frame % 97 == 0) score += 50;
        // Stack: the last few return addresses and saved registers.
        for (int i = 0; i < 12; i++) ram[0x1F0 + i] = uint8_t(0x80 + (frame + i) % 5);
        // Objects: eight slots of 16 bytes, four active at a time.
        for (int o = 0; o < 8; o++) {
            uint8_t* obj = ram + 0x300 + 16 * o;
            if (o < 4) {
                obj[0] = 1;
                obj[1] = uint8_t(obj[1] + (o + 1));
                obj[2] = uint8_t(120 + (frame / (o + 2)) % 40);
                obj[3] = uint8_t(frame >> 3);
            }
        }
        // Sound driver: music position and channel timers.
        for (int i = 0; i < 24; i++) ram[0x400 + i] = uint8_t((frame * (i + 1)) >> 2);
        // Sprite buffer: player and objects, the rest hidden.
        for (int s = 0; s < 64; s++) {
            uint8_t* spr = ram + 0x200 + 4 * s;
            if (s < 4) {
                spr[0] = uint8_t(player_y + 8 * (s / 2));
                spr[1] = uint8_t(0x30 + s);
                spr[2] = 0;
                spr[3] = uint8_t(64 + 8 * (s % 2));
            } else if (s < 20) {
                const uint8_t* obj = ram + 0x300 + 16 * ((s - 4) / 4);
                spr[0] = obj[0] ? obj[2] : 0xF8;
                spr[1] = uint8_t(0x50 + (frame / 8 + s) % 4);
                spr[2] = 1;
                spr[3] = uint8_t(obj[1] + 8 * (s % 2));
            } else {
                spr[0] = 0xF8;
            }
        }
        std::memcpy(sprites, ram + 0x200, 256);
        // A new column of background every eight pixels of scrolling.
        if (camera % 8 == 0 && camera != drawn) {
            drawn = camera;
            draw_column(camera / 8 + 32);
        }
        draw_status();
        if (cart_ram) {
            // Work variables kept in cartridge RAM.
            for (int i = 0; i < 64; i++) sram[0x1000 + i] = uint8_t(random() % 4);
        }
        if (frame % (3 * 60 * 60) == 0) start_level();
    }

    void save(Nes_Snapshot* s) const {
        s->clear();
        s->timestamp = uint32_t(frame % 3) * 4;
        s->frame = frame;
        s->has_timestamp = s->has_cpu = s->has_joypad = s->has_apu = s->has_ppu = true;
        s->has_mapper = s->has_ram = s->has_sprite_memory = true;
        *s->cpu = cpu_state_t{uint32_t(0x8000 + frame % 64), uint8_t(frame), 3, 0, 0x24, 0xF5};
        *s->joypad = pad_ports_t{{0xFFFFFF00u, 0xFFFFFF00u}, 0};
        std::memset(s->apu, 0, sizeof(apu_regs_t));
        for (int i = 0; i < 20; i++) s->apu->regs[i] = ram[0x400 + i];
        std::memset(s->ppu, 0, sizeof(ppu_regs_t));
        s->ppu->control = 0x90;
        s->ppu->mask = 0x1E;
        s->ppu->vram_temp = uint16_t(camera % 256 / 8);
        s->ppu->fine_x = uint8_t(camera % 8);
        for (int i = 0; i < 32; i++) s->ppu->palette[i] = uint8_t((level * 3 + i) % 64);
        s->mapper->count = 4;
        std::memset(s->mapper->data, 0, sizeof(s->mapper->data));
        s->mapper->data[0] = uint8_t(level);
        std::memcpy(s->ram, ram, sizeof(ram));
        std::memcpy(s->sprite_memory, sprites, sizeof(sprites));
        std::memcpy(s->nametable, nametable, 2048);
        s->nametable_size = 2048;
        if (cart_ram) {
            std::memcpy(s->chr, chr, sizeof(chr));
            s->chr_size = sizeof(chr);
            std::memcpy(s->sram, sram, sizeof(sram));
            s->sram_size = sizeof(sram);
        }
    }

private:
    uint32_t random() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }

    uint8_t tile_at(int x, int y) const {
        uint32_t h = uint32_t(x * 7919 + level * 104729);
        if (y >= 26) return 0x60 + (x & 1);                               // ground
        if (y >= 22 && (h >> 3) % 11 == 0) return 0x70 + (y & 1);         // pipes and blocks
        if (y >= 6 && y < 10 && (h >> 5) % 13 < 3) return 0x40 + (x & 3); // clouds
        return 0x24;                                                      // sky
    }

    void draw_column(int col) {
        const int page = (col / 32) % 2;
        const int x = col % 32;
        for (int y = 4; y < 30; y++) nametable[page * 1024 + y * 32 + x] = tile_at(col, y);
        // Attributes for the column's 4x4-tile group.
        nametable[page * 1024 + 960 + (x / 4) + 8 * 6] = uint8_t(level * 0x55);
    }

    void draw_status() {
        int v = score;
        for (int d = 0; d < 6; d++) {
            nametable[2 * 32 + 20 - d] = uint8_t(v % 10);
            v /= 10;
        }
        nametable[2 * 32 + 26] = uint8_t(frame / 24 % 10); // timer
    }

    void start_level() {
        level++;
        camera = 0;
        drawn = -1;
        for (int col = 0; col < 64; col++) draw_column(col);
        for (int i = 0x600; i < 0x800; i++) ram[i] = uint8_t(i < 0x700 ? random() : 0);
        for (int i = 0x80; i < 0x100; i++) ram[i] = uint8_t(random() % 8);
        if (cart_ram) {
            for (int i = 0; i < 8192; i++) chr[i] = uint8_t((i % 16 < 8 ? random() : i) & 0xFF);
            for (int i = 0; i < 0x1000; i++) sram[i] = uint8_t(level + i / 64);
        }
    }

    bool cart_ram;
    uint32_t seed = 12345;
    int32_t frame = 0;
    int level = 0;
    int camera = 0;
    int drawn = -1;
    int jump = 0;
    uint8_t player_y = 160;
    int score = 0;
    int pad = 0;
    int hold = 0;
    uint8_t ram[2048] = {};
    uint8_t sprites[256] = {};
    uint8_t nametable[4096] = {};
    uint8_t chr[8192] = {};
    uint8_t sram[8192] = {};
};

// An empty film as the recorder sets it up for the model's board, which has
// (at most) 8 KB of CHR RAM and of cartridge RAM.
void start_film(Nes_Film& film) {
    film.clear(period);
    film.set_rooms(Nes_Snapshot::common_rooms);
}

// Records `frames` frames of the game into the film as the recorder does,
// trimming to the last five minutes unless `keep_all`.
void record_game(Nes_Film& film, Game_Model& game, int32_t first, int32_t frames, bool keep_all) {
    for (int32_t f = first; f < first + frames; f++) {
        int pad = game.next_joypad();
        Nes_Snapshot* slot = nullptr;
        if (film.record_frame(f, joypads_t(uint16_t(pad)), &slot)) return;
        if (slot) game.save(slot);
        game.step(pad);
        // Lag frames: the game did not read the joypads.
        if (f % 1000 == 999) film.set_joypad(f, joypads_t(Nes_Film::unpolled_mark));
        if (!keep_all) film.trim(film.clamp(film.end() - five_minutes), film.end());
    }
}

void report_memory(benchmark::State& state, const Nes_Film& film) {
    // Each ring entry's header, its fixed parts and the board's RAMs.
    const double ring =
        double(recorder_ring) * double(sizeof(Nes_Snapshot) + sizeof(Nes_Snapshot_Parts) +
                                       Nes_Snapshot::chr_common + Nes_Snapshot::sram_common);
    state.counters["film_MB"] = double(film.memory_used()) / 1e6;
    state.counters["ring_MB"] = ring / 1e6;
    state.counters["total_MB"] = (double(film.memory_used()) + ring) / 1e6;
    state.counters["blocks"] = film.block_count();
}

// One hour of history with everything kept.
void BM_FilmOneHour(benchmark::State& state) {
    for (auto _ : state) {
        Nes_Film film;
        start_film(film);
        Game_Model game(state.range(0) != 0);
        record_game(film, game, 0, frames_per_hour, true);
        report_memory(state, film);
    }
}
BENCHMARK(BM_FilmOneHour)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("cart_ram")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The cost of each hour after the first.
void BM_FilmFurtherHour(benchmark::State& state) {
    for (auto _ : state) {
        Nes_Film film;
        start_film(film);
        Game_Model game(state.range(0) != 0);
        record_game(film, game, 0, frames_per_hour, true);
        const double one = double(film.memory_used());
        record_game(film, game, frames_per_hour, 2 * frames_per_hour, true);
        const double three = double(film.memory_used());
        state.counters["per_further_hour_MB"] = (three - one) / 2 / 1e6;
    }
}
BENCHMARK(BM_FilmFurtherHour)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("cart_ram")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The default setting: the last five minutes, trimmed every frame, after an
// hour of play.
void BM_FilmFiveMinutes(benchmark::State& state) {
    for (auto _ : state) {
        Nes_Film film;
        start_film(film);
        Game_Model game(state.range(0) != 0);
        record_game(film, game, 0, frames_per_hour, false);
        report_memory(state, film);
    }
}
BENCHMARK(BM_FilmFiveMinutes)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("cart_ram")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A full working block of eight keyframes and 14400 frames of joypads.
std::vector<uint32_t> game_block(bool cart_ram) {
    Nes_Film film;
    start_film(film);
    Game_Model game(cart_ram);
    record_game(film, game, 0, 8 * period, true);
    const uint8_t* work = film.open_block(0);
    std::vector<uint32_t> words(film.work_block_size() / 4);
    std::memcpy(words.data(), work, words.size() * 4);
    return words;
}

void BM_CompressBlock(benchmark::State& state) {
    std::vector<uint32_t> in = game_block(state.range(0) != 0);
    std::vector<uint32_t> table(compressor::hash_size, 0);
    std::vector<uint32_t> out(compressor::max_compressed_words(in.size()));
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = compressor::compress(table.data(), in.data(), 0, uint32_t(in.size()), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size() * 4));
    state.counters["block_KB"] = double(in.size() * 4) / 1e3;
    state.counters["stored_KB"] = double(bytes) / 1e3;
}
BENCHMARK(BM_CompressBlock)->Arg(0)->Arg(1)->ArgName("cart_ram")->Unit(benchmark::kMicrosecond);

void BM_DecompressBlock(benchmark::State& state) {
    std::vector<uint32_t> in = game_block(state.range(0) != 0);
    std::vector<uint32_t> table(compressor::hash_size, 0);
    std::vector<uint32_t> stream(compressor::max_compressed_words(in.size()));
    size_t bytes =
        compressor::compress(table.data(), in.data(), 0, uint32_t(in.size()), stream.data());
    std::vector<uint32_t> out(in.size());
    for (auto _ : state) {
        long n = compressor::decompress(stream.data(), bytes / 4, out.data(), out.size());
        benchmark::DoNotOptimize(n);
    }
    if (out != in) state.SkipWithError("round trip differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size() * 4));
}
BENCHMARK(BM_DecompressBlock)->Arg(0)->Arg(1)->ArgName("cart_ram")->Unit(benchmark::kMicrosecond);

} // namespace
