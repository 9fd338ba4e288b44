// The renderer on small synthetic scenes: known tiles, nametables, sprites and
// palettes, checked as pixel bytes and colour codes; the sprite-0 hit it finds;
// and the same machine state with and without a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/nes_machine.h"
#include "core/picture_unit.h"

namespace {

constexpr int pitch = 272;

// Tiles of the test pattern table ($0000; $1000 holds tiles 256 and up).
enum {
    tile_clear = 0,
    tile_colour1 = 1,
    tile_colour2 = 2,
    tile_colour3 = 3,
    tile_marked = 4, // colour 1, but pixel (0,0) colour 3 and pixel (7,7) colour 2
    tile_dot = 6,    // only pixel (dot_x, dot_y) opaque
    tile_two_dots = 7,
};
constexpr int dot_x = 2, dot_y = 5;

class PictureRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(machine.init(), nullptr);
        chr.assign(0x2000, 0);
        solid(tile_colour1, 1);
        solid(tile_colour2, 2);
        solid(tile_colour3, 3);
        solid(tile_marked, 1);
        set_pixel(tile_marked, 0, 0, 3);
        set_pixel(tile_marked, 7, 7, 2);
        set_pixel(tile_dot, dot_x, dot_y, 1);
        set_pixel(tile_two_dots, 5, 0, 1); // (5, 0) and (2, 3)
        set_pixel(tile_two_dots, 2, 3, 1);
        solid(256 + 4, 1); // 8x16 pair at $1000: top colour 1, bottom colour 2
        solid(256 + 5, 2);
        solid(256 + 6, 0); // 8x16 pair with only the lower tile opaque
        solid(256 + 7, 3);
        pixels.assign(size_t(242) * pitch, 0xEE);
    }

    void solid(int tile, int colour) {
        for (int row = 0; row < 8; row++) {
            chr[size_t(tile * 16 + row)] = (colour & 1) ? 0xFF : 0;
            chr[size_t(tile * 16 + 8 + row)] = (colour & 2) ? 0xFF : 0;
        }
    }
    void set_pixel(int tile, int x, int y, int colour) {
        uint8_t bit = uint8_t(0x80 >> x);
        uint8_t& p0 = chr[size_t(tile * 16 + y)];
        uint8_t& p1 = chr[size_t(tile * 16 + 8 + y)];
        p0 = uint8_t((p0 & ~bit) | ((colour & 1) ? bit : 0));
        p1 = uint8_t((p1 & ~bit) | ((colour & 2) ? bit : 0));
    }

    // Vertical mirroring: slot 0 and 2 show page 0, slots 1 and 3 page 1.
    void load() {
        ASSERT_EQ(ppu.load_chr(chr.data(), int32_t(chr.size())), nullptr);
        ppu.reset(true);
        ppu.set_nametable_pages(0, 1, 0, 1);
        for (int page = 0; page < 2; page++) std::memset(ppu.nt_pages[page], 0, 1024);
        for (int i = 0; i < 32; i++) ppu.r.palette[i] = uint8_t(0x10 + i);
        ppu.r.palette[0] = 0x0F;
    }
    void put_tile(int slot, int cx, int cy, int tile) {
        ppu.nt_pages[slot][cy * 32 + cx] = uint8_t(tile);
    }
    void fill_slot(int slot, int tile) { std::memset(ppu.nt_pages[slot], tile, 960); }
    // Palette p for the 16 x 16 pixel area of tile (cx, cy).
    void set_palette_area(int slot, int cx, int cy, int p) {
        uint8_t& a = ppu.nt_pages[slot][960 + (cy >> 2) * 8 + (cx >> 2)];
        int shift = (cy & 2) * 2 + (cx & 2);
        a = uint8_t((a & ~(3 << shift)) | (p << shift));
    }
    void sprite(int index, int y, int tile, int attr, int x) {
        uint8_t* e = ppu.sprite_memory + 4 * index;
        e[0] = uint8_t(y);
        e[1] = uint8_t(tile);
        e[2] = uint8_t(attr);
        e[3] = uint8_t(x);
    }

    void write(cpu_time_t t, int reg, int value) {
        if (reg == 7)
            ppu.write_vram_data(value);
        else
            ppu.reg_write(t, 0x2000 + uint32_t(reg), value);
    }

    void begin(bool picture = true, int mask = 0x1E, int control = 0) {
        ppu.output_pixels = picture ? pixels.data() + pitch : nullptr;
        ppu.output_pitch = pitch;
        ppu.palette_out = codes;
        ppu.palette_capacity = picture ? 256 : 0;
        std::memset(codes, 0, sizeof codes);
        ppu.start_frame(0);
        write(0, 0, control);
        write(0, 1, mask);
    }
    void end() { ppu.finish_frame(ppu.vblank_due); }
    // Just after line `line` is drawn (clock phase 0).
    static cpu_time_t after_line(int line) { return (7221 + 341 * line) / 3 + 1; }
    // After line `line`'s scroll step, before the next line is drawn.
    static cpu_time_t between_lines(int line) { return (7413 + 341 * line) / 3 + 2; }

    uint8_t* row(int line) { return pixels.data() + pitch + line * pitch; }
    int pixel(int x, int line) { return row(line)[8 + x]; }
    int code(int x, int line) { return codes[pixel(x, line)]; }
    int bg_code(int p, int c) { return c ? ppu.r.palette[p * 4 + c] : ppu.r.palette[0]; }
    int sprite_code(int p, int c) { return c ? ppu.r.palette[16 + p * 4 + c] : ppu.r.palette[0]; }

    Nes_Machine machine;
    Nes_Picture_Unit& ppu = machine.ppu();
    std::vector<uint8_t> chr;
    std::vector<uint8_t> pixels;
    uint16_t codes[256];
};

TEST_F(PictureRender, BackgroundTilesTakeTheirAttributePalette) {
    load();
    put_tile(0, 0, 0, tile_colour1);
    put_tile(0, 2, 0, tile_colour2);
    set_palette_area(0, 2, 0, 1);
    put_tile(0, 0, 2, tile_colour3);
    set_palette_area(0, 0, 2, 2);
    begin(true, 0x0A);
    end();
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            EXPECT_EQ(pixel(x, y), 1);
            EXPECT_EQ(pixel(16 + x, y), 1 * 4 + 2);
            EXPECT_EQ(pixel(x, 16 + y), 2 * 4 + 3);
            EXPECT_EQ(pixel(8 + x, y), 0);
        }
    }
    EXPECT_EQ(code(0, 0), bg_code(0, 1));
    EXPECT_EQ(code(16, 0), bg_code(1, 2));
    EXPECT_EQ(code(0, 16), bg_code(2, 3));
    EXPECT_EQ(code(8, 0), ppu.r.palette[0]);
    EXPECT_EQ(ppu.palette_used, 64);
}

// Blanked pattern slots draw every pixel in colour 3, background and
// sprites alike, plain and mirrored.
TEST_F(PictureRender, BlankedSlotsDrawColourThree) {
    load();
    put_tile(0, 0, 0, tile_clear);
    put_tile(0, 1, 0, tile_colour1);
    sprite(0, 39, tile_dot, 0x00, 16);
    sprite(1, 39, tile_dot, 0x40, 32);
    ppu.blank_chr(0, 0x2000);
    begin(true, 0x1E);
    end();
    for (int x : {0, 7, 8, 15}) EXPECT_EQ(pixel(x, 0), 3) << x;
    for (int x : {16, 23, 32, 39}) EXPECT_EQ(code(x, 40), sprite_code(0, 3)) << x;
}

TEST_F(PictureRender, FineXSevenStartsInTheMargin) {
    load();
    put_tile(0, 0, 0, tile_marked);
    begin(true, 0x0A);
    write(0, 5, 7); // coarse X 0, fine X 7
    write(0, 5, 0);
    write(0, 6, 0);
    write(0, 6, 0);
    write(0, 5, 7);
    end();
    // The first byte written is the margin byte at offset 1: pixel 0 of the tile.
    EXPECT_EQ(row(0)[0], 0xEE);
    EXPECT_EQ(row(0)[1], 3);
    EXPECT_EQ(pixel(0, 0) & 3, 1); // pixel 7 of row 0
    EXPECT_EQ(pixel(0, 7) & 3, 2); // pixel 7 of row 7
    EXPECT_EQ(pixel(1, 0), 0);     // the next tile is empty
}

TEST_F(PictureRender, LeftColumnClipping) {
    struct Case {
        const char* name;
        int mask;
        const char* pixels_0_to_15; // B backdrop, G background, S sprite
    } cases[] = {
        {"nothing hidden", 0x1E, "GGGGSSSSSSSSGGGG"},
        {"background hidden", 0x1C, "BBBBSSSSSSSSGGGG"},
        {"sprites hidden", 0x1A, "GGGGGGGGSSSSGGGG"},
        {"both hidden", 0x18, "BBBBBBBBSSSSGGGG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        fill_slot(0, tile_colour2);
        sprite(0, 19, tile_colour1, 0, 4); // lines 20-27, pixels 4-11
        begin(true, c.mask);
        end();
        for (int x = 0; x < 16; x++) {
            SCOPED_TRACE(x);
            int expected = c.pixels_0_to_15[x] == 'B'   ? ppu.r.palette[0]
                           : c.pixels_0_to_15[x] == 'G' ? bg_code(0, 2)
                                                        : sprite_code(0, 1);
            EXPECT_EQ(code(x, 22), expected);
        }
    }
}

TEST_F(PictureRender, LeftColumnClearedWhenTheMaskChangesBeforeSprites) {
    load();
    fill_slot(0, tile_colour2);
    begin(true, 0x18);               // both left columns hidden
    write(after_line(100), 1, 0x1A); // background's shown again: lines, not sprites, are due
    end();
    for (int x = 0; x < 8; x++) {
        EXPECT_EQ(code(x, 50), ppu.r.palette[0]) << x; // not last frame's bytes
        EXPECT_EQ(code(x, 150), bg_code(0, 2)) << x;
    }
}

TEST_F(PictureRender, AtMostEightSpritesPerLine) {
    load();
    for (int i = 0; i < 8; i++) sprite(i, 49, tile_colour1, 0, 16 * i); // lines 50-57
    sprite(8, 53, tile_colour2, 1, 200);                                // lines 54-61
    begin();
    end();
    EXPECT_EQ(code(200, 53), ppu.r.palette[0]);
    for (int line = 54; line <= 57; line++) EXPECT_EQ(code(200, line), ppu.r.palette[0]) << line;
    for (int line = 58; line <= 61; line++) EXPECT_EQ(code(200, line), sprite_code(1, 2)) << line;
    EXPECT_EQ(code(112, 55), sprite_code(0, 1)); // the eighth is drawn
}

TEST_F(PictureRender, SpritePriority) {
    load();
    put_tile(0, 5, 5, tile_colour2);       // pixels 40-47, lines 40-47
    sprite(0, 39, tile_colour1, 0x20, 40); // behind, over opaque background
    sprite(1, 39, tile_colour3, 0x01, 40); // in front, but later
    put_tile(0, 10, 5, tile_clear);
    sprite(2, 39, tile_colour1, 0x22, 80); // behind, over transparent background
    put_tile(0, 15, 5, tile_colour2);
    sprite(3, 39, tile_colour3, 0x03, 120); // in front of opaque background
    sprite(4, 39, tile_colour1, 0x01, 160); // two front sprites: the first wins
    sprite(5, 39, tile_colour2, 0x02, 160);
    begin();
    end();
    EXPECT_EQ(code(42, 42), bg_code(0, 2));
    EXPECT_TRUE(pixel(42, 42) & 0x20); // covered, same colour
    EXPECT_EQ(code(82, 42), sprite_code(2, 1));
    EXPECT_EQ(code(122, 42), sprite_code(3, 3));
    EXPECT_EQ(code(162, 42), sprite_code(1, 1));
}

TEST_F(PictureRender, SpriteFlips) {
    struct Case {
        const char* name;
        int attr;
        int first_line_colours[8]; // pixels X..X+7 on the sprite's top line
    } cases[] = {
        {"none", 0x00, {3, 1, 1, 1, 1, 1, 1, 1}},
        {"horizontal", 0x40, {1, 1, 1, 1, 1, 1, 1, 3}},
        {"vertical", 0x80, {1, 1, 1, 1, 1, 1, 1, 2}},
        {"both", 0xC0, {2, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        sprite(0, 99, tile_marked, c.attr, 60);
        begin();
        end();
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(code(60 + i, 100), sprite_code(0, c.first_line_colours[i])) << i;
    }
}

TEST_F(PictureRender, TallSprites) {
    struct Case {
        const char* name;
        int attr;
        int top_colour, bottom_colour;
    } cases[] = {{"upright", 0x00, 1, 2}, {"flipped over 16 rows", 0x80, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        sprite(0, 99, 5, c.attr, 60); // odd tile: the pair 4-5 at $1000
        begin(true, 0x1E, 0x20);
        end();
        for (int line = 100; line < 108; line++)
            EXPECT_EQ(code(61, line), sprite_code(0, c.top_colour));
        for (int line = 108; line < 116; line++)
            EXPECT_EQ(code(61, line), sprite_code(0, c.bottom_colour));
        EXPECT_EQ(code(61, 116), ppu.r.palette[0]);
    }
}

TEST_F(PictureRender, PaletteSnapshotsPerChange) {
    load();
    begin(true, 0x08);
    auto set_backdrop = [&](cpu_time_t t, int colour) {
        write(t, 6, 0x3F);
        write(t, 6, 0x00);
        write(t, 7, colour);
    };
    set_backdrop(after_line(100), 0x21);
    set_backdrop(after_line(150), 0x22);
    end();
    EXPECT_EQ(ppu.palette_used, 192);
    EXPECT_EQ(code(10, 100), 0x0F);
    EXPECT_EQ(code(10, 101), 0x21);
    EXPECT_EQ(code(10, 151), 0x22);
    EXPECT_EQ(code(10, 239), 0x22);

    // A fifth snapshot does not fit: later lines keep the fourth block.
    load();
    begin(true, 0x08);
    for (int i = 0; i < 5; i++) set_backdrop(after_line(40 * (i + 1)), 0x30 + i);
    end();
    EXPECT_EQ(ppu.palette_used, 256);
    EXPECT_EQ(code(10, 121), 0x32);
    EXPECT_EQ(code(10, 161), 0x32);
    EXPECT_EQ(code(10, 239), 0x32);
    EXPECT_EQ(pixel(10, 239) >> 6, 3);
}

TEST_F(PictureRender, GreyscaleAndEmphasisInColourCodes) {
    load();
    put_tile(0, 0, 0, tile_colour1);
    ppu.r.palette[1] = 0x2A;
    begin(true, 0x0A | 0x01 | 0xA0);
    end();
    EXPECT_EQ(code(0, 0), 0x20 | (0xA0 << 1));
}

TEST_F(PictureRender, RenderingOffShowsThePaletteEntryAtV) {
    load();
    begin(true, 0x00);
    write(0, 6, 0x3F);
    write(0, 6, 0x05);
    end();
    for (int line : {0, 120, 239})
        for (int x : {0, 128, 255}) EXPECT_EQ(code(x, line), ppu.r.palette[5]);
}

TEST_F(PictureRender, AddressWrittenBetweenLines) {
    load();
    fill_slot(0, tile_colour1);
    fill_slot(1, tile_colour2);
    begin(true, 0x0A);
    cpu_time_t t = between_lines(50);
    write(t, 0, 0);     // nametable 0
    ppu.status_read(t); // clear the toggle
    write(t, 6, 0x24);  // v = $2410: slot 1, coarse X 16, coarse Y 0
    write(t, 6, 0x10);
    write(t, 5, 0x03); // t: coarse X 0 (still slot 1), fine X 3
    end();
    auto colour = [&](int x, int line) { return pixel(x, line) & 3; };
    // Line 51 from v: slot 1's right half, then slot 0.
    EXPECT_EQ(colour(0, 51), 2);
    EXPECT_EQ(colour(124, 51), 2);
    EXPECT_EQ(colour(125, 51), 1);
    EXPECT_EQ(colour(255, 51), 1);
    // Line 52 from t: slot 1 from coarse X 0, slot 0's first tile at the right edge.
    EXPECT_EQ(colour(0, 52), 2);
    EXPECT_EQ(colour(252, 52), 2);
    EXPECT_EQ(colour(253, 52), 1);
}

TEST_F(PictureRender, VerticalScrollWrapsAtRow29) {
    load();
    ppu.set_nametable_pages(0, 0, 1, 1); // horizontal mirroring
    fill_slot(0, tile_colour1);
    fill_slot(2, tile_colour2);
    begin(true, 0x0A);
    write(0, 5, 0);
    write(0, 5, 232); // coarse Y 29, fine Y 0: one row of slot 0, then slot 2
    end();
    for (int line = 0; line < 8; line++) EXPECT_EQ(pixel(3, line) & 3, 1) << line;
    for (int line = 8; line < 240; line += 37) EXPECT_EQ(pixel(3, line) & 3, 2) << line;
}

// The sprite-0 hit found by the renderer and the status flag it raises.
struct Hit_Case {
    const char* name;
    int y, tile, attr, x;
    int mask, control;
    int hit_line, hit_column; // -1: no hit
    int split_at_line;        // a $2005 write just after this line, or -1
    int poll_from_line = -1;  // $2002 polling starts after this line (-1: in vblank)
};

const Hit_Case hit_cases[] = {
    {"solid over solid", 99, tile_colour1, 0, 40, 0x1E, 0, 100, 40, -1},
    {"behind background still hits", 99, tile_colour1, 0x20, 40, 0x1E, 0, 100, 40, -1},
    {"single pixel", 99, tile_dot, 0, 40, 0x1E, 0, 100 + dot_y, 40 + dot_x, -1},
    {"vertical flip", 99, tile_dot, 0x80, 40, 0x1E, 0, 100 + 7 - dot_y, 40 + dot_x, -1},
    {"horizontal flip", 99, tile_dot, 0x40, 40, 0x1E, 0, 100 + dot_y, 40 + 7 - dot_x, -1},
    {"left clip, X 3", 99, tile_colour1, 0, 3, 0x18, 0, 100, 8, -1},
    {"left clip, X 0", 99, tile_colour1, 0, 0, 0x1A, 0, -1, -1, -1},
    {"no clip, X 0", 99, tile_colour1, 0, 0, 0x1E, 0, 100, 0, -1},
    {"X 255 never hits", 99, tile_colour1, 0, 255, 0x1E, 0, -1, -1, -1},
    {"pixel 255 does not end the search", 99, tile_two_dots, 0, 250, 0x1E, 0, 103, 252, -1},
    {"Y 239 never hits", 239, tile_colour1, 0, 40, 0x1E, 0, -1, -1, -1},
    {"Y 238 hits on the last line", 238, tile_colour1, 0, 40, 0x1E, 0, 239, 40, -1},
    {"background off", 99, tile_colour1, 0, 40, 0x16, 0, -1, -1, -1},
    {"sprites off", 99, tile_colour1, 0, 40, 0x0E, 0, -1, -1, -1},
    {"8x16 lower tile", 99, 7, 0, 40, 0x1E, 0x20, 108, 40, -1},
    {"drawn in two batches", 99, tile_dot, 0, 40, 0x1E, 0, 100 + dot_y, 40 + dot_x, 101},
    {"transparent sprite drawn in two batches", 99, tile_clear, 0, 40, 0x1E, 0, -1, -1, 101, 200},
    {"batch ends just before the hit line", 99, tile_dot, 0, 40, 0x1E, 0, 100 + dot_y, 40 + dot_x,
     104},
};

class PictureSpriteZero : public PictureRender {
protected:
    // Polls $2002 every CPU clock; returns the first time bit 6 reads set.
    cpu_time_t run(const Hit_Case& c, bool picture) {
        load();
        fill_slot(0, tile_colour1);
        sprite(0, c.y, c.tile, c.attr, c.x);
        begin(picture, c.mask, c.control);
        cpu_time_t seen = never;
        cpu_time_t split = c.split_at_line >= 0 ? after_line(c.split_at_line) : never;
        cpu_time_t poll_from = c.poll_from_line >= 0 ? after_line(c.poll_from_line) : 2300;
        for (cpu_time_t t = 2300; t < ppu.vblank_due; t++) {
            if (t == split) write(t, 5, 0); // same scroll, but the lines are caught up
            if (t == split + 1) write(t, 5, 0);
            if (t >= poll_from && (ppu.status_read(t) & 0x40) && seen == never) seen = t;
        }
        end();
        return seen;
    }
};

TEST_F(PictureSpriteZero, HitFoundAtItsPixel) {
    for (const Hit_Case& c : hit_cases) {
        SCOPED_TRACE(c.name);
        cpu_time_t with_picture = run(c, true);
        int32_t hit_time = ppu.sprite0_hit_time;
        cpu_time_t without = run(c, false);
        EXPECT_EQ(without, with_picture);
        if (c.hit_line < 0) {
            EXPECT_EQ(with_picture, never);
            EXPECT_LE(hit_time, 0);
            continue;
        }
        int32_t hit_clock = 7159 + 341 * c.hit_line + c.hit_column;
        EXPECT_EQ(hit_time, hit_clock - 7159);
        // The first read whose PPU clock reaches the hit clock.
        EXPECT_EQ(with_picture, (hit_clock + 2) / 3);
    }
}

// Random scenes and mid-frame register writes: every status read, the final
// registers and the frame timing are the same with a picture and without.
TEST_F(PictureRender, SameStateWithAndWithoutPicture) {
    std::mt19937 rng(12345);
    auto rnd = [&](int n) { return int(rng() % uint32_t(n)); };
    for (int trial = 0; trial < 150; trial++) {
        SCOPED_TRACE(trial);
        struct Write {
            cpu_time_t t;
            int reg, value;
        };
        std::vector<Write> writes;
        int mask = 0x18 | (rnd(4) << 1);
        int control = rnd(2) ? 0x20 : 0;
        for (int i = 0; i < 6; i++) writes.push_back({2400 + rnd(27000), 5 + rnd(2), rnd(256)});
        writes.push_back({2400 + rnd(27000), 1, 0x18 | (rnd(4) << 1)});
        std::sort(writes.begin(), writes.end(),
                  [](const Write& a, const Write& b) { return a.t < b.t; });
        std::vector<uint8_t> tiles(960);
        for (uint8_t& tile : tiles) tile = uint8_t(rnd(8));
        uint8_t spr[4] = {uint8_t(rnd(240)), uint8_t(rnd(8)), uint8_t(rnd(256)), uint8_t(rnd(256))};
        uint32_t fine = uint32_t(rnd(256));
        std::vector<cpu_time_t> read_times;
        for (cpu_time_t t = 2300; t < 29790; t += 1 + rnd(40)) read_times.push_back(t);

        std::vector<int> reads[2];
        ppu_regs_t regs[2];
        cpu_time_t lengths[2];
        for (int picture = 0; picture < 2; picture++) {
            load();
            std::memcpy(ppu.nt_pages[0], tiles.data(), 960);
            std::memcpy(ppu.nt_pages[1], tiles.data(), 960);
            std::memcpy(ppu.sprite_memory, spr, 4);
            begin(picture, mask, control);
            write(0, 5, int(fine));
            write(0, 5, int(fine >> 1));
            size_t next = 0;
            for (cpu_time_t t : read_times) {
                while (next < writes.size() && writes[next].t <= t) {
                    write(writes[next].t, writes[next].reg, writes[next].value);
                    next++;
                }
                reads[picture].push_back(ppu.status_read(t));
            }
            lengths[picture] = ppu.vblank_due;
            end();
            regs[picture] = ppu.r;
        }
        EXPECT_EQ(reads[0], reads[1]);
        EXPECT_EQ(std::memcmp(&regs[0], &regs[1], sizeof regs[0]), 0);
        EXPECT_EQ(lengths[0], lengths[1]);
    }
}

} // namespace
