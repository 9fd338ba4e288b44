// The renderer of Nes_Picture_Unit: background lines in tile-row batches from
// pre-converted pattern caches, sprites composited four pixels per word over
// lines already drawn, palette snapshots, and the search for the sprite-0 hit.
//
// A pixel byte is: bits 0-1 colour within the palette (0 transparent), bits
// 2-4 palette number (4-7 sprites), bit 5 "covered" (a behind-background
// sprite is opaque here), bits 6-7 the palette snapshot block of the frame.
//
// Tile cache format: the 16 bytes of tile T lie at offset 16 T, as in the CHR
// data, so the CHR bank table serves both. They are four little-endian words,
// word k for rows 2k and 2k+1; byte j of a word holds, from the top, the
// colours of pixel j in row 2k+1 and 2k, then of pixel j+4 in row 2k+1 and 2k.
// (W >> 4) & 0x03030303 are then row 2k's pixels 0-3, W & 0x03030303 its
// pixels 4-7, and >> 6 / >> 2 the same for row 2k+1. The mirrored cache holds
// every row reversed, for horizontally flipped sprites.
#include "core/picture_unit.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

constexpr int32_t hit_line_clocks = 341;

// Per plane byte: byte j of the word carries pixel j in bit 4 and pixel j + 4
// in bit 0 (pixel 0 is the byte's most significant bit).
constexpr std::array<uint32_t, 256> make_spread(bool mirrored) {
    std::array<uint32_t, 256> table{};
    for (int b = 0; b < 256; b++) {
        uint32_t w = 0;
        for (int j = 0; j < 4; j++) {
            int left = mirrored ? j : 7 - j;      // bit of pixel j
            int right = mirrored ? 4 + j : 3 - j; // bit of pixel j + 4
            uint32_t byte = (((b >> left) & 1) << 4) | ((b >> right) & 1);
            w |= byte << (8 * j);
        }
        table[b] = w;
    }
    return table;
}
constexpr std::array<uint32_t, 256> spread = make_spread(false);
constexpr std::array<uint32_t, 256> spread_mirrored = make_spread(true);

inline uint32_t load32(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
inline void store32(uint8_t* p, uint32_t w) {
    std::memcpy(p, &w, 4);
}

// 0xFF in every byte whose value (0-3 in bits 0-1) is not zero.
inline uint32_t nonzero_bytes(uint32_t two_bit_values) {
    return ((two_bit_values | (two_bit_values >> 1)) & 0x01010101) * 0xFF;
}

// Row `row` of a tile's cache words: its pixels 0-3 and 4-7 as colour bytes.
inline void tile_row(const uint8_t* tile, int row, uint32_t* left, uint32_t* right) {
    uint32_t w = load32(tile + (row >> 1) * 4);
    int shift = (row & 1) * 2;
    *left = (w >> (4 + shift)) & 0x03030303;
    *right = (w >> shift) & 0x03030303;
}

// Four sprite pixels onto four picture bytes. Sprites are drawn in priority
// order, so a pixel already taken by a sprite stays: even a sprite behind the
// background keeps the later ones away where the background covers it.
inline void composite_front(uint8_t* p, uint32_t colours, uint32_t add) {
    uint32_t pic = load32(p);
    uint32_t free_bytes = ~nonzero_bytes(pic >> 4); // bits 4-5 clear: background or backdrop
    uint32_t m = nonzero_bytes(colours) & free_bytes;
    store32(p, (pic & ~m) | ((colours + add) & m));
}

inline void composite_behind(uint8_t* p, uint32_t colours, uint32_t add) {
    uint32_t pic = load32(p);
    uint32_t opaque = nonzero_bytes(colours);
    uint32_t bg_opaque = nonzero_bytes(pic);
    uint32_t m1 = opaque & ~bg_opaque;
    pic = (pic & ~m1) | ((colours + add + 0x20202020) & m1);
    pic |= 0x20202020 & opaque & bg_opaque;
    pic &= ~(0x3C3C3C3C & ~opaque & ~bg_opaque);
    store32(p, pic);
}

} // namespace

namespace {

// What one background pass needs for every tile.
struct Tile_Row_Source {
    const uint8_t* pattern_slots[4]; // cache of the 1 KB slots of the pattern table
    uint32_t palette_add[4];         // pixel_base + palette x 4, in all four bytes
};

Tile_Row_Source tile_row_source(const uint8_t* tile_cache, const int32_t* chr_pages,
                                bool upper_half, uint32_t pixel_base) {
    Tile_Row_Source src;
    const int first_slot = upper_half ? 4 : 0;
    for (int s = 0; s < 4; s++)
        src.pattern_slots[s] = tile_cache + (chr_pages[first_slot + s] + (first_slot + s) * 1024);
    for (uint32_t p = 0; p < 4; p++) src.palette_add[p] = pixel_base + p * 0x04040404;
    return src;
}

// n tiles of one nametable row from column cx on, rows fine_y .. fine_y +
// lines - 1 of each tile, 8 pixels per tile from out on. Aligned: the
// renderer's hottest loop ran up to 18% slower when unrelated code moved it.
[[gnu::aligned(64)]] inline void draw_tile_run(const Tile_Row_Source& src, const uint8_t* page,
                                               uint32_t coarse_y, uint32_t cx, int n, uint8_t* out,
                                               int fine_y, int lines, int32_t pitch) {
    const uint8_t* names = page + coarse_y * 32;
    const uint8_t* attrs = page + 960 + (coarse_y >> 2) * 8;
    const uint32_t attr_shift = (coarse_y & 2) * 2;
    if (lines == 1) {
        // The common case of games that change the scroll every line.
        const int word = (fine_y >> 1) * 4;
        const int shift = (fine_y & 1) * 2;
        for (int i = 0; i < n; i++, cx++, out += 8) {
            uint32_t name = names[cx];
            uint32_t add = src.palette_add[(attrs[cx >> 2] >> (attr_shift + (cx & 2))) & 3];
            uint32_t w = load32(src.pattern_slots[name >> 6] + (name & 63) * 16 + word);
            store32(out, ((w >> (4 + shift)) & 0x03030303) + add);
            store32(out + 4, ((w >> shift) & 0x03030303) + add);
        }
        return;
    }
    for (int i = 0; i < n; i++, cx++, out += 8) {
        uint32_t name = names[cx];
        uint32_t add = src.palette_add[(attrs[cx >> 2] >> (attr_shift + (cx & 2))) & 3];
        const uint8_t* tile = src.pattern_slots[name >> 6] + (name & 63) * 16;
        uint8_t* p = out;
        int y = fine_y;
        const int end = fine_y + lines;
        if (y & 1) {
            uint32_t w = load32(tile + (y >> 1) * 4);
            store32(p, ((w >> 6) & 0x03030303) + add);
            store32(p + 4, ((w >> 2) & 0x03030303) + add);
            y++;
            p += pitch;
        }
        // Two rows from each cache word.
        for (; y + 1 < end; y += 2, p += 2 * pitch) {
            uint32_t w = load32(tile + (y >> 1) * 4);
            store32(p, ((w >> 4) & 0x03030303) + add);
            store32(p + 4, (w & 0x03030303) + add);
            store32(p + pitch, ((w >> 6) & 0x03030303) + add);
            store32(p + pitch + 4, ((w >> 2) & 0x03030303) + add);
        }
        if (y < end) {
            uint32_t w = load32(tile + (y >> 1) * 4);
            store32(p, ((w >> 4) & 0x03030303) + add);
            store32(p + 4, (w & 0x03030303) + add);
        }
    }
}

} // namespace

void Nes_Picture_Unit::render_lines(int first, int count) {
    // A new snapshot for the first line shown and after every palette change;
    // a frame that shows nothing still gets one at its end.
    if ((first + count >= visible_lines && palette_used == 0) || (r.mask & palette_dirty)) {
        palette_dirty = 0;
        record_palette();
    }

    if (watch_latch_tiles) {
        render_latched_lines(first, count);
        return;
    }

    if (output_pixels) {
        draw_lines(first, count, output_pixels + first * output_pitch, output_pitch,
                   pass_background);
        return;
    }

    // No picture: draw only the lines where sprite 0 lies, until its hit is
    // known. The sprite pass is left out; it cannot change the hit.
    if (sprite0_hit_time != 0) return;
    int y = sprite_memory[0];
    if (first + count < y || (r.mask & 0x18) != 0x18) return;
    int skip = std::min(std::max(0, y + 1 - first), count);
    int lines = std::min(count - skip, (r.control & 0x20) ? 16 : 8);
    if (lines > 0) {
        step_scroll_lines(skip);
        draw_lines(first + skip, lines, scratch(), scratch_pitch, pass_background);
    }
}

// Boards with CHR latches: every line is drawn on its own, with a picture or
// without one (into the scratch rows), so that the tiles it fetches move the
// latches in the same order either way; then the next line's sprite patterns
// are fetched, as at the end of a line.
void Nes_Picture_Unit::render_latched_lines(int first, int count) {
    // The sprites each line fetches: at most eight, in sprite memory order,
    // for the lines first .. first + count (the last one's are fetched at
    // the end of the line before). Sprite memory and the sprite size stay as
    // they are for these lines. Only tiles $FD and $FE (an 8x16 sprite's pair
    // from $FC or $FE) move a latch: without one, no line needs its sprites.
    const int lines = std::min(count + 1, visible_lines - first);
    uint8_t found[visible_lines] = {};
    uint8_t sprites[visible_lines][8];
    bool may_latch = false;
    for (int s = 0; s < 64; s++) may_latch |= (sprite_memory[4 * s + 1] & 0xFC) == 0xFC;
    if (may_latch) {
        const int h = (r.control & 0x20) ? 16 : 8;
        for (int s = 0; s < 64; s++) {
            int top = sprite_memory[4 * s] + 1 - first;
            for (int i = std::max(top, 0); i < std::min(top + h, lines); i++)
                if (found[i] < 8) sprites[i][found[i]++] = uint8_t(s);
        }
    }
    if (first == 0) fetch_sprite_latches(0, sprites[0], found[0]);
    for (int line = first; line < first + count; line++) {
        uint8_t* row = output_pixels ? output_pixels + line * output_pitch : scratch();
        int32_t pitch = output_pixels ? output_pitch : int32_t(scratch_pitch);
        draw_lines(line, 1, row, pitch, pass_background);
        // Hidden background is still fetched while sprites are shown.
        if ((r.mask & 0x18) == 0x10) latched_background_line(nullptr);
        step_scroll_lines(1);
        int next = line + 1 - first;
        if (next < lines) fetch_sprite_latches(line + 1, sprites[next], found[next]);
    }
}

void Nes_Picture_Unit::latch_tile_fetched(uint32_t address) {
    if (Nes_Mapper* mapper = machine->mapper()) mapper->on_pattern_fetch(address);
}

// One line of background from v: the 34 tiles the line fetches, of which the
// visible ones are drawn into row (when not null), each through the banks as
// the tiles before it left them. Only tiles $FD and $FE move the latches, so
// the tiles between them are drawn as a run through the same banks.
void Nes_Picture_Unit::latched_background_line(uint8_t* row) {
    const int clip = (r.mask & 0x02) ? 0 : 1;
    const int fine_x = r.fine_x & 7;
    const int last_drawn = 31 + (fine_x != 0);
    const uint32_t addr = r.vram_addr & 0x7FFF;
    const uint32_t fine_y = addr >> 12;
    const uint32_t coarse_y = (addr >> 5) & 31;
    const uint32_t slot = (addr >> 10) & 3;
    const uint32_t first_column = addr & 31;
    const uint32_t half = (r.control & 0x10) ? 0x1000 : 0;
    // Tile k is column first_column + k: in the slot of v up to its right
    // edge, then in the horizontally adjacent one, and on past that back in
    // the first.
    const uint8_t* pages[2] = {nt_pages[slot], nt_pages[slot ^ 1]};
    auto page_of = [&](int k) { return pages[((first_column + uint32_t(k)) >> 5) & 1]; };
    auto name_of = [&](int k) {
        return uint32_t(page_of(k)[coarse_y * 32 + ((first_column + uint32_t(k)) & 31)]);
    };

    for (int k = 0; k < 34;) {
        int trigger = k;
        while (trigger < 34 && name_of(trigger) - 0xFD >= 2) trigger++;
        if (row) {
            const Tile_Row_Source src =
                tile_row_source(tile_bitmap_cache, chr_pages, r.control & 0x10, pixel_base);
            // Up to the trigger itself, in runs that stay within one slot.
            int to = std::min(std::min(trigger, 33), last_drawn);
            for (int from = std::max(k, clip); from <= to;) {
                int n = std::min(to + 1 - from, 32 - int((first_column + uint32_t(from)) & 31));
                draw_tile_run(src, page_of(from), coarse_y, (first_column + uint32_t(from)) & 31, n,
                              row + 8 + 8 * from - fine_x, int(fine_y), 1, 0);
                from += n;
            }
        }
        if (trigger == 34) break;
        latch_tile_fetched(half | (name_of(trigger) << 4) | 8 | fine_y);
        k = trigger + 1;
    }
}

// The pattern fetches of the sprites on line, the sprites given in the order
// they are fetched. Approximation: all of a line's sprites are drawn with the
// banks from before its first fetch, so a latch one of them moves shows from
// the next line on.
void Nes_Picture_Unit::fetch_sprite_latches(int line, const uint8_t* sprites, int count) {
    // Recorded also while nothing is shown: the sprites may be switched on
    // before the line is drawn.
    std::memcpy(sprite_line_pages[line], chr_pages, sizeof chr_pages);
    if (!(r.mask & 0x18)) return;
    const int h = (r.control & 0x20) ? 16 : 8;
    for (int i = 0; i < count; i++) {
        const uint8_t* e = sprite_memory + 4 * sprites[i];
        int k = line - (e[0] + 1);
        int row = (e[2] & 0x80) ? h - 1 - k : k;
        uint32_t a = sprite_tile_address(e[1]) + uint32_t(row >> 3) * 16;
        uint32_t name = (a >> 4) & 0xFF;
        if (name == 0xFD || name == 0xFE) latch_tile_fetched(a | 8 | uint32_t(row & 7));
    }
}

void Nes_Picture_Unit::record_palette() {
    if (!palette_out || palette_base < 0 || palette_used + 64 > palette_capacity ||
        palette_base + palette_used + 64 > 256)
        return; // the last block stays in use
    pixel_base = uint32_t(palette_base + palette_used) * 0x01010101;
    uint16_t* out = palette_out + palette_used;
    int keep = (r.mask & 0x01) ? 0x30 : 0x3F; // greyscale
    int emphasis = (r.mask & 0xE0) << 1;
    for (int i = 0; i < 32; i++) out[i] = uint16_t((r.palette[i] & keep) | emphasis);
    // Colour 0 of every palette shows the backdrop.
    for (int i = 4; i < 32; i += 4) out[i] = out[0];
    // Covered pixels (bit 5) keep their colour.
    std::memcpy(out + 32, out, 32 * sizeof(uint16_t));
    palette_used += 64;
}

void Nes_Picture_Unit::draw_lines(int first, int count, uint8_t* rows, int32_t pitch, int passes) {
    render_row = rows;
    render_pitch = pitch;
    render_first = first;

    int shown = (r.mask >> 3) & 3;            // bit 0 background, bit 1 sprites
    int hidden_left = (~r.mask >> 1) & shown; // shown, but not in the left 8 pixels
    if (!(shown & 1)) {
        hidden_left |= 1;
        if (passes & pass_background) fill_backdrop(count);
    }
    if (first == 0 && (passes & pass_background))
        std::memset(line_sprite_count, 64 - sprite_limit, sizeof line_sprite_count);
    if (!(shown & passes)) return;
    if (tiles_dirty && chr_writable()) {
        tiles_dirty = 0;
        convert_dirty_tiles();
    }

    if ((passes & pass_background) && (shown & 1)) {
        draw_background(count);
        // Also when the sprites' left column is hidden too: the sprite pass may
        // come after a $2001 change and must not find last frame's pixels there.
        if (!(r.mask & 0x02)) clip_left_column(count);
        if (sprite0_hit_time == 0 && first + count >= sprite_memory[0] && (r.mask & 0x18) == 0x18)
            find_sprite_zero(first, first + count);
    }

    if ((passes & pass_sprites) && (shown & 2)) {
        uint8_t* saved = scratch();
        if (hidden_left == 2) {
            for (int i = 0; i < count; i++) std::memcpy(saved + 8 * i, rows + i * pitch + 8, 8);
        }
        draw_sprites(first, first + count);
        if (hidden_left == 2) {
            for (int i = 0; i < count; i++) std::memcpy(rows + i * pitch + 8, saved + 8 * i, 8);
        }
        if (hidden_left == 3) clip_left_column(count);
    }
}

void Nes_Picture_Unit::fill_backdrop(int count) {
    int value = pixel_base & 0xFF;
    // With rendering off and v in palette RAM, the PPU shows that entry.
    if ((r.vram_addr & 0x3F00) == 0x3F00) {
        uint32_t a = r.vram_addr;
        value += (a & 3) ? int(a & 0x1F) : int(a & 0x0F);
    }
    for (int i = 0; i < count; i++) std::memset(render_row + i * render_pitch + 8, value, 256);
}

void Nes_Picture_Unit::clip_left_column(int count) {
    for (int i = 0; i < count; i++)
        std::memset(render_row + i * render_pitch + 8, int(pixel_base & 0xFF), 8);
}

namespace {

// v for the line lines below the one at addr: the horizontal bits from t,
// fine Y and coarse Y stepped on (coarse Y 29 moves to the nametable below,
// 31 wraps without).
inline uint32_t address_lines_on(uint32_t addr, uint32_t t, int lines) {
    uint32_t next = ((addr & ~0x041Fu) | (t & 0x041F)) + uint32_t(lines) * 0x1000;
    if (next & 0x8000) {
        next &= 0x0FFF;
        uint32_t coarse_y = (next >> 5) & 31;
        next &= ~0x03E0u;
        if (coarse_y == 29)
            next ^= 0x800;
        else
            next |= ((coarse_y + 1) & 31) << 5;
    }
    return next;
}

} // namespace

void Nes_Picture_Unit::draw_background(int count) {
    if (watch_latch_tiles) {
        // Lines come one at a time here.
        latched_background_line(render_row);
        return;
    }
    const int clip = (r.mask & 0x02) ? 0 : 1;
    const int fine_x = r.fine_x & 7;
    const uint32_t t = r.vram_temp;
    uint8_t* row = render_row + 8 + 8 * clip - fine_x;
    uint32_t addr = r.vram_addr & 0x7FFF;
    if (board_adjusts_tiles) {
        // The board sees each line's tiles.
        for (int i = 0; i < count; i++, row += render_pitch) {
            board_background_line(row, addr, render_first + i);
            addr = address_lines_on(addr, t, 1);
        }
        return;
    }

    const int tiles = 32 - clip + (fine_x != 0);
    const Tile_Row_Source src =
        tile_row_source(tile_bitmap_cache, background_pages(), r.control & 0x10, pixel_base);

    while (count > 0) {
        int fine_y = int(addr >> 12);
        int lines = std::min(8 - fine_y, count);
        // Each line after the first starts from t's horizontal bits (the step
        // at every line's end copies them), so only the first may differ.
        if ((addr ^ t) & 0x041F) lines = 1;
        uint32_t next = address_lines_on(addr, t, lines);

        // Tiles from the first column on to the slot's right edge, then on
        // from the left edge of the horizontally adjacent slot.
        const uint32_t coarse_y = (addr >> 5) & 31;
        const uint32_t slot = (addr >> 10) & 3;
        const uint32_t first_column = (addr & 31) + uint32_t(clip);
        const int in_first = std::min(tiles, std::max(0, 32 - int(first_column)));
        draw_tile_run(src, nt_pages[slot], coarse_y, first_column, in_first, row, fine_y, lines,
                      render_pitch);
        draw_tile_run(src, nt_pages[slot ^ 1], coarse_y, first_column < 32 ? 0 : first_column - 32,
                      tiles - in_first, row + 8 * in_first, fine_y, lines, render_pitch);

        row += lines * render_pitch;
        count -= lines;
        addr = next;
    }
}

// One line of background from addr (v for the line) through the board: the 34
// tiles the line fetches as the nametables and banks give them, then as the
// board changes them, drawn from row (pixel 0 of the first whole tile shown).
void Nes_Picture_Unit::board_background_line(uint8_t* row, uint32_t addr, int line) {
    background_tile_t tiles[34];
    const uint32_t fine_y = addr >> 12;
    const uint32_t coarse_y = (addr >> 5) & 31;
    const uint32_t slot = (addr >> 10) & 3;
    const uint32_t half = (r.control & 0x10) ? 0x1000 : 0;
    const int32_t* pages = background_pages();
    for (uint32_t k = 0; k < 34; k++) {
        uint32_t column = (addr & 31) + k;
        uint32_t s = (column & 32) ? slot ^ 1 : slot;
        const uint8_t* page = nt_pages[s];
        uint32_t cx = column & 31;
        background_tile_t& tile = tiles[k];
        tile.name_address = uint16_t(0x2000 | (s << 10) | (coarse_y << 5) | cx);
        tile.name = page[coarse_y * 32 + cx];
        uint32_t attr = page[960 + (coarse_y >> 2) * 8 + (cx >> 2)];
        tile.palette = uint8_t((attr >> (((coarse_y & 2) * 2) + (cx & 2))) & 3);
        uint32_t a = half | (uint32_t(tile.name) << 4);
        tile.pattern = pages[a >> 10] + int32_t(a);
        tile.row = uint8_t(fine_y);
    }
    if (Nes_Mapper* mapper = machine->mapper()) mapper->adjust_background_tiles(line, tiles);

    // Tile k starts at pixel 8 k - fine X; row points at the first one drawn.
    const int clip = (r.mask & 0x02) ? 0 : 1;
    const int last_drawn = 31 + ((r.fine_x & 7) != 0);
    uint8_t* out = row;
    for (int k = clip; k <= last_drawn; k++, out += 8) {
        const background_tile_t& tile = tiles[k];
        int32_t pattern = tile.pattern;
        if (pattern < 0 || pattern > chr_size + blank_chr_size - 16) pattern = 0;
        uint32_t w = load32(tile_bitmap_cache + (pattern & ~15) + (tile.row >> 1) * 4);
        int shift = (tile.row & 1) * 2;
        uint32_t add = pixel_base + uint32_t(tile.palette & 3) * 0x04040404;
        store32(out, ((w >> (4 + shift)) & 0x03030303) + add);
        store32(out + 4, ((w >> shift) & 0x03030303) + add);
    }
}

uint32_t Nes_Picture_Unit::sprite_tile_address(uint32_t tile) const {
    if (r.control & 0x20) return ((tile & 1) << 12) | ((tile & 0xFE) << 4);
    return ((r.control & 0x08u) << 9) | (tile << 4);
}

const uint8_t* Nes_Picture_Unit::sprite_pattern(const uint8_t* entry, const int32_t* pages) const {
    uint32_t a = sprite_tile_address(entry[1]);
    const uint8_t* cache = (entry[2] & 0x40) ? mirrored_tile_cache : tile_bitmap_cache;
    return cache + (pages[a >> 10] + int32_t(a));
}

int Nes_Picture_Unit::first_opaque_row() const {
    const int h = (r.control & 0x20) ? 16 : 8;
    const uint32_t a = sprite_tile_address(sprite_memory[1]);
    // Counted in drawn order: a vertically flipped sprite shows its last row first.
    const bool vflip = sprite_memory[2] & 0x80;
    const int32_t* pages = sprite_pages();
    for (int k = 0; k < h; k++) {
        int row = vflip ? h - 1 - k : k;
        uint32_t p = a + (row >> 3) * 16 + (row & 7);
        if (pattern_byte(p, pages) | pattern_byte(p + 8, pages)) return k;
    }
    return h;
}

void Nes_Picture_Unit::draw_sprites(int first, int end) {
    const int h = (r.control & 0x20) ? 16 : 8;
    const int32_t* pages = sprite_pages();
    for (int s = 0; s < 64; s++) {
        const uint8_t* e = sprite_memory + 4 * s;
        int top = e[0] + 1;
        int lo = std::max(top, first);
        int hi = std::min(top + h, end);
        if (lo >= hi) continue;

        const uint8_t* pattern = sprite_pattern(e, pages);
        const int attr = e[2];
        const uint32_t add = pixel_base + uint32_t(4 + (attr & 3)) * 0x04040404;
        const bool behind = attr & 0x20;
        const bool vflip = attr & 0x80;
        uint8_t* line = render_row + (lo - render_first) * render_pitch + 8 + e[3];
        for (int y = lo; y < hi; y++, line += render_pitch) {
            uint8_t& sprites_here = line_sprite_count[y];
            bool drawn = sprites_here < 64;
            sprites_here++;
            if (!drawn) continue; // past the per-line limit
            int k = y - top;
            int row = vflip ? h - 1 - k : k;
            if (watch_latch_tiles) pattern = sprite_pattern(e, sprite_line_pages[y]);
            uint32_t left, right;
            tile_row(pattern + (row >> 3) * 16, row & 7, &left, &right);
            if (behind) {
                composite_behind(line, left, add);
                composite_behind(line + 4, right, add);
            } else if (left | right) {
                composite_front(line, left, add);
                composite_front(line + 4, right, add);
            }
        }
    }
}

void Nes_Picture_Unit::find_sprite_zero(int first, int end) {
    const int y = sprite_memory[0];
    const int x = sprite_memory[3];
    const int top = y + 1;
    const int h = (r.control & 0x20) ? 16 : 8;
    if (end - top <= 0) return;
    const int skip = std::max(0, first - top);
    const int last = std::min(end - top, h);   // sprite rows [skip, last) are drawn now
    if (end - top >= h) sprite0_hit_time = -1; // the whole sprite is examined in this call

    int col_begin = 0;
    if (x < 8 && (r.mask & 0x1E) != 0x1E) col_begin = 8 - x; // a left column is hidden
    // Pixel 255 never hits.
    const int col_end = std::min(8, 255 - x);
    if (col_begin >= col_end) return;

    const uint8_t* pattern = sprite_pattern(sprite_memory, sprite_pages());
    const bool vflip = sprite_memory[2] & 0x80;
    for (int k = skip; k < last; k++) {
        int row = vflip ? h - 1 - k : k;
        uint32_t left, right;
        tile_row(pattern + (row >> 3) * 16, row & 7, &left, &right);
        if (!(left | right)) continue;
        const uint8_t* pic = render_row + (top + k - render_first) * render_pitch + 8 + x;
        uint32_t hits_left = nonzero_bytes(left) & nonzero_bytes(load32(pic));
        uint32_t hits_right = nonzero_bytes(right) & nonzero_bytes(load32(pic + 4));
        uint64_t hits = uint64_t(hits_left) | (uint64_t(hits_right) << 32);
        hits &= (col_end >= 8 ? ~0ull : (1ull << (8 * col_end)) - 1) & (~0ull << (8 * col_begin));
        if (hits) {
            int column = __builtin_ctzll(hits) / 8;
            sprite0_hit_time = (top + k) * hit_line_clocks + x + column;
            return;
        }
    }
}

// Tile caches

void Nes_Picture_Unit::convert_tile(int tile, const uint8_t* src) {
    uint8_t* plain = tile_bitmap_cache + 16 * tile;
    uint8_t* mirrored = mirrored_tile_cache + 16 * tile;
    for (int k = 0; k < 4; k++) {
        uint32_t p0a = src[2 * k], p0b = src[2 * k + 1];
        uint32_t p1a = src[8 + 2 * k], p1b = src[8 + 2 * k + 1];
        store32(plain + 4 * k,
                spread[p0a] | (spread[p1a] << 1) | (spread[p0b] << 2) | (spread[p1b] << 3));
        store32(mirrored + 4 * k, spread_mirrored[p0a] | (spread_mirrored[p1a] << 1) |
                                      (spread_mirrored[p0b] << 2) | (spread_mirrored[p1b] << 3));
    }
}

void Nes_Picture_Unit::convert_tiles(int32_t begin, int32_t end) {
    int first = std::max(0, begin) / 16;
    int last = std::min((end + 15) / 16, chr_size / 16);
    for (int tile = first; tile < last; tile++) convert_tile(tile, chr_data + 16 * tile);
}

void Nes_Picture_Unit::convert_dirty_tiles() {
    // One bit per tile of the board's CHR RAM, which starts at chr_ram_offset.
    for (int i = 0; i < chr_ram_bytes / 128; i += 4) {
        if (!load32(dirty_tile_bits + i)) continue;
        for (int j = i; j < i + 4; j++) {
            uint32_t bits = dirty_tile_bits[j];
            dirty_tile_bits[j] = 0;
            while (bits) {
                int k = __builtin_ctz(bits);
                bits &= bits - 1;
                int tile = chr_ram_offset / 16 + 8 * j + k;
                convert_tile(tile, chr_data + 16 * tile);
            }
        }
    }
}
