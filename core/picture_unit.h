// The picture unit as the CPU and the board reach it: registers $2000-$2007,
// nametable and palette RAM, sprite memory and DMA, the patterns behind the
// board's CHR banks, vertical blank with its NMI, sprite-0 hit and overflow.
//
// Stepping it clock by clock would cost most of the emulator's time, so it
// sleeps on a timeline of what is due next (in PPU clocks, three to a CPU
// clock) and wakes only for an access whose result, or whose effect on the
// picture, depends on the time: then it settles the due events and draws
// every background line whose clock has passed. Sprites follow in batches
// once their lines' background is down (core/picture_render.cpp).
//
// PPU clocks within a frame: clock 0 is the setting of the vertical-blank flag;
// the pre-render line starts at 6820, visible line L at 7161 + 341 L, the
// post-render line at 89001. A frame is 89342 clocks, or 89341 when the
// skipped clock of an odd frame with background display applies.
#pragma once

#include <cstdint>

#include "core/nes_types.h"
#include "io/nes_state.h"

class Nes_Machine;
class Nes_Snapshot;

// One background tile of a line as the picture unit fetches it, for a board
// that changes what some tiles show (MMC5: extended attributes, the split
// screen). The board may replace the palette, the row and the pattern.
struct background_tile_t {
    uint16_t name_address; // PPU address of the name byte ($2000-$2FFF)
    uint8_t name;          // the name byte
    uint8_t palette;       // 0-3
    int32_t pattern;       // CHR offset of the tile's 16 bytes
    uint8_t row;           // the tile row fetched, 0-7
};

class Nes_Picture_Unit {
public:
    Nes_Picture_Unit();
    ~Nes_Picture_Unit();
    Nes_Picture_Unit(const Nes_Picture_Unit&) = delete;
    Nes_Picture_Unit& operator=(const Nes_Picture_Unit&) = delete;

    // Registers (snapshot block "PPUR"): the first member of the object.
    ppu_regs_t r;

    // The frame's colour codes, set by the facade before each frame. Pixel
    // bytes index palette_out[-palette_base ...]; one 64-entry block is written
    // per palette snapshot, at most palette_capacity entries in all.
    uint16_t* palette_out = nullptr;
    int32_t palette_base = 0; // multiple of 64
    int32_t palette_capacity = 0;
    int32_t palette_used = 0; // entries written this frame: 0, 64, 128, ...

    // The picture for this frame: rows of output_pitch bytes, pixel x of line
    // L at output_pixels + L * output_pitch + 8 + x. Null: no picture wanted.
    uint8_t* output_pixels = nullptr;
    int32_t output_pitch = 0;

    int32_t chroma_phase = 0; // colour-burst phase 0-2 of the frame just run
    Nes_Machine* machine = nullptr;

    // CHR RAM: 8 KB on most boards, up to 32 KB on the boards that bank it.
    enum {
        sprite_memory_size = 256,
        nametable_ram_size = 0x1000,
        chr_ram_size = 0x2000,
        chr_ram_max = 0x8000,
        blank_chr_size = 0x400,
    };
    enum { visible_lines = 240, scratch_pitch = 272, scratch_rows = 16 };

    // Called by the machine.
    // size 0: CHR RAM of ram_size bytes (8-32 KB, whole KB). ram_beside_rom:
    // the board has 8 KB of CHR RAM as well as the ROM (TQROM); both then lie
    // in one block, the RAM after the ROM.
    emu_error_t load_chr(const uint8_t* chr_rom, int32_t size, int32_t ram_size = chr_ram_size,
                         bool ram_beside_rom = false);
    void close_chr(); // frees the tile caches
    void reset(bool full);
    cpu_time_t start_frame(uint32_t carried); // CPU time at which the frame's CPU run starts
    int32_t finish_frame(cpu_time_t end);     // PPU clocks carried into the next frame
    int reg_read(uint32_t address, cpu_time_t time);
    int status_read(cpu_time_t time);
    // The last time up to which status reads, made at times from first on,
    // return the status byte as it is and change nothing but the write
    // toggle; before first when the next read may change something.
    cpu_time_t status_steady_until(cpu_time_t first) const;
    void reg_write(cpu_time_t time, uint32_t address, int data);
    int write_vram_data(int data); // old v XOR new v
    void copy_sprite_page(cpu_time_t time, const uint8_t* source);
    void save_state(Nes_Snapshot* out) const;
    void load_state(const Nes_Snapshot& in);

    // Called from outside only when time > next_line_event / next_sprite_event.
    void catch_up_lines(cpu_time_t time);
    void catch_up_sprites(cpu_time_t time);
    // Pattern space address .. address + size (multiples of 1 KB) shows CHR
    // from offset on, wrapped at the end of the CHR.
    void select_chr(uint32_t address, uint32_t size, int32_t offset);
    // The same for one of the tables of a board with separate sprite banks.
    enum chr_table { chr_for_access, chr_for_sprites, chr_for_background };
    void select_chr(chr_table table, uint32_t address, uint32_t size, int32_t offset);
    // Slots of pattern space (as select_chr) that read as $FF bytes and ignore
    // writes: a board that cuts its CHR off.
    void blank_chr(uint32_t address, uint32_t size);
    // Nametable RAM pages (0-3) for the slots at $2000, $2400, $2800, $2C00.
    void set_nametable_pages(int p0, int p1, int p2, int p3);
    // The four slots on four 1 KB pages of CHR RAM from offset on (a board
    // whose one RAM chip holds both patterns and nametables).
    void set_nametables_in_chr_ram(int32_t offset);
    // The slot (0-3) on the 1 KB of CHR RAM from offset on, which may also be
    // pattern memory: writes through the slot reach the tiles too.
    void set_nametable_in_chr_ram(int slot, int32_t offset);
    // The slot (0-3) shows 1 KB of CHR ROM from offset on (wrapped), read
    // only, until the next set_nametable_pages; without CHR ROM it keeps its
    // page.
    void set_nametable_rom(int slot, int32_t offset);
    // The slot (0-3) shows the board's own 1 KB page, read only, until the
    // next set_nametable_pages. The board keeps the page while it is shown.
    void set_nametable_memory(int slot, const uint8_t* page);

    // Timeline, in CPU clocks from the frame's start unless named a clock.
    cpu_time_t vblank_due = never;        // the frame's length
    cpu_time_t nmi_due = never;           // pending NMI, taken by the machine
    cpu_time_t next_line_event = never;   // catch_up_lines has work after this
    cpu_time_t next_sprite_event = never; // catch_up_sprites has work after this
    // The sprite-0 hit of this frame: 0 while unsearched, -1 when there is
    // none, else its PPU clock less 7159.
    int32_t sprite0_hit_time = 0;
    int32_t clock_phase = 0;            // PPU clock at CPU time 0 of the frame, 0-2
    int32_t vbl_overshoot = 0;          // 3 * vblank_due + clock_phase - 89341
    uint32_t status_clear_mask = ~0u;   // clears bits 7-5 once at the end of vblank
    int32_t next_render_clock = 0;      // PPU clock at which the next line is drawn
    int32_t next_increment_clock = 0;   // PPU clock of the pending per-line scroll step
    int32_t lines_rendered = 0;         // 0-240
    int32_t frame_stage = 0;            // 0 before v = t, 1 before the length decision, 2 after
    int32_t sprite_lines_done = 0;      // lines whose sprites are drawn
    cpu_time_t status_stable_until = 0; // status reads before this need no update
    cpu_time_t sprite0_check_time = 0;  // when the sprite-0 hit must next be examined
    uint8_t vbl_done = 0;               // the flag was raised (or suppressed) this frame

    // Video memory.
    uint8_t sprite_memory[sprite_memory_size];
    uint8_t* nt_pages[4] = {};         // 1 KB pages of nametable RAM seen at $2000-$2FFF
    uint8_t nt_rom_slots = 0;          // bit per slot: its page is CHR ROM, writes do nothing
    int32_t chr_pages[8] = {};         // per 1 KB slot: CHR offset minus the slot's address
    const uint8_t* chr_data = nullptr; // CHR ROM, or chr_ram
    uint8_t* chr_ram = nullptr; // chr_ram_max bytes inside the vram block, or after the ROM copy
    int32_t chr_ram_offset = 0; // with RAM beside the ROM: where the RAM starts, else 0
    int32_t chr_size = 0; // all CHR bytes (ROM, RAM or both); the caches' blank page lies after
    int32_t chr_ram_bytes = chr_ram_size; // the board's CHR RAM; snapshots carry this much
    uint8_t chr_is_ram = 0;
    // Some CHR can be written through $2007: all of it, or the RAM beside the ROM.
    bool chr_writable() const { return chr_is_ram || chr_ram_offset; }
    // Bytes of CHR RAM a snapshot of the loaded board carries (0 with CHR ROM
    // alone).
    int32_t chr_state_size() const { return chr_writable() ? chr_ram_bytes : 0; }
    // Set by boards whose CHR banks switch when the picture unit fetches tile
    // $FD or $FE (MMC2, MMC4): the board's on_pattern_fetch then hears of the
    // fetch of each such tile's upper plane, from rendering and from $2007
    // reads, and lines are drawn one at a time so that a switch in the middle
    // of a line shows.
    bool watch_latch_tiles = false;
    // With watch_latch_tiles: the CHR pages when each line's sprite patterns
    // were fetched (at the end of the line before), for the sprite pass.
    int32_t sprite_line_pages[visible_lines][8];
    // Set by boards that bank 8x16 sprites apart from the background (MMC5):
    // with bit 5 of the control register set, sprites are drawn through
    // sprite_chr_pages and the background through background_chr_pages.
    // chr_pages stays what $2007 reaches and what both use with 8x8 sprites.
    bool separate_sprite_chr = false;
    int32_t sprite_chr_pages[8] = {};
    int32_t background_chr_pages[8] = {};
    // Set by boards that change the background tiles a line fetches (MMC5):
    // the board's adjust_background_tiles sees every line's 34 tiles before
    // they are drawn.
    bool board_adjusts_tiles = false;

    // Nametable pages 2-3 can hold state: a four-screen board or a slot that
    // has pointed at them since power-on. Snapshots then carry all 4 KB.
    bool upper_pages_used = false;

    int32_t vram_increment = 1; // 1 or 32, from $2000 bit 2
    uint32_t pixel_base = 0;    // current palette block start, in all four bytes
    int32_t palette_dirty = 0;  // 0x18 when a new palette snapshot is due
    int32_t sprite_limit = 8;   // sprites drawn per line
    uint8_t tiles_dirty = 0;
    uint8_t dirty_tile_bits[chr_ram_max / 128]; // one bit per 16-byte tile of CHR RAM
    uint8_t line_sprite_count[visible_lines];

    // The pattern byte at PPU address a ($0000-$1FFF).
    int pattern_byte(uint32_t a) const { return pattern_byte(a, chr_pages); }
    // The same through a table of CHR pages.
    int pattern_byte(uint32_t a, const int32_t* pages) const {
        int32_t offset = pages[(a >> 10) & 7] + int32_t(a & 0x1FFF);
        return offset < chr_size ? chr_data[offset] : 0xFF;
    }
    const uint8_t* nametable_ram() const { return vram; }
    // 1 KB page (0-3) of nametable RAM, for a board that keeps its own RAM
    // there (MMC5's extended RAM is page 2); null before a cartridge.
    uint8_t* nametable_page(int page) { return vram ? vram + 1024 * (page & 3) : nullptr; }

    const int32_t* sprite_pages() const {
        return separate_sprite_chr && (r.control & 0x20) ? sprite_chr_pages : chr_pages;
    }
    const int32_t* background_pages() const {
        return separate_sprite_chr && (r.control & 0x20) ? background_chr_pages : chr_pages;
    }

private:
    void lines_due(cpu_time_t a) {
        if (a > next_line_event) catch_up_lines(a);
    }
    void sprites_due(cpu_time_t a) {
        if (a > next_sprite_event) catch_up_sprites(a);
    }
    // Every slot on nametable RAM page 0, none on CHR ROM.
    void nametables_to_page_0();
    void step_scroll_lines(int n);
    void update_status(cpu_time_t a);
    void check_sprite_zero(cpu_time_t a);
    void raise_vblank(cpu_time_t a);
    void a12_rise();
    void map_straight();
    void drop_board_hooks(); // the flags a board sets in its rebuild_banks
    void mark_all_tiles_dirty();
    // The tile holding CHR RAM byte offset needs decoding again.
    void mark_tile_dirty(int32_t offset) {
        dirty_tile_bits[offset >> 7] |= uint8_t(1 << ((offset >> 4) & 7));
        tiles_dirty = 1;
    }

    // Renderer (core/picture_render.cpp).
    void render_lines(int first, int count);
    void draw_lines(int first, int count, uint8_t* rows, int32_t pitch, int passes);
    void record_palette();
    void fill_backdrop(int count);
    void clip_left_column(int count);
    void draw_background(int count);
    void draw_sprites(int first, int end);
    void find_sprite_zero(int first, int end);
    // The PPU address of a sprite's pattern; an 8x16 sprite's two tiles lie
    // there, 32 bytes in a row.
    uint32_t sprite_tile_address(uint32_t tile) const;
    const uint8_t* sprite_pattern(const uint8_t* entry, const int32_t* pages) const;
    void render_latched_lines(int first, int count);
    void board_background_line(uint8_t* row, uint32_t addr, int line);
    void latched_background_line(uint8_t* row);
    void fetch_sprite_latches(int line, const uint8_t* sprites, int count);
    void latch_tile_fetched(uint32_t address);
    int first_opaque_row() const;
    void convert_tile(int tile, const uint8_t* src);
    void convert_tiles(int32_t begin, int32_t end);
    void convert_dirty_tiles();
    uint8_t* scratch() const { return vram + nametable_ram_size + chr_ram_max; }

    enum { pass_background = 1, pass_sprites = 2 };

    uint8_t* vram = nullptr; // nametable RAM, CHR RAM, scratch rows
    uint8_t* tile_bitmap_cache = nullptr;
    uint8_t* mirrored_tile_cache = nullptr; // pixels of each row in reverse order
    uint8_t* tile_cache_block = nullptr;
    uint8_t* mixed_chr = nullptr;  // the ROM copy and the RAM of a board that has both
    uint8_t* render_row = nullptr; // row of line render_first in the current drawing call
    int32_t render_pitch = 0;
    int32_t render_first = 0;
};
