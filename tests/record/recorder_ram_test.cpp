// History on a board with more cartridge RAM than most: MMC1 SXROM's 32 KB
// in four banks, from an NES 2.0 header, changed in every bank every frame.
// Sought to, and saved and read back, the machine has the RAM it had on the
// way forward, all four banks of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/cartridge_open.h"
#include "frontend/film_commands.h"
#include "io/snapshot.h"
#include "tests/support/recorder_rig.h"
#include "tests/support/temp_folder.h"

namespace {

// Each NMI selects the four RAM banks in turn through CHR register 0 (bits
// 2-3) and adds bank + 1 to $6000 of each, storing the sum at $6100 + the
// frame count too.
std::vector<uint8_t> sxrom_image() {
    std::vector<uint8_t> nmi = {0xA6, 0x10}; // LDX $10
    for (uint8_t bank = 0; bank < 4; bank++) {
        // clang-format off
        const uint8_t block[] = {
            0xA9, uint8_t(bank << 2),      // LDA #bank << 2
            0x8D, 0x00, 0xA0, 0x4A,        // STA $A000, LSR A: five bits, serially
            0x8D, 0x00, 0xA0, 0x4A,
            0x8D, 0x00, 0xA0, 0x4A,
            0x8D, 0x00, 0xA0, 0x4A,
            0x8D, 0x00, 0xA0,
            0xAD, 0x00, 0x60,              // LDA $6000
            0x18, 0x69, uint8_t(bank + 1), // CLC, ADC #bank + 1
            0x8D, 0x00, 0x60,              // STA $6000
            0x9D, 0x00, 0x61,              // STA $6100,X
        };
        // clang-format on
        nmi.insert(nmi.end(), std::begin(block), std::end(block));
    }
    nmi.insert(nmi.end(), {0xE6, 0x10, 0x40}); // INC $10, RTI

    cart_layout layout;
    layout.nes2 = true;
    layout.mapper = 1;
    layout.prg_banks = 16;
    layout.chr_banks = 0;
    layout.flags6 = 0x02; // battery
    layout.byte10 = 0x90; // 32 KB of battery RAM
    layout.byte11 = 0x07; // 8 KB of CHR RAM
    layout.fill = cart_fill::zero;
    std::vector<uint8_t> image = build_ines(layout);
    const int32_t last_bank = 15 * 16384; // $C000, fixed at power-on
    // $C000: SEI, LDA #$80, STA $2000, JMP $C006; $C100: the NMI.
    put_prg(image, layout, last_bank, {0x78, 0xA9, 0x80, 0x8D, 0x00, 0x20, 0x4C, 0x06, 0xC0});
    std::copy(nmi.begin(), nmi.end(), image.begin() + cart_prg_offset(layout) + last_bank + 0x100);
    put_prg(image, layout, last_bank + 0x3FFA, {0x00, 0xC1, 0x00, 0xC0, 0x00, 0xC1});
    return image;
}

typedef std::vector<uint8_t> ram_t;

ram_t cartridge_ram(const Nes_Recorder& rec) {
    const uint8_t* ram = rec.machine().save_ram;
    return ram_t(ram, ram + rec.machine().save_ram_size());
}

TEST(RecorderCartridgeRam, AllFourBanksComeBack) {
    Recorder_Rig rig;
    ASSERT_EQ(rig.open(sxrom_image()), nullptr);
    ASSERT_EQ(rig.rec.machine().save_ram_size(), 32768);
    EXPECT_EQ(rig.film.rooms().sram, 32768);
    rig.film.clear(300);
    std::vector<ram_t> live; // the RAM after each frame
    while (rig.rec.tell() < 700) {
        ASSERT_EQ(rig.record(), nullptr);
        live.push_back(cartridge_ram(rig.rec));
    }
    for (int bank = 0; bank < 4; bank++)
        ASSERT_NE(live[650][size_t(bank) * 8192], live[640][size_t(bank) * 8192]) << bank;
    ASSERT_NE(rig.film.find_snapshot(600), nullptr);
    EXPECT_EQ(rig.film.find_snapshot(600)->sram_size, 32768);

    // From the ring's keyframes (the last two minutes) and the film's.
    Nes_Recorder& rec = rig.rec;
    for (int32_t f : {650, 433, 300, 3, 699}) {
        rec.seek(f);
        rec.play_forward();
        ASSERT_EQ(cartridge_ram(rec), live[size_t(f)]) << "sought to " << f;
    }

    // Through a film file, in another recorder.
    Temp_Folder files;
    const std::string movie = files / "movie.film";
    ASSERT_EQ(save_movie_file(rig.film, movie.c_str()), nullptr);
    Recorder_Rig other;
    ASSERT_EQ(other.open(sxrom_image()), nullptr);
    ASSERT_EQ(
        play_movie_file(other.rec, other.film, movie.c_str(), true, cartridge_crc(other.cart)),
        nullptr);
    for (int32_t f : {610, 310}) {
        other.rec.seek(f);
        other.rec.play_forward();
        ASSERT_EQ(cartridge_ram(other.rec), live[size_t(f)]) << "film, frame " << f;
    }
}

// A snapshot of an 8 KB board (every film made before cartridge RAM sizes
// were read) loads on the 32 KB board: its 8 KB and the rest as at
// power-on.
TEST(RecorderCartridgeRam, SnapshotOfLessRamLoads) {
    Recorder_Rig rig;
    ASSERT_EQ(rig.open(sxrom_image()), nullptr);
    for (int i = 0; i < 5; i++) ASSERT_EQ(rig.record(), nullptr);
    Nes_Free_Snapshot snap;
    rig.rec.save_state(&snap);
    ASSERT_EQ(snap.sram_size, 32768);
    snap.sram_size = 8192;
    std::memset(snap.sram, 0x3C, 8192);
    rig.rec.load_state(snap);
    const ram_t ram = cartridge_ram(rig.rec);
    EXPECT_EQ(ram_t(ram.begin(), ram.begin() + 8192), ram_t(8192, 0x3C));
    EXPECT_EQ(ram_t(ram.begin() + 8192, ram.end()), ram_t(24576, 0xFF));
}

} // namespace
