#include "core/picture_unit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"
#include "io/snapshot.h"

namespace {

// Palette RAM after power-up on the console the test cartridges were checked on.
constexpr uint8_t power_up_palette[32] = {
    0x0F, 0x01, 0x00, 0x01, 0x00, 0x02, 0x02, 0x0D, 0x08, 0x10, 0x08, 0x24, 0x00, 0x00, 0x04, 0x2C,
    0x00, 0x01, 0x34, 0x03, 0x00, 0x04, 0x00, 0x14, 0x00, 0x3A, 0x00, 0x02, 0x00, 0x20, 0x2C, 0x08,
};

// Timeline landmarks. CPU times count from the frame's start; clocks are PPU clocks.
constexpr cpu_time_t vbl_end_time = 2272;       // flags clear after this (one later at phase 0)
constexpr cpu_time_t overflow_time = 21061;     // approximation: overflow not derived from sprites
constexpr cpu_time_t vbl_race_start = 29770;    // reads after this may meet the vblank flag
constexpr cpu_time_t sprite_write_time = 2407;  // $2004 writes after this touch drawn lines
constexpr int32_t scroll_copy_clock = 7122;     // v = t on the pre-render line
constexpr int32_t length_decision_clock = 7148; // the odd frame's skipped clock is decided
constexpr int32_t first_render_clock = 7221;    // line 0 is drawn
constexpr int32_t first_increment_clock = 7413; // line 0's vertical scroll step
constexpr int32_t last_render_clock = 89001;    // nothing happens after the post-render line starts
constexpr int32_t line_clocks = 341;
constexpr int32_t long_frame_clocks = 89342;
constexpr int32_t hit_clock_origin = 7159;  // hit clock = 7159 + 341 * line + column
constexpr int32_t hit_search_origin = 7500; // = hit_clock_origin + line_clocks

constexpr size_t vram_block_size = Nes_Picture_Unit::nametable_ram_size +
                                   Nes_Picture_Unit::chr_ram_max +
                                   Nes_Picture_Unit::scratch_rows * Nes_Picture_Unit::scratch_pitch;
static_assert(vram_block_size == 41216);

// What a blanked slot reads: the data lines float high.
constexpr uint8_t blank_tile[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

int palette_index(uint32_t address) {
    // Entry 0 of each sprite palette is the same RAM as the background's.
    return (address & 3) ? int(address & 0x1F) : int(address & 0x0F);
}

} // namespace

Nes_Picture_Unit::Nes_Picture_Unit() {
    std::memset(&r, 0, sizeof r);
    std::memset(sprite_memory, 0xFF, sizeof sprite_memory);
    std::memset(dirty_tile_bits, 0xFF, sizeof dirty_tile_bits);
    std::memset(line_sprite_count, 0, sizeof line_sprite_count);
}

Nes_Picture_Unit::~Nes_Picture_Unit() {
    std::free(tile_cache_block);
    std::free(mixed_chr);
    std::free(vram);
}

// CHR and tile caches

emu_error_t Nes_Picture_Unit::load_chr(const uint8_t* chr_rom, int32_t size, int32_t ram_size,
                                       bool ram_beside_rom) {
    chr_ram_bytes = std::clamp<int32_t>(ram_size & ~1023, chr_ram_size, chr_ram_max);
    close_chr();
    if (!vram) {
        vram = static_cast<uint8_t*>(std::malloc(vram_block_size));
        if (!vram) return err_out_of_memory;
        std::memset(vram, 0xFF, vram_block_size);
        chr_ram = vram + nametable_ram_size;
        nametables_to_page_0();
    }
    // Images hold whole 8 KB banks; anything else is cut to whole 1 KB slots so
    // that every bank lies inside the data.
    int32_t usable = chr_rom && size > 0 ? size & ~1023 : 0;
    chr_data = chr_rom;
    chr_size = usable;
    chr_is_ram = 0;
    if (usable == 0) {
        chr_data = chr_ram;
        chr_size = chr_ram_bytes;
        chr_is_ram = 1;
    } else if (ram_beside_rom) {
        mixed_chr = static_cast<uint8_t*>(std::malloc(size_t(usable + chr_ram_bytes)));
        if (!mixed_chr) return err_out_of_memory;
        std::memcpy(mixed_chr, chr_rom, size_t(usable));
        std::memset(mixed_chr + usable, 0xFF, size_t(chr_ram_bytes));
        chr_data = mixed_chr;
        chr_ram = mixed_chr + usable;
        chr_ram_offset = usable;
        chr_size = usable + chr_ram_bytes;
    }
    map_straight();

    size_t cache_bytes = (size_t(chr_size + blank_chr_size) / 16 + 4) * 32;
    tile_cache_block = static_cast<uint8_t*>(std::malloc(cache_bytes));
    if (!tile_cache_block) return err_out_of_memory;
    std::memset(tile_cache_block, 0, cache_bytes);
    // Aligned to 128 bytes inside the allocation (the 4 spare tiles leave
    // room), past its start even when that is aligned already.
    size_t misalign = reinterpret_cast<uintptr_t>(tile_cache_block) & 127;
    tile_bitmap_cache = tile_cache_block + (128 - misalign);
    mirrored_tile_cache = tile_bitmap_cache + chr_size + blank_chr_size;
    for (int32_t tile = chr_size / 16; tile < (chr_size + blank_chr_size) / 16; tile++)
        convert_tile(tile, blank_tile);

    mark_all_tiles_dirty();
    if (!chr_is_ram) {
        tiles_dirty = chr_ram_offset != 0;
        convert_tiles(0, chr_size);
    }
    return nullptr;
}

void Nes_Picture_Unit::close_chr() {
    std::free(tile_cache_block);
    tile_cache_block = nullptr;
    tile_bitmap_cache = nullptr;
    mirrored_tile_cache = nullptr;
    std::free(mixed_chr);
    mixed_chr = nullptr;
    chr_ram_offset = 0;
    if (vram) chr_ram = vram + nametable_ram_size;
    // Never leave a pointer into a cartridge that is going away.
    chr_data = chr_ram;
    chr_size = chr_ram ? chr_ram_bytes : 0;
    chr_is_ram = 1;
    map_straight();
    drop_board_hooks();
    for (int i = 0; i < 4; i++)
        if ((nt_rom_slots >> i) & 1) nt_pages[i] = vram;
    nt_rom_slots = 0;
}

void Nes_Picture_Unit::map_straight() {
    for (int i = 0; i < 8; i++) chr_pages[i] = sprite_chr_pages[i] = background_chr_pages[i] = 0;
}

void Nes_Picture_Unit::drop_board_hooks() {
    watch_latch_tiles = false;
    separate_sprite_chr = false;
    board_adjusts_tiles = false;
}

void Nes_Picture_Unit::mark_all_tiles_dirty() {
    tiles_dirty = 1;
    std::memset(dirty_tile_bits, 0, sizeof dirty_tile_bits);
    std::memset(dirty_tile_bits, 0xFF, size_t(chr_ram_bytes) / 128);
}

void Nes_Picture_Unit::select_chr(uint32_t address, uint32_t size, int32_t offset) {
    select_chr(chr_for_access, address, size, offset);
}

void Nes_Picture_Unit::select_chr(chr_table table, uint32_t address, uint32_t size,
                                  int32_t offset) {
    int32_t* pages = table == chr_for_sprites      ? sprite_chr_pages
                     : table == chr_for_background ? background_chr_pages
                                                   : chr_pages;
    if (chr_size <= 0 || size == 0) return;
    address &= 0x1FFF;
    if (int64_t(offset) + size > chr_size || offset < 0) offset = floor_mod(offset, chr_size);
    uint32_t base = address & ~1023u;
    uint32_t first = address >> 10;
    uint32_t last = std::min<uint32_t>((address + size - 1) >> 10, 7);
    for (uint32_t s = first; s <= last; s++) {
        int32_t slot_data = offset + int32_t(s * 1024 - base);
        // Banks of valid images never get here; odd offsets still stay inside.
        if (slot_data < 0 || slot_data > chr_size - 1024) {
            slot_data = floor_mod(slot_data, chr_size);
            if (slot_data > chr_size - 1024) slot_data &= ~1023;
        }
        pages[s] = slot_data - int32_t(s * 1024);
    }
}

void Nes_Picture_Unit::blank_chr(uint32_t address, uint32_t size) {
    if (!tile_bitmap_cache || size == 0) return;
    uint32_t first = (address & 0x1FFF) >> 10;
    uint32_t last = std::min<uint32_t>(((address & 0x1FFF) + size - 1) >> 10, 7);
    for (uint32_t s = first; s <= last; s++) chr_pages[s] = chr_size - int32_t(s * 1024);
}

void Nes_Picture_Unit::nametables_to_page_0() {
    for (uint8_t*& page : nt_pages) page = vram;
    nt_rom_slots = 0;
}

void Nes_Picture_Unit::set_nametables_in_chr_ram(int32_t offset) {
    lines_due(machine->access_time);
    offset = std::clamp<int32_t>(offset & ~1023, 0, chr_ram_bytes - 4096);
    for (int i = 0; i < 4; i++) nt_pages[i] = chr_ram + offset + 1024 * i;
    nt_rom_slots = 0;
}

void Nes_Picture_Unit::set_nametable_in_chr_ram(int slot, int32_t offset) {
    lines_due(machine->access_time);
    offset = std::clamp<int32_t>(offset & ~1023, 0, chr_ram_bytes - 1024);
    nt_pages[slot & 3] = chr_ram + offset;
    nt_rom_slots &= uint8_t(~(1 << (slot & 3)));
}

void Nes_Picture_Unit::set_nametable_pages(int p0, int p1, int p2, int p3) {
    // Lines already drawn must still see the old pages.
    lines_due(machine->access_time);
    const int pages[4] = {p0 & 3, p1 & 3, p2 & 3, p3 & 3};
    for (int i = 0; i < 4; i++) {
        nt_pages[i] = vram + 1024 * pages[i];
        if (pages[i] >= 2) upper_pages_used = true;
    }
    nt_rom_slots = 0;
}

void Nes_Picture_Unit::set_nametable_rom(int slot, int32_t offset) {
    if (chr_is_ram || chr_size < 1024) return;
    offset = floor_mod(offset, chr_size) & ~1023;
    set_nametable_memory(slot, chr_data + offset);
}

void Nes_Picture_Unit::set_nametable_memory(int slot, const uint8_t* page) {
    lines_due(machine->access_time);
    // Never written through: write_vram_data skips the slots marked here.
    nt_pages[slot & 3] = const_cast<uint8_t*>(page);
    nt_rom_slots |= uint8_t(1 << (slot & 3));
}

// Reset and frames

void Nes_Picture_Unit::reset(bool full) {
    r.control = 0;
    r.mask = 0;
    r.status = 0x80;
    r.read_buffer = 0;
    r.write_toggle = 0;
    r.vram_temp = 0;
    r.fine_x = 0;
    r.spare = 0;
    if (full) {
        r.vram_addr = 0;
        r.oam_addr = 0;
        if (vram) {
            std::memset(chr_ram, 0xFF, size_t(chr_ram_bytes));
            std::memset(vram, 0xFF, nametable_ram_size);
        }
        std::memcpy(r.palette, power_up_palette, sizeof r.palette);
        upper_pages_used = false;
    }
    nametables_to_page_0();
    map_straight();
    drop_board_hooks();
    vram_increment = 1;
    std::memset(sprite_memory, 0xFF, sizeof sprite_memory);
    mark_all_tiles_dirty();
    if (palette_out && palette_capacity > 0)
        std::memset(palette_out, 0, sizeof(uint16_t) * size_t(palette_capacity));
}

cpu_time_t Nes_Picture_Unit::start_frame(uint32_t carried) {
    int32_t clocks = int32_t(carried);
    clock_phase = floor_mod(clocks, 3);
    cpu_time_t start = floor_div(clocks, 3);
    vblank_due = (long_frame_clocks + 1 - clock_phase) / 3;
    vbl_overshoot = 3 * vblank_due + clock_phase - (long_frame_clocks - 1);

    nmi_due = never;
    // The flag is still up from the previous frame with NMI enabled.
    if ((r.status & 0x80) && (r.control & 0x80)) nmi_due = 2 - (clock_phase >> 1);

    next_line_event = (scroll_copy_clock - clock_phase) / 3;
    lines_rendered = 0;
    frame_stage = 0;
    next_sprite_event = 0;
    sprite_lines_done = 0;
    status_stable_until = 0;
    sprite0_hit_time = 0;
    sprite0_check_time = 0;
    palette_used = 0;

    vram_increment = (r.control & 4) ? 32 : 1;
    next_increment_clock = first_increment_clock;
    next_render_clock = first_render_clock;
    vbl_done = 0;
    status_clear_mask = 0xFFFFFF1F;
    palette_dirty = 0x18;
    pixel_base = uint32_t(palette_base) * 0x01010101;
    return start;
}

int32_t Nes_Picture_Unit::finish_frame(cpu_time_t end) {
    lines_due(end);
    sprites_due(end);
    update_status(end);
    raise_vblank(end);

    // The fetches at the end of the pre-render line move v on by two tiles.
    if (r.mask & 0x08) {
        if ((r.vram_addr & 0xFF) < 0xFE)
            r.vram_addr = uint16_t(r.vram_addr + 2);
        else
            r.vram_addr = uint16_t((r.vram_addr ^ 0x400) - 30);
    }
    if (r.mask & 0x10) r.oam_addr = 0;

    next_line_event = never;
    next_sprite_event = never;
    clock_phase = 0;
    return (end - vblank_due) * 3 + vbl_overshoot;
}

// Timeline

void Nes_Picture_Unit::catch_up_lines(cpu_time_t a) {
    int32_t b = std::min(3 * a + clock_phase, last_render_clock);

    if (frame_stage == 0) {
        frame_stage = 1;
        if (r.mask & 0x08) r.vram_addr = r.vram_temp;
    }
    if (frame_stage == 1) {
        if (b <= length_decision_clock) {
            next_line_event = (length_decision_clock - clock_phase) / 3;
            return;
        }
        frame_stage = 2;
        if (!(r.mask & 0x08) || (machine->frames_run & 1)) {
            // Full-length frame: the skipped clock does not apply.
            vbl_overshoot -= 1;
            if (vbl_overshoot < 0) {
                vblank_due += 1;
                vbl_overshoot = 2;
            }
            chroma_phase -= 1;
        }
        chroma_phase = floor_mod(chroma_phase + 2, 3);
    }

    if (next_render_clock < b) {
        if (next_increment_clock < next_render_clock) {
            // The previous line's scroll step has not been taken yet.
            next_increment_clock += line_clocks;
            step_scroll_lines(1);
        }
        uint16_t saved_v = r.vram_addr;
        int n = (b - next_render_clock + line_clocks) / line_clocks;
        n = std::min(n, visible_lines - lines_rendered);
        next_render_clock += line_clocks * n;
        next_increment_clock += line_clocks * (n - 1);
        if (n > 0) {
            render_lines(lines_rendered, n);
            lines_rendered += n;
        }
        r.vram_addr = saved_v;
        step_scroll_lines(n - 1);
    }

    int32_t next;
    if (next_increment_clock < b) {
        next_increment_clock += line_clocks;
        step_scroll_lines(1);
        next = next_render_clock;
    } else {
        next = next_increment_clock;
    }
    next_line_event = (next - clock_phase) / 3;
}

void Nes_Picture_Unit::step_scroll_lines(int n) {
    if (!(r.mask & 0x08) || n <= 0) return;
    uint32_t w = ((r.vram_addr & 0x7BE0u) | (r.vram_temp & 0x041Fu)) + uint32_t(n) * 0x1000;
    while (w > 0x7FFF) {
        w -= 0x8000;
        uint32_t coarse_y = (w >> 5) & 31;
        w &= ~0x03E0u;
        if (coarse_y == 29)
            w ^= 0x800; // the last row of a nametable: on to the one below
        else
            w |= ((coarse_y + 1) & 31) << 5;
    }
    r.vram_addr = uint16_t(w);
}

void Nes_Picture_Unit::catch_up_sprites(cpu_time_t a) {
    lines_due(a);
    next_sprite_event = (next_render_clock - clock_phase) / 3;
    if (output_pixels && lines_rendered > sprite_lines_done) {
        draw_lines(sprite_lines_done, lines_rendered - sprite_lines_done,
                   output_pixels + sprite_lines_done * output_pitch, output_pitch, pass_sprites);
        sprite_lines_done = lines_rendered;
    }
}

// Status, vblank and sprite 0

int Nes_Picture_Unit::status_read(cpu_time_t a) {
    cpu_time_t prev = status_stable_until;
    status_stable_until = vbl_end_time;
    if (a > prev && a > vbl_end_time + (clock_phase == 0)) {
        update_status(a);
        // Reads up to and including status_stable_until skip the update, so it
        // must end before the overflow flag's first clock.
        status_stable_until = std::min(sprite0_check_time, overflow_time - 1);
        if (a > vbl_race_start) {
            status_stable_until = vbl_race_start;
            raise_vblank(a);
            // A read just as the flag is set returns it clear (phase 1, one
            // clock early) or set, and in both cases no NMI follows.
            if (clock_phase == 1) {
                if (a == vblank_due - 1) {
                    r.status &= ~0x80;
                    vbl_done = 1;
                    nmi_due = never;
                }
            } else if (a == vblank_due) {
                nmi_due = never;
            }
        }
    }
    machine->status_shortcut_end = status_stable_until - machine->clock_base - 1;
    int result = r.status;
    r.write_toggle = 0;
    r.status &= ~0x80;
    return result;
}

cpu_time_t Nes_Picture_Unit::status_steady_until(cpu_time_t first) const {
    // Past the overflow time a read updates the status, finds nothing to
    // change until the sprite-0 check or the vertical-blank race is due, and
    // sets the same window again; unless the vertical-blank flag is up, which
    // it clears, or the overflow flag is still to be set. Before that time,
    // reads inside the window take the machine's shortcut, and the reads at
    // its very end reset it.
    cpu_time_t settled = std::min(sprite0_check_time, overflow_time - 1);
    bool repeats = status_stable_until == settled && first > settled && !(r.status & 0x80) &&
                   (!(r.mask & 0x18) || (r.status & 0x20));
    if (!repeats) return first - 1;
    return std::min(sprite0_check_time, vbl_race_start);
}

void Nes_Picture_Unit::update_status(cpu_time_t a) {
    r.status &= uint8_t(status_clear_mask);
    status_clear_mask = ~0u;
    if (a > sprite0_check_time) check_sprite_zero(a);
    if (a >= overflow_time && (r.mask & 0x18)) r.status |= 0x20;
}

void Nes_Picture_Unit::check_sprite_zero(cpu_time_t a) {
    int y = sprite_memory[0];
    int x = sprite_memory[3];
    int h = first_opaque_row();

    // Checks happen at times after sprite0_check_time, so each is set one
    // before the first CPU time whose PPU clock reaches the clock in question.
    sprite0_check_time = never;
    int32_t b = 3 * a + clock_phase;
    int32_t earliest = (h + y) * line_clocks + x + hit_search_origin;
    if (b < earliest) {
        sprite0_check_time = (earliest - clock_phase - 1) / 3;
        return;
    }

    int needed = std::min((b - x - hit_search_origin) / line_clocks + 2, int(visible_lines));
    while (lines_rendered < needed) {
        // May draw lines a few clocks ahead of the CPU.
        catch_up_lines(std::max(next_line_event + 1, a));
    }

    if (sprite0_hit_time < 0) return;
    if (sprite0_hit_time == 0) {
        sprite0_check_time =
            (lines_rendered * line_clocks + x + hit_clock_origin - clock_phase - 1) / 3;
    } else if (b < sprite0_hit_time + hit_clock_origin) {
        sprite0_check_time = (sprite0_hit_time + hit_clock_origin - clock_phase - 1) / 3;
    } else {
        r.status |= 0x40;
    }
}

void Nes_Picture_Unit::raise_vblank(cpu_time_t a) {
    if (vbl_done) return;
    lines_due(a);
    if (a >= vblank_due) {
        r.status |= 0x80;
        vbl_done = 1;
        if (r.control & 0x80) nmi_due = vblank_due - (vbl_overshoot >> 1) + 2;
    }
}

// Registers

void Nes_Picture_Unit::a12_rise() {
    if (Nes_Mapper* mapper = machine->mapper()) mapper->on_a12_rise();
}

void Nes_Picture_Unit::reg_write(cpu_time_t a, uint32_t address, int data) {
    uint32_t d = uint32_t(data) & 0xFF;
    switch (address & 7) {
    case 0: {
        uint32_t changed = d ^ r.control;
        if (changed & 0x28)
            sprites_due(a);
        else if ((changed & 0x10) || ((r.vram_temp ^ (d << 10)) & 0x0C00))
            lines_due(a);
        if (changed & 0x80) {
            if (a > vbl_end_time + (clock_phase == 0)) {
                r.status &= uint8_t(status_clear_mask);
                status_clear_mask = ~0u;
            }
            if ((r.status & 0x80) && (d & 0x80)) {
                nmi_due = a + 2;
                machine->event_timing_changed();
            }
            if (a >= vbl_race_start) raise_vblank(a - 1 + (clock_phase & 1)); // old control
        }
        r.vram_temp = uint16_t((r.vram_temp & 0xF3FF) | ((d & 3) << 10));
        r.control = uint8_t(d);
        vram_increment = (d & 4) ? 32 : 1;
        break;
    }
    case 1: {
        uint32_t changed = d ^ r.mask;
        if (changed & 0xE1) {
            sprites_due(a + 1);
            palette_dirty = 0x18;
        }
        if (changed & 0x14)
            sprites_due(a + 1);
        else if (changed & 0x0A)
            lines_due(a + 1);
        Nes_Mapper* mapper = machine->mapper();
        // Boards that count lines follow the background (MMC3) or any
        // rendering (MMC5): settle their counters under the old setting
        // before it changes.
        if ((changed & 0x18) && mapper) mapper->advance_to(a);
        r.mask = uint8_t(d);
        if ((changed & 0x18) && mapper) machine->irq_timing_changed();
        break;
    }
    case 2: break;
    case 3: r.oam_addr = uint8_t(d); break;
    case 4:
        if (a > sprite_write_time) sprites_due(a);
        sprite_memory[r.oam_addr] = uint8_t(d);
        r.oam_addr = uint8_t(r.oam_addr + 1);
        break;
    case 5:
        lines_due(a);
        if (!r.write_toggle) {
            r.fine_x = uint8_t(d & 7);
            r.vram_temp = uint16_t((r.vram_temp & 0xFFE0) | (d >> 3));
        } else {
            r.vram_temp = uint16_t((r.vram_temp & 0x8C1F) | ((d & 7) << 12) | ((d & 0xF8) << 2));
        }
        r.write_toggle ^= 1;
        break;
    case 6:
        lines_due(a);
        if (!r.write_toggle) {
            r.vram_temp = uint16_t((r.vram_temp & 0x00FF) | ((d & 0x3F) << 8));
        } else {
            uint16_t old = r.vram_addr;
            r.vram_temp = uint16_t((r.vram_temp & 0xFF00) | d);
            r.vram_addr = r.vram_temp;
            if (~old & r.vram_addr & 0x1000) a12_rise();
        }
        r.write_toggle ^= 1;
        break;
    case 7: write_vram_data(int(d)); break;
    }
}

int Nes_Picture_Unit::write_vram_data(int data) {
    uint16_t old = r.vram_addr;
    r.vram_addr = uint16_t(old + vram_increment);
    uint32_t address = old & 0x3FFFu;
    if (address < 0x2000) {
        // CHR RAM through the banks, and only where they show the RAM: a
        // slot on the ROM beside it, or a blanked one, drops the write. With
        // CHR ROM alone the write lands in the unused RAM, where nobody sees
        // it.
        int32_t offset = int32_t(address);
        if (chr_writable()) offset += chr_pages[address >> 10] - chr_ram_offset;
        if (offset >= 0 && offset < chr_ram_bytes) {
            chr_ram[offset] = uint8_t(data);
            mark_tile_dirty(offset);
        }
    } else if (address < 0x3F00) {
        int slot = (address >> 10) & 3;
        if (!((nt_rom_slots >> slot) & 1)) {
            uint8_t* at = nt_pages[slot] + (address & 0x3FF);
            *at = uint8_t(data);
            // A nametable in CHR RAM may be pattern memory as well.
            if (at >= chr_ram && at < chr_ram + chr_ram_bytes)
                mark_tile_dirty(int32_t(at - chr_ram));
        }
    } else {
        uint8_t value = uint8_t(data & 0x3F);
        uint8_t& entry = r.palette[palette_index(address)];
        if (entry != value) {
            entry = value;
            palette_dirty = 0x18;
        }
    }
    return old ^ r.vram_addr;
}

int Nes_Picture_Unit::reg_read(uint32_t address, cpu_time_t a) {
    switch (address & 7) {
    case 2: return status_read(a);
    case 4: {
        int value = sprite_memory[r.oam_addr];
        // Attribute bytes have no bits 2-4.
        if ((r.oam_addr & 3) == 2) value &= 0xE3;
        return value;
    }
    case 7: {
        lines_due(a);
        uint16_t old = r.vram_addr;
        r.vram_addr = uint16_t(old + vram_increment);
        if (~old & r.vram_addr & 0x1000) a12_rise();
        uint32_t addr = old & 0x3FFFu;
        int result = r.read_buffer;
        if (addr < 0x2000) {
            r.read_buffer = uint8_t(pattern_byte(addr));
            uint32_t name = (addr >> 4) & 0xFF;
            if (watch_latch_tiles && (addr & 8) && (name == 0xFD || name == 0xFE))
                latch_tile_fetched(addr);
        } else {
            r.read_buffer = nt_pages[(addr >> 10) & 3][addr & 0x3FF];
            // Palette reads are not buffered; the buffer gets the nametable byte below.
            if (addr >= 0x3F00) result = r.palette[palette_index(addr)];
        }
        return result;
    }
    default: return int((address >> 8) & 0xFF);
    }
}

void Nes_Picture_Unit::copy_sprite_page(cpu_time_t a, const uint8_t* source) {
    sprites_due(a);
    for (int i = 0; i < sprite_memory_size; i++) sprite_memory[(r.oam_addr + i) & 0xFF] = source[i];
}

// Snapshots

void Nes_Picture_Unit::save_state(Nes_Snapshot* out) const {
    if (!vram) return; // no cartridge was ever attached
    *out->ppu = r;
    out->has_ppu = true;
    std::memcpy(out->sprite_memory, sprite_memory, sprite_memory_size);
    out->has_sprite_memory = true;
    std::memcpy(out->nametable, vram, 2048);
    out->nametable_size = 2048;
    if (upper_pages_used) {
        std::memcpy(out->nametable + 2048, vram + 2048, 2048);
        out->nametable_size = 4096;
    }
    // A snapshot with less room than the board's CHR RAM keeps what fits:
    // whoever keeps snapshots sizes them by chr_state_size.
    out->chr_size = 0;
    if (chr_writable() && out->chr) {
        const int32_t n = std::min(chr_ram_bytes, out->chr_capacity);
        std::memcpy(out->chr, chr_ram, size_t(n));
        out->chr_size = n;
    }
}

void Nes_Picture_Unit::load_state(const Nes_Snapshot& in) {
    if (!vram) return;
    // The mapper's own restore, which follows, re-applies its banking.
    nametables_to_page_0();
    map_straight();
    drop_board_hooks();

    if (in.has_ppu) {
        r = *in.ppu;
        // Values from a file: keep every field in its hardware range.
        r.fine_x &= 7;
        r.write_toggle &= 1;
        r.spare = 0;
        r.status &= 0xE0;
        r.vram_temp &= 0x7FFF;
        for (uint8_t& entry : r.palette) entry &= 0x3F;
    }
    vram_increment = (r.control & 4) ? 32 : 1;
    if (in.has_sprite_memory) std::memcpy(sprite_memory, in.sprite_memory, sprite_memory_size);

    if (in.nametable_size >= 2048) {
        if (in.nametable_size > 2048) {
            std::memcpy(vram + 2048, in.nametable + 2048, 2048);
            upper_pages_used = true;
        } else {
            // Pages 2-3 were never reachable since power-on where this was
            // saved, so they held their power-on contents.
            std::memset(vram + 2048, 0xFF, 2048);
            upper_pages_used = false;
        }
        std::memcpy(vram, in.nametable, 2048);
    }
    if (chr_writable() && in.chr_size > 0 && in.chr) {
        // Bytes past a shorter record (saved by a board with less CHR RAM) are
        // zero, as the reader leaves them, not whatever the storage held.
        size_t n = size_t(std::min({in.chr_size, in.chr_capacity, chr_ram_bytes}));
        std::memcpy(chr_ram, in.chr, n);
        std::memset(chr_ram + n, 0, size_t(chr_ram_bytes) - n);
    }
    mark_all_tiles_dirty();
}
