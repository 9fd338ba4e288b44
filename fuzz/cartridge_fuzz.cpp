// Cartridge images and IPS patches from untrusted bytes. The first byte picks
// the path: even loads the rest as an image, odd splits the rest into a patch
// (its length in the next two bytes) and an image to patch. A cartridge that
// loads is put into the facade, with every board registered, and runs two
// frames with picture and sound: the header's mapper number, mirroring and
// ROM sizes reach the board's banking and registers that way, and whatever
// they are the frames must be ordinary ones.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/nes_cartridge.h"
#include "fuzz/fuzz_machine.h"
#include "io/data_reader.h"

namespace {

// The ROM size a header gives, as the NES 2.0 and iNES 1 rules say: the low
// byte lo in units, with the high nibble hi on NES 2.0; a high nibble of $F
// makes lo the exponent and multiplier.
int64_t header_rom_size(const uint8_t* h, uint8_t lo, int hi, int64_t unit) {
    if ((h[7] & 0x0C) != 0x08) return lo * unit;
    if (hi != 0x0F) return (int64_t(hi) * 256 + lo) * unit;
    return (int64_t(1) << (lo >> 2)) * (2 * (lo & 3) + 1);
}

void run_frames(const Nes_Cartridge& cart, uint8_t joypad) {
    static Fuzz_Machine* machine = new Fuzz_Machine;
    Nes_Emu& emu = machine->emu;
    if (emu.load_cartridge(&cart)) return; // an unknown board, or no PRG ROM
    // Start for games that wait for it, then buttons from the input.
    machine->run(1, joypad_start);
    machine->run(1, joypad);
    emu.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 24)) return 0;
    Nes_Cartridge cart;
    if ((data[0] & 1) == 0) {
        Mem_File_Reader in(data + 1, int32_t(size - 1));
        if (cart.read_image(in) == nullptr) {
            // What loaded must be what the header said.
            const uint8_t* h = data + 1;
            if (cart.prg_size() != header_rom_size(h, h[4], h[9] & 0x0F, 16384) ||
                cart.chr_size() != header_rom_size(h, h[5], h[9] >> 4, 8192))
                std::abort();
            if (cart.chr_size() == 0 && cart.chr() != nullptr) std::abort();
            run_frames(cart, data[0]);
        }
        return 0;
    }
    if (size < 3) return 0;
    size_t patch_size = std::min<size_t>(size_t(data[1]) << 8 | data[2], size - 3);
    Mem_File_Reader patch(data + 3, int32_t(patch_size));
    Mem_File_Reader rom(data + 3 + patch_size, int32_t(size - 3 - patch_size));
    if (cart.read_patched_image(rom, patch) == nullptr) run_frames(cart, data[0]);
    return 0;
}
