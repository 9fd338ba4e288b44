// Builds iNES cartridge images in memory for tests of the cartridge loader,
// the mappers and the machine.
//
//   cart_layout layout;
//   layout.mapper = 4;
//   layout.prg_banks = 8;
//   std::vector<uint8_t> image = build_ines(layout);
//   put_prg(image, layout, 8 * 16384 - 4, {0x00, 0x80}); // reset vector in the last bank
//   Nes_Cartridge cart;
//   ASSERT_EQ(load_cart(cart, image), nullptr);
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/nes_cartridge.h"
#include "io/data_reader.h"

// What fills the ROMs when no contents are given.
enum class cart_fill {
    zero,       // all bytes 0
    bank_index, // PRG: every byte holds the number of its 8 KB bank; CHR: of its 1 KB bank
    counter,    // every byte holds the low byte of its offset in the ROM
};

struct cart_layout {
    int mapper = 0;     // high nibbles of bytes 6 and 7, and of NES 2.0 the low nibble of byte 8
    int prg_banks = 2;  // byte 4 (NES 2.0: and the low nibble of byte 9): 16 KB banks
    int chr_banks = 1;  // byte 5 (NES 2.0: and the high nibble of byte 9): 8 KB banks; 0 = CHR RAM
    uint8_t flags6 = 0; // low nibble of byte 6: 1 vertical, 2 battery, 4 trainer, 8 four-screen
    uint8_t flags7 = 0; // low nibble of byte 7 (nes2 sets bits 2-3 to 2)
    // Non-zero makes loaders of iNES 1 images ignore byte 7 (old images kept text there).
    uint8_t byte15 = 0;
    // NES 2.0 fields.
    bool nes2 = false;
    int submapper = 0;    // high nibble of byte 8
    uint8_t byte10 = 0;   // PRG RAM and (high nibble) PRG NVRAM: 64 << n bytes, 0 none
    uint8_t byte11 = 0;   // CHR RAM and (high nibble) CHR NVRAM
    bool trainer = false; // sets the trainer bit and puts 512 bytes of 0x54 before the PRG
    cart_fill fill = cart_fill::bank_index;
    // When not empty, the start of each ROM (the rest is filled as above).
    std::vector<uint8_t> prg;
    std::vector<uint8_t> chr;
};

inline int cart_prg_offset(const cart_layout& layout) {
    return 16 + (layout.trainer ? 512 : 0);
}
inline int cart_chr_offset(const cart_layout& layout) {
    return cart_prg_offset(layout) + layout.prg_banks * 16384;
}

inline std::vector<uint8_t> build_ines(const cart_layout& layout) {
    std::vector<uint8_t> image(16, 0);
    image[0] = 'N';
    image[1] = 'E';
    image[2] = 'S';
    image[3] = 0x1A;
    image[4] = uint8_t(layout.prg_banks);
    image[5] = uint8_t(layout.chr_banks);
    image[6] =
        uint8_t((layout.mapper & 0x0F) << 4 | (layout.flags6 & 0x0F) | (layout.trainer ? 4 : 0));
    image[7] = uint8_t((layout.mapper & 0xF0) | (layout.flags7 & 0x0F));
    if (layout.nes2) {
        image[7] = uint8_t((image[7] & 0xF3) | 0x08);
        image[8] = uint8_t((layout.mapper >> 8 & 0x0F) | layout.submapper << 4);
        image[9] = uint8_t((layout.prg_banks >> 8 & 0x0F) | (layout.chr_banks >> 8 & 0x0F) << 4);
        image[10] = layout.byte10;
        image[11] = layout.byte11;
    }
    image[15] = layout.byte15;
    if (layout.trainer) image.insert(image.end(), 512, 0x54);

    auto add_rom = [&](int32_t size, int bank_shift, const std::vector<uint8_t>& given) {
        for (int32_t i = 0; i < size; i++) {
            uint8_t b = 0;
            if (size_t(i) < given.size())
                b = given[size_t(i)];
            else if (layout.fill == cart_fill::bank_index)
                b = uint8_t(i >> bank_shift);
            else if (layout.fill == cart_fill::counter)
                b = uint8_t(i);
            image.push_back(b);
        }
    };
    add_rom(layout.prg_banks * 16384, 13, layout.prg);
    add_rom(layout.chr_banks * 8192, 10, layout.chr);
    return image;
}

// Writes bytes into the PRG ROM of an image built from layout, at an offset
// from the start of the PRG data.
inline void put_prg(std::vector<uint8_t>& image, const cart_layout& layout, int32_t offset,
                    std::initializer_list<uint8_t> bytes) {
    size_t at = size_t(cart_prg_offset(layout) + offset);
    for (uint8_t b : bytes) image.at(at++) = b;
}

inline emu_error_t load_cart(Nes_Cartridge& cart, const std::vector<uint8_t>& image) {
    cart.clear();
    Mem_File_Reader in(image.data(), int32_t(image.size()));
    return cart.read_image(in);
}
