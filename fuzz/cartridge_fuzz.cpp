// Cartridge images and IPS patches from untrusted bytes. The first byte picks
// the path: even loads the rest as an image, odd splits the rest into a patch
// (its length in the next two bytes) and an image to patch.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/nes_cartridge.h"
#include "io/data_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 24)) return 0;
    Nes_Cartridge cart;
    if ((data[0] & 1) == 0) {
        Mem_File_Reader in(data + 1, int32_t(size - 1));
        if (cart.read_image(in) == nullptr) {
            // What loaded must be what the header said.
            if (cart.prg_size() != data[1 + 4] * 16384 || cart.chr_size() != data[1 + 5] * 8192)
                std::abort();
            if (cart.chr_size() == 0 && cart.chr() != nullptr) std::abort();
        }
        return 0;
    }
    if (size < 3) return 0;
    size_t patch_size = std::min<size_t>(size_t(data[1]) << 8 | data[2], size - 3);
    Mem_File_Reader patch(data + 3, int32_t(patch_size));
    Mem_File_Reader rom(data + 3 + patch_size, int32_t(size - 3 - patch_size));
    cart.read_patched_image(rom, patch);
    return 0;
}
