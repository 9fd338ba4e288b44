// Latch boards of licensed Famicom games: Jaleco's JF-17 (mapper 72), JF-13
// (86) and JF-19 (92), Irem's Napoleon Senki board (77) and TAM-S1 (97),
// Nintendo's UN1ROM (94, Senjou no Ookami) and Bandai's Oeka Kids board (96).
// One latch each, no IRQ; as on the other latch boards, bus conflicts are not
// modelled.
//
// Quirks: the Jaleco boards 72 and 92 take a PRG or CHR bank only from a write
// with the matching strobe bit (7 PRG, 6 CHR) set, so the latch keeps both
// banks; 86's $7000 speech register and 72/92's speech bits drive a sound chip
// that is not built. 77 has 2 KB of CHR ROM at $0000 and RAM for the rest of
// the pattern space and for four nametables.
//
// Approximation: 96's board takes the low two bits of the 4 KB CHR RAM bank at
// $0000 from the nametable quarter the picture unit last fetched from, which
// gives the drawing programs a 1024-tile bitmap; the picture unit does not
// report those fetches, so that bank stays the first of the half.

#include "core/mappers/latch_mapper.h"
#include "core/mappers/mapper_registry.h"
#include "core/nes_cartridge.h"
#include "core/nes_machine.h"

namespace {

// The banks of the Jaleco boards with strobe bits.
struct jaleco_strobe_state_t {
    uint8_t prg; // low four bits of the last write with bit 7 set
    uint8_t chr; // low four bits of the last write with bit 6 set
};
static_assert(sizeof(jaleco_strobe_state_t) == 2);

// Mapper 72 (JF-17, the 16 KB bank at $8000) and 92 (JF-19, at $C000 with
// $8000 fixed to the first): 8 KB CHR.
class Mapper_Jaleco_Strobe : public Nes_Mapper {
public:
    explicit Mapper_Jaleco_Strobe(bool switch_at_c000) : switched_high(switch_at_c000) {
        reg_block = &state.prg;
        reg_block_size = sizeof state;
    }
    void write(cpu_time_t, uint32_t, int data) override {
        if (data & 0x80) state.prg = uint8_t(data & 0x0F);
        if (data & 0x40) state.chr = uint8_t(data & 0x0F);
        rebuild_banks();
    }
    void rebuild_banks() override {
        if (switched_high) {
            select_prg(0x8000, 14, 0);
            select_prg(0xC000, 14, state.prg);
        } else {
            select_prg(0x8000, 14, state.prg);
        }
        select_chr(0, 13, state.chr);
    }

private:
    jaleco_strobe_state_t state = {};
    bool switched_high;
};

// Mapper 86 (JF-13): at $6000-$6FFF, bits 4-5 the 32 KB PRG bank, bits 0-1
// and 6 the 8 KB CHR bank. Mirroring is wired.
class Mapper_86 : public Window_Latch {
public:
    Mapper_86() : Window_Latch(0xF000, 0x6000) {}

private:
    void apply_latch(int latch) override {
        select_prg(0x8000, 15, (latch >> 4) & 3);
        select_chr(0, 13, (latch & 3) | ((latch >> 4) & 4));
    }
};

// Mapper 94 (UN1ROM): bits 2-4 the 16 KB bank at $8000, the last fixed at
// $C000. CHR RAM, mirroring wired.
class Mapper_94 : public Applied_Latch {
    void apply_latch(int latch) override { select_prg(0x8000, 14, (latch >> 2) & 7); }
};

// Mapper 77 (Irem, Napoleon Senki): bits 0-3 the 32 KB PRG bank, bits 4-7 the
// 2 KB CHR ROM bank at $0000; $0800-$1FFF show the board's RAM, whose other
// 2 KB give the four nametables (here the console's four pages).
class Mapper_77 : public Applied_Latch {
public:
    Mapper_77() { chr_ram_beside_rom_ = true; }

private:
    void apply_latch(int latch) override {
        select_prg(0x8000, 15, latch & 0x0F);
        set_nametable_layout(0, 1, 2, 3);
        if (!has_chr_rom()) return; // a CHR RAM image: nothing to bank
        select_chr(0, 11, latch >> 4);
        int32_t ram = cartridge->chr_size() & ~1023;
        for (uint32_t slot = 2; slot < 8; slot++)
            select_chr_1k_at(slot * 0x400, ram + int32_t(slot) * 0x400);
    }
};

// Mapper 97 (TAM-S1, Kaiketsu Yanchamaru): the last 16 KB fixed at $8000,
// bits 0-4 the 16 KB bank at $C000, bits 6-7 the nametables: page 0,
// horizontal, vertical, page 1.
class Mapper_97 : public Applied_Latch {
    void apply_latch(int latch) override {
        static constexpr int modes[4] = {mirroring_page_0, mirroring_horizontal, mirroring_vertical,
                                         mirroring_page_1};
        select_prg(0x8000, 14, -1);
        select_prg(0xC000, 14, latch & 0x1F);
        set_mirroring_mode(modes[latch >> 6]);
    }
};

// Mapper 96 (Oeka Kids): bits 0-1 the 32 KB PRG bank, bit 2 the 16 KB half of
// the 32 KB CHR RAM; $0000 shows the half's first 4 KB (see above), $1000 its
// last. Mirroring is wired.
class Mapper_96 : public Applied_Latch {
public:
    Mapper_96() { chr_ram_bytes = 0x8000; }

private:
    void apply_latch(int latch) override {
        int half = (latch & 4) ? 4 : 0; // in 4 KB banks
        select_prg(0x8000, 15, latch & 3);
        select_chr(0x0000, 12, half);
        select_chr(0x1000, 12, half | 3);
    }
};

const mapper_row_t rows[] = {
    {72, any_submapper, "Jaleco JF-17", new_board<Mapper_Jaleco_Strobe, false>},
    {77, any_submapper, "Irem, Napoleon Senki", new_board<Mapper_77>},
    {86, any_submapper, "Jaleco JF-13", new_board<Mapper_86>},
    {92, any_submapper, "Jaleco JF-19", new_board<Mapper_Jaleco_Strobe, true>},
    {94, any_submapper, "UN1ROM", new_board<Mapper_94>},
    {96, any_submapper, "Oeka Kids", new_board<Mapper_96>},
    {97, any_submapper, "TAM-S1", new_board<Mapper_97>},
};
const Mapper_Family family(rows);

} // namespace
