// Multicarts that latch the address (and on some the data) of every write to
// $8000-$FFFF and take all their banks from it: mappers 58 (also filed as
// 213), 61, 62, 200, 201, 202, 203, 204, 212, 214, 225, 227, 228, 229, 231,
// 235 and 242. None has an IRQ; all power on with the latch at 0, which
// shows the menu in the first bank.
//
// Quirks: 212 answers reads of $6000-$7FFF with bit 7 set where address bit
// 4 is clear (its games check it); 225 and 228 have four 4-bit RAM cells at
// $5800-$5FFF / $4020-$5FFF; 228's third PRG chip is missing on the Action 52
// board, so its chip 3 lies third in the image (chip 2 shows the same);
// 235's address bit 10 forces one screen. Images bigger than a board's
// address lines reach wrap as the lines do.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/multicart.h"
#include "core/nes_machine.h"

namespace {

// Mapper 58 (and 213): A0-A2 16 KB PRG bank, A3-A5 8 KB CHR, A6 NROM-128, A7
// horizontal mirroring.
class Mapper_58 : public Address_Latch_Mapper {
    void apply_write(int a, int) override {
        select_nrom(a & 7, a & 0x40);
        select_chr(0, 13, (a >> 3) & 7);
        select_h_or_v(a & 0x80);
    }
};

// Mapper 61: A0-A3 the 32 KB bank, A5 the 16 KB half in NROM-128 mode (A4),
// A7 horizontal mirroring, A8-A11 8 KB CHR (CHR RAM boards ignore them).
class Mapper_61 : public Address_Latch_Mapper {
    void apply_write(int a, int) override {
        select_nrom(((a & 0x0F) << 1) | ((a >> 5) & 1), a & 0x10);
        select_chr(0, 13, (a >> 8) & 0x0F);
        select_h_or_v(a & 0x80);
    }
};

// Mapper 62 (Super 700-in-1): A8-A13 the 16 KB bank with A6 as its bit 6,
// A5 NROM-128, A7 horizontal mirroring; CHR from A0-A4 above the data's
// bits 0-1.
class Mapper_62 : public Address_Latch_Mapper {
    void apply_write(int a, int d) override {
        select_nrom(((a >> 8) & 0x3F) | (a & 0x40), a & 0x20);
        select_chr(0, 13, ((a & 0x1F) << 2) | (d & 3));
        select_h_or_v(a & 0x80);
    }
};

// Mapper 200: A0-A2 one bank number for a 16 KB NROM-128 game and its 8 KB
// CHR, A3 horizontal mirroring.
class Mapper_200 : public Address_Latch_Mapper {
    void apply_write(int a, int) override {
        select_nrom(a & 7, true);
        select_chr(0, 13, a & 7);
        select_h_or_v(a & 8);
    }
};

// Mapper 201: A0-A7 the 32 KB PRG bank and the 8 KB CHR bank. Mirroring is
// wired.
class Mapper_201 : public Address_Latch_Mapper {
    void apply_write(int a, int) override {
        select_prg(0x8000, 15, a & 0xFF);
        select_chr(0, 13, a & 0xFF);
    }
};

// Mapper 202 (150-in-1): A1-A3 the bank for PRG and CHR; A0 horizontal
// mirroring; A0 and A3 both set select the 32 KB mode.
class Mapper_202 : public Address_Latch_Mapper {
    void apply_write(int a, int) override {
        int bank = (a >> 1) & 7;
        select_nrom(bank, (a & 9) != 9);
        select_chr(0, 13, bank);
        select_h_or_v(a & 1);
    }
};

// Mapper 203 (35-in-1): a data latch, bits 2-7 a 16 KB NROM-128 bank, bits
// 0-1 8 KB CHR. Mirroring is wired.
class Mapper_203 : public Address_Latch_Mapper {
    void apply_write(int, int d) override {
        select_nrom(d >> 2, true);
        select_chr(0, 13, d & 3);
    }
};

// Mapper 204 (64-in-1): A1-A2 pick a pair of 16 KB banks; below pair 3, A0
// picks one of them for both halves (NROM-128), pair 3 is one 32 KB game.
// CHR follows the bank at $8000; A4 horizontal mirroring.
class Mapper_204 : public Address_Latch_Mapper {
    void apply_write(int a, int) override {
        int pair = a & 6;
        int low = pair == 6 ? pair : pair | (a & 1);
        int high = pair == 6 ? pair | 1 : low;
        select_prg(0x8000, 14, low);
        select_prg(0xC000, 14, high);
        select_chr(0, 13, low);
        select_h_or_v(a & 0x10);
    }
};

// Mapper 212: A0-A2 the bank for PRG and CHR, NROM-256 when the write was
// to $C000-$FFFF (A14), A3 horizontal mirroring.
class Mapper_212 : public Address_Latch_Mapper {
public:
    int read(cpu_time_t, uint32_t address) override {
        if (address < 0x6000) return -1;
        int open_bus = int(address >> 8);
        return (address & 0x10) ? open_bus : open_bus | 0x80;
    }
    void rebuild_banks() override {
        machine->route_to_mapper(0x6000, 0x2000, true, false);
        Address_Latch_Mapper::rebuild_banks();
    }

private:
    void apply_write(int a, int) override {
        select_nrom(a & 7, !(a & 0x4000));
        select_chr(0, 13, a & 7);
        select_h_or_v(a & 8);
    }
};

// Mapper 214 (Super Gun 20-in-1): A2-A3 a 16 KB NROM-128 bank, A0-A1 8 KB
// CHR. Mirroring is wired.
class Mapper_214 : public Address_Latch_Mapper {
    void apply_write(int a, int) override {
        select_nrom((a >> 2) & 3, true);
        select_chr(0, 13, a & 3);
    }
};

// Four 4-bit RAM cells by address bits 0-1, as mappers 225 and 228 have
// below $6000. Their values live in the record's extra bytes.
class Nibble_Ram_Latch : public Address_Latch_Mapper {
public:
    Nibble_Ram_Latch(uint32_t first, uint32_t size)
        : Address_Latch_Mapper(4), ram_first(first), ram_end(first + size) {}

    int read(cpu_time_t, uint32_t address) override {
        if (address < ram_first || address >= ram_end) return -1;
        return (int(address >> 8) & 0xF0) | state.extra[address & 3];
    }
    bool claim_write(cpu_time_t time, uint32_t address, int data) override {
        if (address >= 0x8000) return Address_Latch_Mapper::claim_write(time, address, data);
        if (address < ram_first || address >= ram_end) return false;
        state.extra[address & 3] = uint8_t(data & 0x0F);
        return true;
    }
    void rebuild_banks() override {
        machine->route_to_mapper(ram_first, ram_end - ram_first, true, true);
        Address_Latch_Mapper::rebuild_banks();
    }

private:
    uint32_t ram_first, ram_end;
};

// Mapper 225 (52 Games, 64-in-1): A0-A5 8 KB CHR, A6-A11 the 16 KB PRG bank,
// A12 NROM-128, A13 horizontal mirroring, A14 bit 6 of both banks.
class Mapper_225 : public Nibble_Ram_Latch {
public:
    Mapper_225() : Nibble_Ram_Latch(0x5800, 0x800) {}

private:
    void apply_write(int a, int) override {
        int high = (a >> 8) & 0x40;
        select_nrom(((a >> 6) & 0x3F) | high, a & 0x1000);
        select_chr(0, 13, (a & 0x3F) | high);
        select_h_or_v(a & 0x2000);
    }
};

// Mapper 228 (Action 52, Cheetahmen II): A11-A12 the 512 KB PRG chip, A6-A10
// the 16 KB bank in it, A5 NROM-128, A13 horizontal mirroring; CHR from A0-A3
// above the data's bits 0-1.
class Mapper_228 : public Nibble_Ram_Latch {
public:
    Mapper_228() : Nibble_Ram_Latch(0x4020, 0x1FE0) {}

private:
    void apply_write(int a, int d) override {
        int chip = (a >> 11) & 3;
        if (chip == 3) chip = 2; // the image leaves out the missing chip 2
        select_nrom((chip << 5) | ((a >> 6) & 0x1F), a & 0x20);
        select_chr(0, 13, ((a & 0x0F) << 2) | (d & 3));
        select_h_or_v(a & 0x2000);
    }
};

// Mapper 227 (1200-in-1): A2-A6 with A8 above them the 16 KB bank, A0 the
// 32 KB size, A1 horizontal mirroring, A7 NROM (1) or UNROM-like (0), where
// $C000 shows the first or, with A9, the last bank of the 128 KB block.
// CHR RAM.
class Mapper_227 : public Address_Latch_Mapper {
    void apply_write(int a, int) override {
        int bank = ((a >> 2) & 0x1F) | ((a >> 3) & 0x20);
        bool size_32k = a & 1;
        if (a & 0x80) {
            select_nrom(bank, !size_32k);
        } else {
            select_prg(0x8000, 14, size_32k ? bank & 0x3E : bank);
            select_prg(0xC000, 14, (a & 0x200) ? bank | 7 : bank & 0x38);
        }
        select_h_or_v(a & 2);
    }
};

// Mapper 229 (31-in-1): A0-A4 the bank for a 16 KB NROM-128 game and its
// CHR; banks 0 and 1 both show the 32 KB menu. A5 horizontal mirroring.
class Mapper_229 : public Address_Latch_Mapper {
    void apply_write(int a, int) override {
        int bank = a & 0x1F;
        if (bank & 0x1E)
            select_nrom(bank, true);
        else
            select_prg(0x8000, 15, 0);
        select_chr(0, 13, bank);
        select_h_or_v(a & 0x20);
    }
};

// Mapper 231 (20-in-1): A1-A4 the 32 KB pair, its first 16 KB at $8000 and
// at $C000 the one A5 picks; A7 horizontal mirroring. CHR RAM.
class Mapper_231 : public Address_Latch_Mapper {
    void apply_write(int a, int) override {
        select_prg(0x8000, 14, a & 0x1E);
        select_prg(0xC000, 14, (a & 0x1E) | ((a >> 5) & 1));
        select_h_or_v(a & 0x80);
    }
};

// Mapper 235 (Golden Game 150/260-in-1): A0-A4 the 32 KB bank in a 1 MB chip,
// A8-A9 the chip, A11 NROM-128 with A12 the half, A13 horizontal mirroring,
// A10 one screen (page 0). CHR RAM.
class Mapper_235 : public Address_Latch_Mapper {
    void apply_write(int a, int) override {
        int bank = (a & 0x1F) | ((a >> 3) & 0x60);
        select_nrom((bank << 1) | ((a >> 12) & 1), a & 0x800);
        if (a & 0x400)
            set_mirroring_mode(mirroring_page_0);
        else
            select_h_or_v(a & 0x2000);
    }
};

// Mapper 242 (Wai Xing Zhan Shi): A3-A6 the 32 KB PRG bank, A1 horizontal
// mirroring, 8 KB of RAM at $6000. CHR RAM.
class Mapper_242 : public Address_Latch_Mapper {
public:
    void rebuild_banks() override {
        machine->set_save_ram_mode(true, false);
        Address_Latch_Mapper::rebuild_banks();
    }

private:
    void apply_write(int a, int) override {
        select_prg(0x8000, 15, (a >> 3) & 0x0F);
        select_h_or_v(a & 2);
    }
};

const mapper_row_t rows[] = {
    {58, any_submapper, "Mapper 58 multicart", new_board<Mapper_58>},
    {61, any_submapper, "Mapper 61 multicart", new_board<Mapper_61>},
    {62, any_submapper, "Super 700-in-1", new_board<Mapper_62>},
    {200, any_submapper, "Mapper 200 multicart", new_board<Mapper_200>},
    {201, any_submapper, "Mapper 201 multicart", new_board<Mapper_201>},
    {202, any_submapper, "150-in-1", new_board<Mapper_202>},
    {203, any_submapper, "35-in-1", new_board<Mapper_203>},
    {204, any_submapper, "64-in-1", new_board<Mapper_204>},
    {212, any_submapper, "Mapper 212 multicart", new_board<Mapper_212>},
    {213, any_submapper, "Mapper 58's board, second number", new_board<Mapper_58>},
    {214, any_submapper, "Super Gun 20-in-1", new_board<Mapper_214>},
    {225, any_submapper, "52 Games, 64-in-1", new_board<Mapper_225>},
    {227, any_submapper, "1200-in-1", new_board<Mapper_227>},
    {228, any_submapper, "Action 52, Cheetahmen II", new_board<Mapper_228>},
    {229, any_submapper, "31-in-1", new_board<Mapper_229>},
    {231, any_submapper, "20-in-1", new_board<Mapper_231>},
    {235, any_submapper, "Golden Game 150/260-in-1", new_board<Mapper_235>},
    {242, any_submapper, "Wai Xing Zhan Shi", new_board<Mapper_242>},
};
const Mapper_Family family(rows);

} // namespace
