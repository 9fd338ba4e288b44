// Taito TC0190 (mapper 33) and TC0690 (mapper 48): two 8 KB PRG banks at
// $8000 and $A000 (the last two fixed above), two 2 KB and four 1 KB CHR
// banks, and mirroring; the TC0690 adds a scanline IRQ counter. The chips'
// banking is the MMC3's in its mode 0, so they run on that board with their
// own register map; the TC0690's counter is the MMC3's, except that its
// reload value is written inverted (it counts up to an overflow).
//
// TC0190: $8000 PRG $8000 (bits 0-5) and mirroring (bit 6, set = horizontal),
// $8001 PRG $A000, $8002-$8003 2 KB CHR, $A000-$A003 1 KB CHR at $1000-$1C00.
// TC0690: the same without the mirroring bit; $C000 reload value, $C001
// reload, $C002 IRQ on, $C003 IRQ off and acknowledge, $E000 bit 6 mirroring.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/mmc3.h"

namespace {

class Mapper_Taito_Tc0190 : public Mapper_Mmc3 {
public:
    explicit Mapper_Taito_Tc0190(bool tc0690) : tc0690(tc0690) {}

    void power_on_registers() override {
        Mapper_Mmc3::power_on_registers();
        state.mirroring = 0;
    }

    void write(cpu_time_t time, uint32_t address, int data) override {
        switch (address & 0xE003) {
        case 0x8000:
            if (!tc0690) set_mirroring(data);
            set_bank(6, data & 0x3F);
            break;
        case 0x8001: set_bank(7, data & 0x3F); break;
        case 0x8002: set_bank(0, data << 1); break;
        case 0x8003: set_bank(1, data << 1); break;
        case 0xA000:
        case 0xA001:
        case 0xA002:
        case 0xA003: set_bank(2 + int(address & 3), data); break;
        default:
            if (!tc0690) break;
            switch (address & 0xE003) {
            case 0xC000: Mapper_Mmc3::write(time, 0xC000, data ^ 0xFF); break;
            case 0xC001: Mapper_Mmc3::write(time, 0xC001, data); break;
            case 0xC002: Mapper_Mmc3::write(time, 0xE001, data); break;
            case 0xC003: Mapper_Mmc3::write(time, 0xE000, data); break;
            case 0xE000: set_mirroring(data); break;
            }
            break;
        }
    }

private:
    void set_bank(int r, int value) {
        state.banks[r] = uint8_t(value);
        if (r >= 6)
            update_prg();
        else
            update_chr();
    }
    void set_mirroring(int data) {
        state.mirroring = (data >> 6) & 1;
        update_mirroring();
    }

    const bool tc0690;
};

const mapper_row_t rows[] = {
    {33, any_submapper, "Taito TC0190", new_board<Mapper_Taito_Tc0190, false>},
    {48, any_submapper, "Taito TC0690", new_board<Mapper_Taito_Tc0190, true>},
};
const Mapper_Family family(rows);

} // namespace
