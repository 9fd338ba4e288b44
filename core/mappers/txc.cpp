// Boards around TXC's register chip and its Sachen twin: mapper 36 (TXC
// 01-22000-400, Strike Wolf), 132 (TXC 22211A), 136 (Sachen 3011), 147
// (Sachen 3018), 172 (TXC 1.14, Mahjong Block) and 173 (TXC 01-22110-000).
//
// The chip, at $4100-$4103 (mirrored through $4100-$5FFF by address bits 8,
// 0 and 1):
//   $4102  the staging value, bits 0-3, and the high bits 4-5
//   $4101  bit 0: invert the staging value when it is copied
//   $4103  bit 0: counting mode
//   $4100  copies the staging value (inverted if so) into the accumulator,
//          or in counting mode adds 1 to the accumulator's four bits
//   read $4100  the accumulator in bits 0-3, the high bits (inverted with
//          the invert bit) in bits 4-5, bits 6-7 open bus
//   $8000-$FFFF  any write moves the accumulator and the high bits to the
//          output, which drives the board's bank lines
// The protection of the games is that read-back: they load the staging
// value, copy it, and check what comes back.
//
// The boards: 132 CHR bits 0-1 and the 32 KB PRG bank from output bit 2;
// 36 the 32 KB PRG bank from output bits 4-5 and 8 KB CHR from its own
// register at $4200; 136 8 KB CHR from output bits 0-2; 173 CHR bits 0-1;
// 172 the same chip with its six data lines wired in reverse order, CHR from
// the output's bits 0-5 and the invert bit choosing vertical (set) or
// horizontal mirroring. 147 is Sachen's chip with the CPU's data bits 2-7 on
// the chip's bits 0-5, so every value is shifted by two; its PRG bank is
// output bits 0 and 5, its CHR bank bits 1-4.
//
// This model comes from how the games use the chip; where the boards' wiring
// of a line is not known the choice above is the one that shows each game's
// banks.

#include "core/mappers/mapper_registry.h"
#include "core/mappers/nes_mapper.h"
#include "core/nes_machine.h"

namespace {

struct txc_state_t {
    uint8_t accumulator; // bits 0-3
    uint8_t staging;     // bits 0-3
    uint8_t high;        // bits 4-5 of the last $4102 value
    uint8_t invert;      // 0 or 1
    uint8_t counting;    // 0 or 1
    uint8_t output;      // bits 0-5, as last moved
    uint8_t chr;         // mapper 36's $4200 register
};
static_assert(sizeof(txc_state_t) == 7);

class Mapper_Txc : public Nes_Mapper {
public:
    enum board_t { board_36, board_132, board_136, board_147, board_172, board_173 };

    explicit Mapper_Txc(board_t wiring) : board(wiring) {
        reg_block = &state.accumulator;
        reg_block_size = sizeof state;
    }

    int read(cpu_time_t, uint32_t address) override {
        if (address >= 0x6000 || (address & 0xE103) != 0x4100) return -1;
        // Masked: a snapshot's record may hold any bytes.
        int chip = (state.accumulator & 0x0F) | ((state.high ^ (state.invert ? 0x30 : 0)) & 0x30);
        int open_bus = int(address >> 8);
        if (board == board_147) return (open_bus & 0x03) | (chip << 2);
        if (board == board_172) return (open_bus & 0xC0) | reverse6(chip);
        return (open_bus & 0xC0) | chip;
    }

    bool claim_write(cpu_time_t, uint32_t address, int data) override {
        if (address >= 0x6000) return false;
        if (board == board_36 && (address & 0xE200) == 0x4200) {
            state.chr = uint8_t(data & 0x0F);
            apply();
            return true;
        }
        if ((address & 0xE100) != 0x4100) return false;
        int d = chip_value(data);
        switch (address & 3) {
        case 0:
            if (state.counting)
                state.accumulator = uint8_t((state.accumulator + 1) & 0x0F);
            else
                state.accumulator = uint8_t((state.invert ? ~state.staging : state.staging) & 0x0F);
            break;
        case 1: state.invert = uint8_t(d & 1); break;
        case 2:
            state.staging = uint8_t(d & 0x0F);
            state.high = uint8_t(d & 0x30);
            break;
        case 3: state.counting = uint8_t(d & 1); break;
        }
        return true;
    }

    void write(cpu_time_t, uint32_t, int) override {
        state.output = uint8_t(state.accumulator | state.high);
        apply();
    }

    void rebuild_banks() override {
        machine->route_to_mapper(0x4000, 0x2000, true, true);
        apply();
    }

private:
    static int reverse6(int v) {
        int r = 0;
        for (int i = 0; i < 6; i++) r |= ((v >> i) & 1) << (5 - i);
        return r;
    }
    // The CPU's data as the chip's six lines see it.
    int chip_value(int data) const {
        if (board == board_147) return (data >> 2) & 0x3F;
        if (board == board_172) return reverse6(data & 0x3F);
        return data;
    }

    void apply() {
        int out = state.output;
        switch (board) {
        case board_36:
            select_prg(0x8000, 15, (out >> 4) & 3);
            select_chr(0, 13, state.chr);
            break;
        case board_132:
            select_prg(0x8000, 15, (out >> 2) & 1);
            select_chr(0, 13, out & 3);
            break;
        case board_136: select_chr(0, 13, out & 7); break;
        case board_147:
            select_prg(0x8000, 15, (out & 1) | ((out >> 4) & 2));
            select_chr(0, 13, (out >> 1) & 0x0F);
            break;
        case board_172:
            select_chr(0, 13, reverse6(out));
            set_mirroring_mode(state.invert ? mirroring_vertical : mirroring_horizontal);
            break;
        case board_173: select_chr(0, 13, out & 3); break;
        }
    }

    txc_state_t state = {};
    board_t board;
};

const mapper_row_t rows[] = {
    {36, any_submapper, "TXC 01-22000-400", new_board<Mapper_Txc, Mapper_Txc::board_36>},
    {132, any_submapper, "TXC 22211A", new_board<Mapper_Txc, Mapper_Txc::board_132>},
    {136, any_submapper, "Sachen 3011", new_board<Mapper_Txc, Mapper_Txc::board_136>},
    {147, any_submapper, "Sachen 3018", new_board<Mapper_Txc, Mapper_Txc::board_147>},
    {172, any_submapper, "TXC 1.14", new_board<Mapper_Txc, Mapper_Txc::board_172>},
    {173, any_submapper, "TXC 01-22110-000", new_board<Mapper_Txc, Mapper_Txc::board_173>},
};
const Mapper_Family family(rows);

} // namespace
