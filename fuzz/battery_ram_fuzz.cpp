// Battery RAM files from untrusted bytes, plain or gzip, restored the way Open
// restores them: into the save RAM of an MMC1 cartridge with a battery right
// after it loads. The game then runs two frames, and its program takes what
// it sets up from the save RAM, as a game restoring its state would: the
// board's four registers, the palette, a page of CHR RAM, a page of the
// name table and the picture unit's control and mask. So the file's bytes
// reach the board's banking and the picture, not just the restore.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/battery_ram.h"
#include "fuzz/fuzz_machine.h"
#include "fuzz/scratch_folder.h"
#include "tests/support/cart_builder.h"

namespace {

// From $C000; both 16 KB banks hold it, so that whatever banking the save
// RAM selects, the program goes on.
constexpr uint8_t program[] = {
    0x78, 0xD8, 0xA2, 0xFF, 0x9A,       // SEI CLD LDX #$FF TXS
    0xA2, 0x00,                         // LDX #0: for each register X
    0xBD, 0x00, 0x60, 0x85, 0x00,       //   LDA $6000,X  STA $00
    0x8A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, //   TXA  ASL x5
    0x09, 0x80, 0x85, 0x11,             //   ORA #$80  STA $11: $80, $A0, $C0, $E0
    0xA9, 0x00, 0x85, 0x10,             //   LDA #0  STA $10
    0xA9, 0x05, 0x85, 0x01, 0xA0, 0x00, //   LDA #5  STA $01  LDY #0
    0xA5, 0x00, 0x91, 0x10,             //   LDA $00  STA ($10),Y: five serial bits
    0x46, 0x00, 0xC6, 0x01, 0xD0, 0xF6, //   LSR $00  DEC $01  BNE
    0xE8, 0xE0, 0x04, 0xD0, 0xD8,       // INX  CPX #4  BNE
    0x2C, 0x02, 0x20,                   // BIT $2002
    0xA9, 0x3F, 0x8D, 0x06, 0x20,       // LDA #$3F  STA $2006
    0xA9, 0x00, 0x8D, 0x06, 0x20,       // LDA #0  STA $2006
    0xA2, 0x00,                         // LDX #0
    0xBD, 0x04, 0x60, 0x8D, 0x07, 0x20, // LDA $6004,X  STA $2007: the palette
    0xE8, 0xE0, 0x20, 0xD0, 0xF5,       // INX  CPX #$20  BNE
    0xA9, 0x00, 0x8D, 0x06, 0x20,       // LDA #0  STA $2006
    0x8D, 0x06, 0x20, 0xA2, 0x00,       // STA $2006  LDX #0
    0xBD, 0x00, 0x61, 0x8D, 0x07, 0x20, // LDA $6100,X  STA $2007: tiles
    0xE8, 0xD0, 0xF7,                   // INX  BNE
    0xA9, 0x20, 0x8D, 0x06, 0x20,       // LDA #$20  STA $2006
    0xA9, 0x00, 0x8D, 0x06, 0x20,       // LDA #0  STA $2006
    0xBD, 0x00, 0x62, 0x8D, 0x07, 0x20, // LDA $6200,X  STA $2007: the name table
    0xE8, 0xD0, 0xF7,                   // INX  BNE
    0xAD, 0x24, 0x60, 0x8D, 0x00, 0x20, // LDA $6024  STA $2000
    0xAD, 0x25, 0x60, 0x8D, 0x01, 0x20, // LDA $6025  STA $2001
    0xA9, 0x00, 0x8D, 0x05, 0x20,       // LDA #0  STA $2005
    0x8D, 0x05, 0x20,                   // STA $2005
    0x4C, 0x83, 0xC0,                   // JMP $C083: wait
    0x40,                               // RTI: the NMI and IRQ handler
};
static_assert(sizeof program == 0x87);

std::vector<uint8_t> mmc1_image() {
    cart_layout layout;
    layout.mapper = 1;
    layout.prg_banks = 2;
    layout.chr_banks = 0; // CHR RAM
    layout.flags6 = 2;    // battery
    std::vector<uint8_t> image = build_ines(layout);
    for (int32_t bank : {0, 0x4000}) {
        std::copy(std::begin(program), std::end(program),
                  image.begin() + cart_prg_offset(layout) + bank);
        put_prg(image, layout, bank + 0x3FFA, {0x86, 0xC0, 0x00, 0xC0, 0x86, 0xC0});
    }
    return image;
}

struct Game {
    Game() {
        if (load_cart(cart, mmc1_image()) || !cart.battery_backed()) std::abort();
        if (machine.emu.load_cartridge(&cart)) std::abort();
    }
    Nes_Cartridge cart;
    Fuzz_Machine machine;
    std::string path = scratch_folder() + "game.sav";
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    static Game* game = new Game;
    Nes_Emu& emu = game->machine.emu;
    put_file(game->path, data, size);
    // What a load ends with, without the setup of its sound filters each time:
    // the power-on state, save RAM erased.
    emu.reset(true, true);

    const bool loaded = load_battery_ram(emu, game->path);
    const bool gzip = size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
    if (!gzip && size >= 2) {
        // A plain file is taken byte for byte, as far as it goes; the rest
        // keeps the erased state of a new cartridge.
        if (!loaded) std::abort();
        const size_t n = std::min<size_t>(size, Nes_Machine::default_save_ram_size);
        const uint8_t* ram = emu.machine().save_ram;
        if (std::memcmp(ram, data, n) != 0) std::abort();
        for (size_t i = n; i < size_t(Nes_Machine::default_save_ram_size); i++)
            if (ram[i] != 0xFF) std::abort();
    }
    game->machine.run(2, 0);
    return 0;
}
