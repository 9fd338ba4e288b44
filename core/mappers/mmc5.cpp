// MMC5 (ExROM boards: EKROM, ELROM, ETROM, EWROM; mapper 5), the licensed
// board that does the most:
// - PRG ($5100 mode 0-3): one 32 KB bank, two of 16 KB, 16 + 8 + 8 KB, or
//   four of 8 KB at $8000 ($5114-$5117, in 8 KB units, lower bits ignored
//   for the larger banks). Every bank but the one at $E000 holds RAM instead
//   of ROM while its bit 7 is clear; $6000 always shows RAM ($5113). RAM
//   takes writes only while $5102 = 2 and $5103 = 1. A RAM page number's bit
//   2 chooses one of two chips, bits 0-1 an 8 KB page in it.
// - CHR ($5101 mode 0-3): 8, 4, 2 or 1 KB banks in two sets, $5120-$5127
//   for sprites and $5128-$512B for the background (4 KB of them, shown in
//   both halves of the pattern space). With 8x16 sprites ($2000 bit 5, which
//   the board watches on the bus) each set serves its own; with 8x8 sprites
//   the set written last serves both. $2007 always reaches the set written
//   last. $5130 gives bank bits 8-9 to the registers written after it.
// - Nametables ($5105): each slot shows nametable RAM page 0 or 1, the 1 KB
//   of extended RAM, or the fill page (tile $5106, attribute $5107).
// - Extended RAM ($5104, $5C00-$5FFF): a nametable (mode 0), per-tile
//   palettes and 4 KB background banks (mode 1), or RAM (mode 2, and mode 3
//   read only). A slot on extended RAM in modes 2-3 reads zeros. It lies in
//   page 2 of the picture unit's nametable RAM, so snapshots carry it; code
//   can run from it.
// - The vertical split ($5200-$5202): the tiles left (or right) of a column
//   come from extended RAM with a vertical scroll and a 4 KB bank of their
//   own. The column counts the tiles fetched, so the edge moves with the
//   fine horizontal scroll, as on the console.
// - The scanline IRQ ($5203, $5204) and the in-frame flag, from the frame
//   timeline: the board sees a line begin where the picture unit fetches the
//   same name byte a third time in a row (dot 2 of each rendered line); the
//   first such line after rendering starts sets the in-frame flag and counts
//   as line 0. Reading $5204 acknowledges; the flag also drops when
//   rendering ends.
// - The 8x8 multiplier ($5205, $5206) and the sound (mmc5_sound.h).
// Not built: the MMC5A's timer IRQ and its $5207-$520A pins, and the PCM
// read mode.
//
// Work RAM: the cartridge RAM of the machine, as much as an NES 2.0 header
// gives, wired as the boards have it: 8 KB on chip 0 (EKROM: pages 0-3 alike,
// 4-7 find none), two 8 KB chips (ETROM), one 32 KB chip (EWROM: pages 4-7
// find none) or two (64 KB). An iNES 1 header says nothing: such images get
// 64 KB, eight pages apart, which serves the games of all three boards (a
// game that counted on two page numbers reaching one chip would see them
// apart; none is known to).

#include <cstddef>
#include <cstring>

#include "core/mappers/mapper_registry.h"
#include "core/mappers/mmc5_sound.h"
#include "core/mappers/nes_mapper.h"
#include "core/mappers/sound_chip_board.h"
#include "core/nes_cartridge.h"
#include "core/nes_machine.h"

namespace {

struct mmc5_state_t {
    uint8_t regs[0x30];  // $5100-$512F as last written
    uint8_t irq_enable;  // $5204 as written: bit 7 enables the line IRQ
    uint8_t irq_compare; // $5203: the line whose start raises the IRQ
    // The records of the reduced board of older snapshots end here.
    uint8_t chr_high[12];  // bits 0-1 of $5130 when each of $5120-$512B was written
    uint8_t chr_upper;     // $5130
    uint8_t chr_last_set;  // 0: one of $5120-$5127 was written last, 1: of $5128-$512B
    uint8_t split_control; // $5200: bit 7 on, bit 6 right side, bits 0-4 the column
    uint8_t split_scroll;  // $5201
    uint8_t split_bank;    // $5202: 4 KB CHR bank of the split's tiles
    uint8_t line_status;   // bit 7 IRQ pending, bit 6 in frame
    uint8_t line_origin;   // the line (0-239) that set the in-frame flag
    uint8_t multiplicand;  // $5205
    uint8_t multiplier;    // $5206
    uint8_t reserved;
    mmc5_sound_state_t sound;
};
static_assert(sizeof(mmc5_state_t) == 104);
static_assert(offsetof(mmc5_state_t, chr_high) == 50 && offsetof(mmc5_state_t, sound) == 72);

enum { status_pending = 0x80, status_in_frame = 0x40 };

// Frame timeline, in PPU clocks from the frame's start.
constexpr int32_t first_line_clock = 7161; // dot 0 of visible line 0
constexpr int32_t line_clocks = 341;
constexpr int32_t visible_lines = 240;
// The third fetch of a name byte: dot 2 of a rendered line, after the two
// fetches of the same byte that end the line before (from dot 337 on: the
// fetches count only if rendering was on by then).
constexpr int32_t detect_dot = 2;
constexpr int32_t end_of_line_fetches = 6;
// With no fetch for three CPU clocks after line 239's last one, the board
// leaves the frame.
constexpr int32_t frame_end_clock = first_line_clock + visible_lines * line_clocks + 8;
constexpr int32_t long_ago = -0x40000000;

constexpr int32_t detect_clock(int line) {
    return first_line_clock + line * line_clocks + detect_dot;
}

// The first line detected after PPU clock c.
int first_line_after(int32_t c) {
    if (c < detect_clock(0)) return 0;
    return (c - detect_clock(0)) / line_clocks + 1;
}

// The registers of $5100-$512F that set the mapping.
enum {
    reg_prg_mode = 0x00,
    reg_chr_mode = 0x01,
    reg_ram_protect_1 = 0x02,
    reg_ram_protect_2 = 0x03,
    reg_exram_mode = 0x04,
    reg_nametables = 0x05,
    reg_fill_tile = 0x06,
    reg_fill_attribute = 0x07,
    reg_prg_6000 = 0x13,
    reg_prg_8000 = 0x14,  // to $5117
    reg_chr_first = 0x20, // $5120-$512B
};

// Which 8 KB of RAM a page number (0-7) reaches, as the board's chips are
// wired, for each RAM size; -1: no RAM there.
int32_t ram_page_offset(int32_t ram_size, int page) {
    page &= 7;
    switch (ram_size) {
    case 0x2000: return page < 4 ? 0 : -1;    // one 8 KB chip (EKROM)
    case 0x4000: return (page >> 2) * 0x2000; // two 8 KB chips (ETROM)
    default:
        // One 32 KB chip (EWROM), two; and sizes no board has, in order.
        return page * 0x2000 < ram_size ? page * 0x2000 : -1;
    }
}

// All zero: a slot on extended RAM while extended RAM is plain RAM.
const uint8_t zero_page[1024] = {};

class Mapper_Mmc5 : public Sound_Chip_Board<Mmc5_Sound> {
public:
    Mapper_Mmc5() {
        reg_block = state.regs;
        reg_block_size = sizeof state;
    }
    ~Mapper_Mmc5() override {
        if (!machine) return;
        Nes_Picture_Unit& ppu = machine->ppu();
        ppu.separate_sprite_chr = false;
        ppu.board_adjusts_tiles = false;
    }

    void power_on_registers() override {
        state.regs[reg_prg_mode] = 3;
        state.regs[reg_chr_mode] = 3;
        for (int i = 0; i < 4; i++) state.regs[reg_prg_8000 + i] = 0xFF; // the last bank
        sound.reset();
        reset_line_timing();
    }

    void write(cpu_time_t, uint32_t, int) override {}

    int32_t work_ram_size() const override {
        return cartridge->nes2() ? Nes_Mapper::work_ram_size() : 0x10000;
    }

    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        data &= 0xFF;
        if (address >= 0x6000) {
            // No registers up here, only RAM where a bank holds it.
            int slot = int(address - 0x6000) >> 13;
            if (slot < 4 && ram_slots[slot] >= 0 && ram_writable())
                ram[ram_slots[slot] + int32_t(address & 0x1FFF)] = uint8_t(data);
            return true;
        }
        if (address <= 0x5015) {
            sound.write(time, address, data);
            return true;
        }
        if (address >= 0x5100 && address < 0x5130) {
            register_write(int(address - 0x5100), data);
            return true;
        }
        switch (address) {
        case 0x5130:
            picture_lines_due(); // the extended attributes' banks take it at once
            state.chr_upper = uint8_t(data & 3);
            return true;
        case 0x5200:
            picture_lines_due();
            state.split_control = uint8_t(data);
            update_tile_hook();
            return true;
        case 0x5201:
            picture_lines_due();
            state.split_scroll = uint8_t(data);
            return true;
        case 0x5202:
            picture_lines_due();
            state.split_bank = uint8_t(data);
            return true;
        case 0x5203:
            run_lines(time);
            state.irq_compare = uint8_t(data);
            irq_timing_changed();
            return true;
        case 0x5204:
            run_lines(time);
            state.irq_enable = uint8_t(data);
            irq_timing_changed();
            return true;
        case 0x5205: state.multiplicand = uint8_t(data); return true;
        case 0x5206: state.multiplier = uint8_t(data); return true;
        }
        if (address >= 0x5C00 && address < 0x6000) {
            int mode = exram_mode();
            // Mode 3 is read only. Approximation: the console takes writes
            // in modes 0-1 only while it renders; they are taken always here.
            if (mode != 3) {
                if (mode < 2) picture_lines_due();
                exram[address & 0x3FF] = uint8_t(data);
            }
            return true;
        }
        return false;
    }

    int read(cpu_time_t time, uint32_t address) override {
        switch (address) {
        case 0x5015: return sound.read_status(time);
        case 0x5204: {
            run_lines(time);
            int status = state.line_status & (status_pending | status_in_frame);
            if (status & status_pending) {
                state.line_status &= uint8_t(~status_pending);
                irq_timing_changed();
            }
            return status;
        }
        case 0x5205: return (state.multiplicand * state.multiplier) & 0xFF;
        case 0x5206: return (state.multiplicand * state.multiplier) >> 8;
        }
        if (address >= 0x5C00 && address < 0x6000 && exram_mode() >= 2)
            return exram[address & 0x3FF];
        return -1; // open bus
    }

    cpu_time_t irq_due_time(cpu_time_t present) override {
        if (!(state.irq_enable & 0x80)) return no_irq;
        if (state.line_status & status_pending) return present;
        int32_t clock = next_irq_clock();
        if (clock < 0) return no_irq;
        // The first CPU clock whose PPU clock reaches it.
        return (clock - machine->ppu().clock_phase + 2) / 3;
    }

    void advance_to(cpu_time_t time) override { run_lines(time); }

    void finish_frame(cpu_time_t time) override {
        run_clocks(0x3FFFFFFF); // the rest of the frame: lines and the frame's end
        processed = 0;
        if (rendering) rendering_since = long_ago;
        Sound_Chip_Board::finish_frame(time);
    }

    void save_state(mapper_regs_t* out) const override {
        Nes_Mapper::save_state(out);
        mmc5_sound_state_t s;
        sound.save_state(&s);
        std::memcpy(out->data + offsetof(mmc5_state_t, sound), &s, sizeof s);
    }

    void restore_registers(const mapper_regs_t& in) override {
        Nes_Mapper::restore_registers(in);
        // Values from a file: keep the line state possible.
        for (uint8_t& high : state.chr_high) high &= 3;
        state.chr_upper &= 3;
        state.chr_last_set &= 1;
        state.line_status &= status_pending | status_in_frame;
        if (state.line_origin >= visible_lines) state.line_status &= uint8_t(~status_in_frame);
        reset_line_timing();
        sound.load_state(state.sound);
        start_sound_at_next_frame();
    }

    void rebuild_banks() override {
        Nes_Picture_Unit& ppu = machine->ppu();
        exram = ppu.nametable_page(2);
        ppu.upper_pages_used = true; // extended RAM is in page 2
        ppu.separate_sprite_chr = true;
        ram = machine->save_ram;
        ram_size = machine->save_ram_size();
        machine->set_save_ram_mode(true, false);

        // Registers, sound and extended RAM; RAM writes everywhere above.
        machine->route_to_mapper(0x5000, 0x1000, true, true);
        machine->route_to_mapper(0x6000, 0x2000, false, true);
        // Code fetched from $5C00 on reads extended RAM (the bytes of
        // $5800-$5BFF before it are no memory of the board).
        machine->map_cpu_pages(0x5800, 0x800, exram - 0x400);

        update_prg();
        update_chr();
        update_nametables();
        update_fill_page();
        update_tile_hook();
    }

    void adjust_background_tiles(int line, background_tile_t* tiles) override {
        const int mode = exram_mode();
        const bool split = (state.split_control & 0x80) && mode < 2;
        const int32_t chr_size = chr_bytes();
        if (chr_size <= 0) return;
        const int edge = state.split_control & 0x1F;
        const bool right = state.split_control & 0x40;
        int y = state.split_scroll + line;
        if (state.split_scroll < 240) y %= 240;
        y &= 0xFF;
        for (int k = 0; k < 34; k++) {
            background_tile_t& tile = tiles[k];
            if (split && ((k >= edge) == right)) {
                // The split's own nametable in extended RAM.
                int column = k & 31;
                int coarse_y = y >> 3;
                int name = exram[(coarse_y * 32 + column) & 0x3FF];
                int attr = exram[0x3C0 + ((coarse_y >> 2) * 8 + (column >> 2)) % 64];
                tile.palette = uint8_t((attr >> (((coarse_y & 2) << 1) | (column & 2))) & 3);
                tile.pattern = (state.split_bank * 0x1000 + name * 16) % chr_size;
                tile.row = uint8_t(y & 7);
            } else if (mode == 1) {
                // Extended attributes: palette and 4 KB bank per tile.
                int e = exram[tile.name_address & 0x3FF];
                int bank = (e & 0x3F) | (state.chr_upper << 6);
                tile.palette = uint8_t(e >> 6);
                tile.pattern = int32_t((int64_t(bank) * 0x1000 + tile.name * 16) % chr_size);
            }
        }
    }

private:
    int exram_mode() const { return state.regs[reg_exram_mode] & 3; }
    bool ram_writable() const {
        return (state.regs[reg_ram_protect_1] & 3) == 2 && (state.regs[reg_ram_protect_2] & 3) == 1;
    }
    // The CHR the picture unit draws from, ROM or RAM.
    int32_t chr_bytes() const { return machine->ppu().chr_size; }

    void register_write(int reg, int data) {
        state.regs[reg] = uint8_t(data);
        if (reg == reg_prg_mode || (reg >= reg_prg_6000 && reg <= reg_prg_8000 + 3)) {
            update_prg();
        } else if (reg == reg_chr_mode) {
            update_chr();
        } else if (reg >= reg_chr_first && reg < reg_chr_first + 12) {
            int i = reg - reg_chr_first;
            state.chr_high[i] = state.chr_upper;
            state.chr_last_set = i >= 8 ? 1 : 0;
            update_chr();
        } else if (reg == reg_exram_mode) {
            picture_lines_due();
            update_nametables();
            update_tile_hook();
        } else if (reg == reg_nametables) {
            update_nametables();
        } else if (reg == reg_fill_tile || reg == reg_fill_attribute) {
            picture_lines_due();
            update_fill_page();
        }
    }

    // PRG

    void update_prg() {
        const uint8_t* r = state.regs;
        map_ram(0x6000, r[reg_prg_6000]);
        const int last = r[reg_prg_8000 + 3] & 0x7F;
        switch (r[reg_prg_mode] & 3) {
        case 0:
            select_prg(0x8000, 15, last >> 2);
            for (int slot = 1; slot < 4; slot++) ram_slots[slot] = -1;
            break;
        case 1:
            map_16k(0x8000, r[reg_prg_8000 + 1]);
            select_prg(0xC000, 14, last >> 1);
            ram_slots[3] = -1;
            break;
        case 2:
            map_16k(0x8000, r[reg_prg_8000 + 1]);
            map_8k(0xC000, r[reg_prg_8000 + 2]);
            select_prg(0xE000, 13, last);
            break;
        case 3:
            for (int i = 0; i < 3; i++) map_8k(0x8000 + 0x2000 * uint32_t(i), r[reg_prg_8000 + i]);
            select_prg(0xE000, 13, last);
            break;
        }
        // Reads of $6000 go through the code map, where the RAM page lies.
        machine->mark_prg_at_6000();
    }

    void map_8k(uint32_t address, int value) {
        if (value & 0x80) {
            select_prg(address, 13, value & 0x7F);
            ram_slots[(address - 0x6000) >> 13] = -1;
        } else {
            map_ram(address, value);
        }
    }

    void map_16k(uint32_t address, int value) {
        if (value & 0x80) {
            select_prg(address, 14, (value & 0x7F) >> 1);
            ram_slots[(address - 0x6000) >> 13] = -1;
            ram_slots[(address - 0x4000) >> 13] = -1;
        } else {
            map_ram(address, value & 6);
            map_ram(address + 0x2000, (value & 6) | 1);
        }
    }

    void map_ram(uint32_t address, int page) {
        int32_t offset = ram_page_offset(ram_size, page);
        int slot = int(address - 0x6000) >> 13;
        ram_slots[slot] = offset;
        if (offset < 0)
            machine->map_unmapped(address, 0x2000);
        else
            machine->map_cpu_pages(address, 0x2000, ram + offset);
    }

    // CHR

    int chr_bank(int i) const { return state.regs[reg_chr_first + i] | (state.chr_high[i] << 8); }

    // The banks of one set (b: $5128-$512B) in one of the picture unit's tables.
    void map_chr_set(int table, bool b) {
        switch (state.regs[reg_chr_mode] & 3) {
        case 0: select_chr(table, 0, 13, chr_bank(b ? 11 : 7)); break;
        case 1:
            select_chr(table, 0x0000, 12, chr_bank(b ? 11 : 3));
            select_chr(table, 0x1000, 12, chr_bank(b ? 11 : 7));
            break;
        case 2:
            for (int i = 0; i < 4; i++)
                select_chr(table, 0x800 * uint32_t(i), 11,
                           chr_bank(b ? 9 + 2 * (i & 1) : 2 * i + 1));
            break;
        case 3:
            for (int i = 0; i < 8; i++)
                select_chr(table, 0x400 * uint32_t(i), 10, chr_bank(b ? 8 + (i & 3) : i));
            break;
        }
    }

    void update_chr() {
        map_chr_set(Nes_Picture_Unit::chr_for_sprites, false);
        map_chr_set(Nes_Picture_Unit::chr_for_background, true);
        map_chr_set(Nes_Picture_Unit::chr_for_access, state.chr_last_set != 0);
    }

    // Nametables

    void update_nametables() {
        int v = state.regs[reg_nametables];
        int pages[4];
        for (int i = 0; i < 4; i++) {
            int s = (v >> (2 * i)) & 3;
            pages[i] = s == 3 ? 0 : s;
        }
        set_nametable_layout(pages[0], pages[1], pages[2], pages[3]);
        Nes_Picture_Unit& ppu = machine->ppu();
        for (int i = 0; i < 4; i++) {
            int s = (v >> (2 * i)) & 3;
            if (s == 3) ppu.set_nametable_memory(i, fill_page);
            if (s == 2 && exram_mode() >= 2) ppu.set_nametable_memory(i, zero_page);
        }
    }

    void update_fill_page() {
        std::memset(fill_page, state.regs[reg_fill_tile], 960);
        std::memset(fill_page + 960, (state.regs[reg_fill_attribute] & 3) * 0x55, 64);
    }

    // Extended attributes and the split change the background's tiles.
    void update_tile_hook() {
        int mode = exram_mode();
        machine->ppu().board_adjusts_tiles =
            mode == 1 || ((state.split_control & 0x80) && mode < 2);
    }

    // Lines and the IRQ

    void reset_line_timing() {
        processed = 0;
        rendering = (machine->ppu().r.mask & 0x18) != 0;
        rendering_since = long_ago;
    }

    void run_lines(cpu_time_t time) { run_clocks(3 * time + machine->ppu().clock_phase); }

    // Catches the line state up to PPU clock c of the frame, under the
    // rendering setting in force since the last call.
    void run_clocks(int32_t c) {
        if (c <= processed) return;
        bool on = (machine->ppu().r.mask & 0x18) != 0;
        if (on != rendering) {
            rendering = on;
            rendering_since = processed;
        }
        if (!on) {
            leave_frame();
            processed = c;
            return;
        }
        for (int line = first_line_after(processed);
             line < visible_lines && detect_clock(line) <= c; line++) {
            if (detect_clock(line) - end_of_line_fetches < rendering_since) continue;
            if (!(state.line_status & status_in_frame)) {
                state.line_status |= status_in_frame;
                state.line_origin = uint8_t(line);
            } else if (line - state.line_origin == state.irq_compare) {
                state.line_status |= status_pending;
            }
        }
        if (c >= frame_end_clock) leave_frame();
        processed = c;
    }

    void leave_frame() { state.line_status &= uint8_t(~(status_in_frame | status_pending)); }

    // The PPU clock at which the IRQ becomes pending if rendering stays as it
    // is, or -1.
    int32_t next_irq_clock() const {
        int compare = state.irq_compare;
        if (compare == 0 || compare >= visible_lines) return -1;
        bool on = (machine->ppu().r.mask & 0x18) != 0;
        if (!on) return -1;
        int line;
        if (state.line_status & status_in_frame) {
            line = state.line_origin + compare;
        } else {
            int32_t since = on == rendering ? rendering_since : processed;
            int first = first_line_after(processed);
            while (first < visible_lines && detect_clock(first) - end_of_line_fetches < since)
                first++;
            line = first + compare;
        }
        if (line >= visible_lines || detect_clock(line) <= processed) return -1;
        return detect_clock(line);
    }

    mmc5_state_t state = {};
    uint8_t* exram = nullptr; // page 2 of the picture unit's nametable RAM
    uint8_t* ram = nullptr;   // work RAM
    int32_t ram_size = 0;
    int32_t ram_slots[4] = {-1, -1, -1, -1}; // RAM offset at $6000, $8000, $A000, $C000, or -1
    uint8_t fill_page[1024] = {};
    // Line state between accesses, rebuilt at every frame's start.
    int32_t processed = 0;              // PPU clock of the frame the lines are caught up to
    bool rendering = false;             // rendering was on up to processed
    int32_t rendering_since = long_ago; // PPU clock at which it last went on or off
};

const mapper_row_t rows[] = {
    {5, any_submapper, "MMC5, ExROM", new_board<Mapper_Mmc5>},
};
const Mapper_Family family(rows);

} // namespace
