// How Open turns a file into a cartridge: the image (plain or gzip), patched
// by NAME.ips beside it, then recognised by the CRC-32 of its ROM for the
// images whose headers are known to be wrong or to lack the battery bit.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/nes_types.h"

class Nes_Cartridge;

// The name a game's own files are called after (its file name less the last
// extension: Quest.nes for Quest.nes.gz) and the folder its patch is looked
// for in (with its trailing '/'; empty for a bare file name). A '\' is an
// ordinary character in Linux file names, so only '/' splits.
void split_game_path(const std::string& path, std::string* name, std::string* folder);

// What the tables below know an image by: one CRC-32 (zlib's) running over
// the PRG ROM and on over the CHR ROM.
uint32_t cartridge_crc(const Nes_Cartridge& cart);

// Known images that keep save RAM although their header says no battery.
bool battery_listed(uint32_t crc);

struct header_correction_t {
    uint32_t crc;
    int32_t mapper;    // -1: keep; else the mapper number, 0x800 set: drop the CHR ROM
    int32_t mirroring; // -1: keep; 8: clear four-screen (and vertical) if set; else bit 0
                       // vertical, bit 1 four-screen
};
// The row for crc, or null.
const header_correction_t* find_header_correction(uint32_t crc);
// Every row, for the fuzz target that applies them to images of its own.
std::span<const header_correction_t> header_corrections();
// Applies a row's mapper, then its mirroring correction to the image.
void apply_header_correction(const header_correction_t& row, Nes_Cartridge* cart);

// The text a failed load shows: the error's own, and for "Unsupported mapper"
// the number the board has, with an NES 2.0 header's submapper when it names
// one: "Unsupported mapper 260", "Unsupported mapper 260 (submapper 1)".
std::string cartridge_error_text(emu_error_t err, const Nes_Cartridge& cart);

struct opened_game_t {
    std::string name;   // "Quest.nes" for .../Quest.nes.gz
    std::string folder; // ".../"
    uint32_t crc = 0;   // of the image as read and patched, before corrections
};

// Reads path (patched by folder + name + ".ips" when that opens as a
// regular file) into cart, then sets the battery flag of listed images and
// applies the header corrections. The reader's, the patch's or the image's
// error, with cart left empty.
emu_error_t open_cartridge_file(const std::string& path, Nes_Cartridge* cart, opened_game_t* game);
// The same, where the name and CRC do not matter (the tests' cartridges).
emu_error_t load_cartridge_file(const char* path, Nes_Cartridge* cart);
