// The J.Y. Company ASIC (mappers 90, 209 and 211): four PRG registers read
// in four layouts, eight 16-bit CHR registers in four sizes, nametables that
// may come from CHR ROM, an 8x8 multiplier, and an IRQ counter with a
// prescaler that counts CPU clocks, PPU A12 rises or PPU reads, up or down.
//
// $5000 reads the DIP switches (bits 6-7, all off here); $5800/$5801 take
// the multiplier's operands and read back the product's low and high byte;
// $5803 is a byte of RAM.
// $8000-$8003 PRG, $9000-$9007 CHR low bytes, $A000-$A007 CHR high bytes,
// $B000-$B003 and $B004-$B007 the nametable registers' low and high bytes,
// $C000-$C007 the IRQ, $D000 the modes, $D001 mirroring, $D002 the
// nametable select bit, $D003 the outer banks.
//
// The three numbers differ in the nametables: 90 never shows ROM nametables
// ($D000 bit 5 is not wired), 209 shows them while $D000 bit 5 is set, 211
// always. Choices where the descriptions leave it open, taken from what the
// known games need:
// - PRG registers are six bits (512 KB) and $D003 bits 1-2 add A19-A20; in
//   the reversed 8 KB layout the register's seven low bits are mirrored.
// - $D003 bit 5 set replaces the CHR high bytes by $D003 bits 0, 3 and 4
//   over a 256 KB inner bank; clear, the high bytes count in full.
// - With ROM nametables, a slot shows the console's page (its low register's
//   bit 0) when its low register's bit 7 equals $D002 bit 7 and $D000 bit 6
//   is clear; otherwise the 1 KB CHR bank its two registers name.
// - The counter counts whether or not its IRQ is enabled; the IRQ comes when
//   it wraps ($FF to 0 counting up, 0 to $FF counting down) while enabled.
// - A12 rises are predicted from the frame timeline while rendering is on:
//   one per background tile when the background uses $1000, one per sprite
//   slot when the sprites do (8x16 sprites count as $1000, as the empty
//   slots' tile $FF does), at the pattern fetch's dot; rises caused through
//   $2006/$2007 count too. PPU reads fall on every even dot of a rendered
//   line. Mode 3 (CPU writes) and the MMC4-like CHR latches of $D003 bit 7
//   are not built: the counter stands still and the banks stay as written.

#include <algorithm>

#include "core/mappers/counter_clock.h"
#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct jy_state_t {
    uint8_t prg[4];      // $8000-$8003
    uint8_t chr_low[8];  // $9000-$9007
    uint8_t chr_high[8]; // $A000-$A007
    uint8_t nt_low[4];   // $B000-$B003
    uint8_t nt_high[4];  // $B004-$B007
    uint8_t mode;        // $D000: bits 0-1 PRG layout, 2 last bank from $8003, 3-4 CHR size,
                         // 5 ROM nametables, 6 all slots from ROM, 7 PRG ROM at $6000
    uint8_t mirroring;   // $D001: 0 vertical, 1 horizontal, 2 page 0, 3 page 1
    uint8_t nt_select;   // $D002: bit 7 is compared with the nametable registers' bit 7
    uint8_t outer;       // $D003: bits 1-2 PRG A19-A20; bit 5 CHR block mode with bits 0, 3-4
    uint8_t irq_enabled; // 1 after $C003 or $C000 with bit 0
    uint8_t irq_mode;    // $C001: bits 0-1 source, bit 2 three-bit prescaler, 6-7 direction
    uint8_t prescaler;   // events, of which the low 3 or all 8 bits count
    uint8_t counter;     // prescaler wraps
    uint8_t irq_xor;     // $C006: XORed into $C004 and $C005 writes
    uint8_t irq_pending; // the IRQ line is asserted
    uint8_t product[2];  // $5800 and $5801 operands
    uint8_t ram;         // $5803
};
static_assert(sizeof(jy_state_t) == 41);

enum class jy_kind { m90, m209, m211 };

enum {
    source_cpu_clocks = 0,
    source_a12_rises = 1,
    source_ppu_reads = 2,
    counting_up = 0x40,
    counting_down = 0x80,
    prescaler_3_bits = 0x04,
};

// The frame timeline of the picture unit, in PPU clocks of the frame: the
// pre-render line starts at 6820, then each visible line 341 clocks apart.
constexpr int32_t first_line_start = 6820;
constexpr int32_t line_length = 341;
constexpr int rendered_lines = 241;

// PPU events on one rendered line, in dot order.
struct line_events_t {
    int count;
    int16_t dots[170];
};

line_events_t events_of_line(int source, int control) {
    line_events_t e = {};
    if (source == source_ppu_reads) {
        for (int d = 2; d <= 340; d += 2) e.dots[e.count++] = int16_t(d);
        return e;
    }
    // A12 rises: the pattern fetches at dot 5 + 8 m; m 0-31 and 40-41 fetch
    // background tiles, m 32-39 sprites.
    bool background = (control & 0x10) != 0;
    bool sprites = (control & 0x20) || (control & 0x08);
    for (int m = 0; m < 42; m++) {
        bool sprite_fetch = m >= 32 && m < 40;
        if (sprite_fetch ? sprites : background) e.dots[e.count++] = int16_t(5 + 8 * m);
    }
    return e;
}

// Events of the line with dots before dot.
int events_before(const line_events_t& e, int dot) {
    return int(std::lower_bound(e.dots, e.dots + e.count, dot) - e.dots);
}

class Mapper_Jy_Asic : public Nes_Mapper {
public:
    explicit Mapper_Jy_Asic(jy_kind kind) : kind(kind) {
        reg_block = state.prg;
        reg_block_size = sizeof state;
    }

    void power_on_registers() override {
        // 32 KB layout with the last bank fixed: the reset vector is there.
        state.prg[3] = 0xFF;
    }

    int read(cpu_time_t, uint32_t address) override {
        if (address < 0x5000 || address >= 0x6000) return -1;
        int open_bus = int(address >> 8);
        switch (address & 0xF803) {
        case 0x5000: return open_bus & 0x3F; // DIP switches off
        case 0x5800: return (state.product[0] * state.product[1]) & 0xFF;
        case 0x5801: return (state.product[0] * state.product[1]) >> 8;
        case 0x5803: return state.ram;
        }
        return -1;
    }

    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if (address < 0x5800 || address >= 0x6000) return false;
        switch (address & 3) {
        case 0: state.product[0] = uint8_t(data); break;
        case 1: state.product[1] = uint8_t(data); break;
        case 3: state.ram = uint8_t(data); break;
        }
        return true;
    }

    void write(cpu_time_t time, uint32_t address, int data) override {
        switch (address & 0xF000) {
        case 0x8000:
            state.prg[address & 3] = uint8_t(data);
            update_prg();
            break;
        case 0x9000:
            state.chr_low[address & 7] = uint8_t(data);
            update_chr();
            break;
        case 0xA000:
            state.chr_high[address & 7] = uint8_t(data);
            update_chr();
            break;
        case 0xB000:
            if (address & 4)
                state.nt_high[address & 3] = uint8_t(data);
            else
                state.nt_low[address & 3] = uint8_t(data);
            update_nametables();
            break;
        case 0xC000: irq_write(time, address & 7, data); break;
        case 0xD000:
            switch (address & 3) {
            case 0: state.mode = uint8_t(data); break;
            case 1: state.mirroring = uint8_t(data); break;
            case 2: state.nt_select = uint8_t(data); break;
            case 3: state.outer = uint8_t(data); break;
            }
            rebuild_layout();
            break;
        }
    }

    void advance_to(cpu_time_t time) override {
        cpu_time_t from = clock.after(0);
        int32_t elapsed = clock.catch_up(time);
        if (!elapsed) return;
        int32_t events = 0;
        switch (source()) {
        case source_cpu_clocks: events = elapsed; break;
        case source_a12_rises:
        case source_ppu_reads: events = ppu_events(from * 3, time * 3); break;
        }
        count_events(events);
    }

    cpu_time_t irq_due_time(cpu_time_t present) override {
        advance_to(present);
        if (state.irq_pending) return present;
        if (!state.irq_enabled || !direction()) return no_irq;
        int32_t events = events_to_wrap();
        switch (source()) {
        case source_cpu_clocks: return clock.after(events);
        case source_a12_rises:
        case source_ppu_reads: {
            int32_t at = ppu_event_clock(clock.after(0) * 3, events);
            return at < 0 ? no_irq : at / 3 + 1;
        }
        }
        return no_irq;
    }

    void finish_frame(cpu_time_t time) override { clock.finish_frame(*this, time); }

    void on_a12_rise() override {
        if (source() != source_a12_rises) return;
        advance_to(machine->access_time);
        count_events(1);
        irq_timing_changed();
    }

    void rebuild_banks() override {
        clock.restart();
        machine->route_to_mapper(0x5000, 0x1000, true, true);
        rebuild_layout();
    }

private:
    int source() const { return state.irq_mode & 3; }
    int direction() const {
        int d = state.irq_mode & (counting_up | counting_down);
        return d == (counting_up | counting_down) ? 0 : d;
    }
    int prescaler_period() const { return (state.irq_mode & prescaler_3_bits) ? 8 : 256; }
    int prescaler_value() const { return state.prescaler & (prescaler_period() - 1); }

    void irq_write(cpu_time_t time, uint32_t reg, int data) {
        advance_to(time);
        switch (reg) {
        case 0:
            state.irq_enabled = uint8_t(data & 1);
            if (!(data & 1)) state.irq_pending = 0;
            break;
        case 1: state.irq_mode = uint8_t(data); break;
        case 2: state.irq_enabled = state.irq_pending = 0; break;
        case 3: state.irq_enabled = 1; break;
        case 4: state.prescaler = uint8_t(data ^ state.irq_xor); break;
        case 5: state.counter = uint8_t(data ^ state.irq_xor); break;
        case 6: state.irq_xor = uint8_t(data); break;
        }
        irq_timing_changed();
    }

    // Events until the counter wraps (at least 1).
    int32_t events_to_wrap() const {
        int32_t period = prescaler_period();
        int32_t p = prescaler_value();
        if (direction() == counting_down) return p + 1 + int32_t(state.counter) * period;
        return period - p + (255 - int32_t(state.counter)) * period;
    }

    void count_events(int32_t events) {
        if (events <= 0 || !direction()) return;
        int32_t period = prescaler_period();
        int32_t p = prescaler_value();
        int32_t clocks;
        bool wrapped;
        if (direction() == counting_up) {
            int32_t sum = p + events;
            clocks = sum / period;
            p = sum % period;
            wrapped = int32_t(state.counter) + clocks >= 256;
            state.counter = uint8_t(state.counter + clocks);
        } else {
            if (events <= p) {
                clocks = 0;
                p -= events;
            } else {
                clocks = 1 + (events - p - 1) / period;
                p = period - 1 - (events - p - 1) % period;
            }
            wrapped = clocks > int32_t(state.counter);
            state.counter = uint8_t(state.counter - clocks);
        }
        state.prescaler = uint8_t((state.prescaler & ~(period - 1)) | p);
        if (wrapped && state.irq_enabled) state.irq_pending = 1;
    }

    bool rendering() const { return (machine->ppu().r.mask & 0x18) != 0; }

    // PPU events of the counter's source in PPU clocks [from, to) of the frame.
    int32_t ppu_events(int32_t from, int32_t to) const {
        if (!rendering() || to <= from) return 0;
        line_events_t e = events_of_line(source(), machine->ppu().r.control);
        int32_t total = 0;
        int first = std::max(0, (from - first_line_start) / line_length);
        for (int k = first; k < rendered_lines; k++) {
            int32_t start = first_line_start + k * line_length;
            if (start >= to) break;
            int a = int(std::clamp<int32_t>(from - start, 0, line_length));
            int b = int(std::clamp<int32_t>(to - start, 0, line_length));
            total += events_before(e, b) - events_before(e, a);
        }
        return total;
    }

    // The PPU clock of the nth event at or after from, or -1 when it does not
    // come in this frame.
    int32_t ppu_event_clock(int32_t from, int32_t n) const {
        if (!rendering()) return -1;
        line_events_t e = events_of_line(source(), machine->ppu().r.control);
        if (!e.count) return -1;
        int first = std::max(0, (from - first_line_start) / line_length);
        for (int k = first; k < rendered_lines; k++) {
            int32_t start = first_line_start + k * line_length;
            int a = events_before(e, int(std::clamp<int32_t>(from - start, 0, line_length)));
            int here = e.count - a;
            if (n <= here) return start + e.dots[a + n - 1];
            n -= here;
        }
        return -1;
    }

    void rebuild_layout() {
        update_prg();
        update_chr();
        update_nametables();
    }

    // Seven bits in the other order, for the reversed 8 KB layout.
    static int reversed(int v) {
        int r = 0;
        for (int i = 0; i < 7; i++)
            if (v & (1 << i)) r |= 1 << (6 - i);
        return r;
    }

    void update_prg() {
        int outer = ((state.outer >> 1) & 3) << 6; // in 8 KB banks
        int layout = state.mode & 3;
        const uint8_t* r = state.prg;
        int last = (state.mode & 4) ? r[3] : 0xFF;
        auto bank8 = [&](int v) { return outer | ((layout == 3 ? reversed(v) : v) & 0x3F); };
        switch (layout) {
        case 0: select_prg(0x8000, 15, (outer >> 2) | (last & 0x0F)); break;
        case 1:
            select_prg(0x8000, 14, (outer >> 1) | (r[1] & 0x1F));
            select_prg(0xC000, 14, (outer >> 1) | (last & 0x1F));
            break;
        default:
            for (uint32_t i = 0; i < 3; i++) select_prg(0x8000 + 0x2000 * i, 13, bank8(r[i]));
            select_prg(0xE000, 13, bank8(last));
            break;
        }
        machine->set_save_ram_mode(!(state.mode & 0x80), false);
        if (state.mode & 0x80) {
            // The 8 KB at $6000 is register 3 in 8 KB banks, the bits below
            // the layout's bank size all set.
            static constexpr int shift[4] = {2, 1, 0, 0};
            int v = layout == 3 ? r[3] : ((r[3] << shift[layout]) | ((1 << shift[layout]) - 1));
            select_prg(0x6000, 13, bank8(v));
        }
    }

    // The 1 KB CHR bank of register i in banks of 2^size KB.
    int chr_bank_1k(int i, int size) const {
        if (state.outer & 0x20) {
            int outer = (state.outer & 1) | ((state.outer >> 2) & 6);
            return (outer << 8) | ((state.chr_low[i] << size) & 0xFF);
        }
        return (state.chr_low[i] | state.chr_high[i] << 8) << size;
    }

    void update_chr() {
        int size = 3 - ((state.mode >> 3) & 3); // 8, 4, 2 or 1 KB banks
        int slots = 1 << size;
        for (int i = 0; i < 8; i += slots)
            select_chr(uint32_t(i) * 0x400, 10 + size, chr_bank_1k(i, size) >> size);
    }

    void update_nametables() {
        bool rom = kind == jy_kind::m211 || (kind == jy_kind::m209 && (state.mode & 0x20));
        if (!rom) {
            set_mirroring_mode(state.mirroring & 3);
            return;
        }
        int pages[4];
        bool from_rom[4];
        for (int i = 0; i < 4; i++) {
            from_rom[i] = (state.mode & 0x40) || ((state.nt_low[i] ^ state.nt_select) & 0x80);
            pages[i] = from_rom[i] ? 0 : state.nt_low[i] & 1;
        }
        set_nametable_layout(pages[0], pages[1], pages[2], pages[3]);
        for (int i = 0; i < 4; i++)
            if (from_rom[i]) set_nametable_chr(i, state.nt_low[i] | state.nt_high[i] << 8);
    }

    jy_state_t state = {};
    Counter_Clock clock;
    const jy_kind kind;
};

const mapper_row_t rows[] = {
    {90, any_submapper, "J.Y. Company ASIC", new_board<Mapper_Jy_Asic, jy_kind::m90>},
    {209, any_submapper, "J.Y. ASIC, switchable ROM nametables",
     new_board<Mapper_Jy_Asic, jy_kind::m209>},
    {211, any_submapper, "J.Y. ASIC, ROM nametables", new_board<Mapper_Jy_Asic, jy_kind::m211>},
};
const Mapper_Family family(rows);

} // namespace
