// Boards around an MMC3 (or its clone) with a few KB of CHR RAM beside the
// CHR ROM: some values of the CHR bank registers reach the RAM instead of
// the ROM. Chinese translations (Waixing and others) draw their new text
// into that RAM.
// - TQROM (mapper 119): bank values with bit 6 set are 8 KB of RAM.
// - Mapper 74 (Waixing 43-393/860908C): banks 8 and 9 are 2 KB of RAM.
// - Mapper 191: bank values with bit 7 set are 2 KB of RAM.
// - Mapper 192 (Waixing FS308): banks 8-11 are 4 KB of RAM.
// - Mapper 194: banks 0 and 1 are 2 KB of RAM.
// - Mapper 195 (Waixing FS303): banks 0-3 are 4 KB of RAM. (The board's other
//   RAM arrangements, chosen by special CHR values, are not built.)
// Each 1 KB of RAM a value reaches is its low bits; the RAM lies after the
// ROM in the picture unit's CHR, as TQROM's does.
// - Mapper 250 (Nitra, Time Diver Avenger): the MMC3's registers are written
//   through the address alone: A10 is the register's A0 and A0-A7 the value.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/mmc3.h"
#include "core/nes_cartridge.h"

namespace {

// Which CHR bank values reach the RAM: (value & mask) == match; the RAM's
// 1 KB pages, a power of two.
struct chr_ram_wiring_t {
    uint8_t mask;
    uint8_t match;
    uint8_t pages;
};

class Mapper_Mmc3_Chr_Ram : public Mapper_Mmc3 {
public:
    explicit Mapper_Mmc3_Chr_Ram(chr_ram_wiring_t wiring) : wiring(wiring) {
        chr_ram_beside_rom_ = true;
    }

protected:
    void update_chr() override {
        int32_t rom_size = cartridge->chr_size() & ~1023;
        int32_t rom_banks = rom_size >> 10;
        uint32_t swap = (state.bank_select & 0x80) ? 4 : 0;
        for (uint32_t slot = 0; slot < 8; slot++) {
            int v = chr_bank_1k(int(slot));
            int32_t offset = (v & wiring.mask) == wiring.match
                                 ? rom_size + (v & (wiring.pages - 1)) * 1024
                                 : (rom_banks ? v % rom_banks : 0) * 1024;
            select_chr_1k_at((slot ^ swap) * 0x400, offset);
        }
    }

private:
    const chr_ram_wiring_t wiring;
};

class Mapper_250 : public Mapper_Mmc3 {
public:
    void write(cpu_time_t time, uint32_t address, int) override {
        Mapper_Mmc3::write(time, (address & 0xE000) | ((address >> 10) & 1), int(address & 0xFF));
    }
};

const mapper_row_t rows[] = {
    {74, any_submapper, "Waixing 43-393/860908C",
     new_board<Mapper_Mmc3_Chr_Ram, chr_ram_wiring_t{0xFE, 0x08, 2}>},
    {119, any_submapper, "TQROM", new_board<Mapper_Mmc3_Chr_Ram, chr_ram_wiring_t{0x40, 0x40, 8}>},
    {191, any_submapper, "MMC3, 2 KB CHR RAM at bit 7",
     new_board<Mapper_Mmc3_Chr_Ram, chr_ram_wiring_t{0x80, 0x80, 2}>},
    {192, any_submapper, "Waixing FS308",
     new_board<Mapper_Mmc3_Chr_Ram, chr_ram_wiring_t{0xFC, 0x08, 4}>},
    {194, any_submapper, "MMC3, 2 KB CHR RAM at banks 0-1",
     new_board<Mapper_Mmc3_Chr_Ram, chr_ram_wiring_t{0xFE, 0x00, 2}>},
    {195, any_submapper, "Waixing FS303",
     new_board<Mapper_Mmc3_Chr_Ram, chr_ram_wiring_t{0xFC, 0x00, 4}>},
    {250, any_submapper, "Nitra", new_board<Mapper_250>},
};
const Mapper_Family family(rows);

} // namespace
