// The Namco 108 family: the MMC3's bank registers without its modes,
// mirroring control, save RAM or IRQ. Only $8000 (select) and $8001 (data)
// decode, the PRG and CHR modes are fixed at 0, and mirroring is the
// header's.
// - DxROM, Namco 108/118/119 (mapper 206): R0-R1 2 KB and R2-R5 1 KB CHR
//   banks, R6-R7 8 KB PRG banks; $C000 and $E000 the last two.
// - Namco 3446 (mapper 76): R2-R5 select 2 KB CHR banks for the four 2 KB
//   windows; R0 and R1 do nothing.
// - Mapper 88: R0-R1 reach only the first 64 KB of CHR and R2-R5 only the
//   second (CHR line A16 follows the pattern table half).
// - Mapper 154: mapper 88 with a one-screen page from bit 6 of every write to
//   $8000-$FFFF.
// - Namco 3425 (mapper 95, Dragon Buster): bit 5 of R0 and of R1 is the
//   nametable page of the slots at $2000/$2400 and $2800/$2C00, the pattern
//   halves those registers serve; the CHR banks have five bits.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/mmc3.h"

namespace {

enum class namco108_kind { dxrom, n3446, m88, m154, n3425 };

class Mapper_Namco108 : public Mapper_Mmc3 {
public:
    explicit Mapper_Namco108(namco108_kind kind)
        : Mapper_Mmc3(kind == namco108_kind::m154 ? 1 : 0), kind(kind) {}

    void write(cpu_time_t time, uint32_t address, int data) override {
        if (kind == namco108_kind::m154) {
            record.extra[0] = uint8_t(data);
            update_mirroring();
        }
        if (address >= 0xA000) return;
        if (address & 1)
            Mapper_Mmc3::write(time, 0x8001, data);
        else
            Mapper_Mmc3::write(time, 0x8000, data & 7);
    }

protected:
    void update_chr() override {
        const uint8_t* r = state.banks;
        switch (kind) {
        case namco108_kind::n3446:
            for (uint32_t i = 0; i < 4; i++) select_chr(0x800 * i, 11, r[2 + i]);
            break;
        case namco108_kind::m88:
        case namco108_kind::m154:
            select_chr(0x0000, 11, (r[0] & 0x3F) >> 1);
            select_chr(0x0800, 11, (r[1] & 0x3F) >> 1);
            for (uint32_t i = 0; i < 4; i++) select_chr(0x1000 + 0x400 * i, 10, r[2 + i] | 0x40);
            break;
        case namco108_kind::dxrom:
            select_chr(0x0000, 11, (r[0] & 0x3F) >> 1);
            select_chr(0x0800, 11, (r[1] & 0x3F) >> 1);
            for (uint32_t i = 0; i < 4; i++) select_chr(0x1000 + 0x400 * i, 10, r[2 + i] & 0x3F);
            break;
        case namco108_kind::n3425:
            select_chr(0x0000, 11, (r[0] & 0x1F) >> 1);
            select_chr(0x0800, 11, (r[1] & 0x1F) >> 1);
            for (uint32_t i = 0; i < 4; i++) select_chr(0x1000 + 0x400 * i, 10, r[2 + i] & 0x1F);
            update_mirroring();
            break;
        }
    }

    void update_prg() override {
        select_prg(0x8000, 13, state.banks[6] & 0x0F);
        select_prg(0xA000, 13, state.banks[7] & 0x0F);
        select_prg(0xC000, 13, -2);
    }

    void update_mirroring() override {
        if (kind == namco108_kind::m154) {
            int page = (record.extra[0] >> 6) & 1;
            set_nametable_layout(page, page, page, page);
        } else if (kind == namco108_kind::n3425) {
            int upper = (state.banks[0] >> 5) & 1, lower = (state.banks[1] >> 5) & 1;
            set_nametable_layout(upper, upper, lower, lower);
        } else {
            Mapper_Mmc3::update_mirroring();
        }
    }

private:
    const namco108_kind kind;
};

const mapper_row_t rows[] = {
    {76, any_submapper, "Namco 108, 3446 board", new_board<Mapper_Namco108, namco108_kind::n3446>},
    {88, any_submapper, "Namco 108, CHR halves in separate 64 KB",
     new_board<Mapper_Namco108, namco108_kind::m88>},
    {95, any_submapper, "Namco 3425", new_board<Mapper_Namco108, namco108_kind::n3425>},
    {154, any_submapper, "Namco 108, one-screen select",
     new_board<Mapper_Namco108, namco108_kind::m154>},
    {206, any_submapper, "DxROM, Namco 108/118/119",
     new_board<Mapper_Namco108, namco108_kind::dxrom>},
};
const Mapper_Family family(rows);

} // namespace
