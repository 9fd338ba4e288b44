// Open's rules: the game's name and folder, the patch beside the image, and
// the images recognised by their CRC-32 (battery list, header corrections).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "core/nes_cartridge.h"
#include "frontend/cartridge_open.h"
#include "tests/support/cart_builder.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

uint32_t crc_of(const std::vector<uint8_t>& bytes, size_t from) {
    return uint32_t(crc32(crc32(0, nullptr, 0), bytes.data() + from, uInt(bytes.size() - from)));
}

// Sets the last four bytes of the image so that the CRC-32 of everything from
// `from` on is `target`. CRC-32 is affine in its input bits, so the 32 bits
// that give the target solve a 32 x 32 system over GF(2).
void forge_crc(std::vector<uint8_t>& image, size_t from, uint32_t target) {
    const size_t at = image.size() - 4;
    auto crc_with = [&](uint32_t tail) {
        for (int i = 0; i < 4; i++) image[at + i] = uint8_t(tail >> (8 * i));
        return crc_of(image, from);
    };
    const uint32_t base = crc_with(0);
    uint32_t column[32];
    for (int bit = 0; bit < 32; bit++) column[bit] = crc_with(1u << bit) ^ base;
    // Rows of [A | b] as 32-bit masks over the unknowns plus the wanted bit.
    uint64_t rows[32];
    const uint32_t want = target ^ base;
    for (int r = 0; r < 32; r++) {
        uint64_t row = 0;
        for (int bit = 0; bit < 32; bit++)
            if (column[bit] >> r & 1) row |= uint64_t(1) << bit;
        rows[r] = row | uint64_t(want >> r & 1) << 32;
    }
    int rank = 0;
    int pivot_of[32];
    for (int bit = 0; bit < 32; bit++) {
        pivot_of[bit] = -1;
        for (int r = rank; r < 32; r++) {
            if (rows[r] >> bit & 1) {
                std::swap(rows[r], rows[rank]);
                for (int o = 0; o < 32; o++)
                    if (o != rank && (rows[o] >> bit & 1)) rows[o] ^= rows[rank];
                pivot_of[bit] = rank++;
                break;
            }
        }
    }
    uint32_t tail = 0;
    for (int bit = 0; bit < 32; bit++)
        if (pivot_of[bit] >= 0 && (rows[pivot_of[bit]] >> 32 & 1)) tail |= 1u << bit;
    crc_with(tail);
    ASSERT_EQ(crc_of(image, from), target);
}

// Writes a file into the folder and returns its path.
std::string put_file(const Temp_Folder& dir, const std::string& name,
                     const std::vector<uint8_t>& bytes) {
    std::string p = dir / name;
    write_bytes(p, bytes);
    return p;
}

TEST(CartridgeOpen, NameAndFolderOfAPath) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    } cases[] = {
        {"/games/Quest.nes.gz", "Quest.nes", "/games/"},
        {"/games/Quest.nes", "Quest", "/games/"},
        {"Quest.nes", "Quest", ""},
        {"/a.b/noext", "noext", "/a.b/"},
        {"/games/back\\slash.nes", "back\\slash", "/games/"},
        {"/games/.hidden", "", "/games/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string name, folder;
        split_game_path(c.path, &name, &folder);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(folder, c.folder);
    }
}

TEST(CartridgeOpen, PatchBesideTheImageIsApplied) {
    Temp_Folder dir;
    cart_layout layout;
    std::vector<uint8_t> image = build_ines(layout);
    std::string path = put_file(dir, "Quest.nes", image);
    // One record: byte 0 of the PRG (file offset 16) becomes $A5.
    put_file(dir, "Quest.ips", {'P', 'A', 'T', 'C', 'H', 0, 0, 16, 0, 1, 0xA5, 'E', 'O', 'F'});

    Nes_Cartridge cart;
    opened_game_t game;
    ASSERT_EQ(open_cartridge_file(path, &cart, &game), nullptr);
    EXPECT_EQ(cart.prg()[0], 0xA5);
    EXPECT_EQ(game.name, "Quest");
    EXPECT_EQ(game.folder, dir.path() + "/");
    EXPECT_EQ(game.crc, cartridge_crc(cart));

    // A patch that is not a regular file is passed over.
    unlink((dir / "Quest.ips").c_str());
    ASSERT_EQ(mkfifo((dir / "Quest.ips").c_str(), 0600), 0);
    ASSERT_EQ(open_cartridge_file(path, &cart, &game), nullptr);
    EXPECT_EQ(cart.prg()[0], 0);
}

TEST(CartridgeOpen, ListedImageGetsItsBattery) {
    Temp_Folder dir;
    cart_layout layout;
    std::vector<uint8_t> image = build_ines(layout);
    forge_crc(image, 16, 0x889129CB);
    Nes_Cartridge cart;
    opened_game_t game;
    ASSERT_EQ(open_cartridge_file(put_file(dir, "listed.nes", image), &cart, &game), nullptr);
    EXPECT_EQ(game.crc, 0x889129CBu);
    EXPECT_TRUE(cart.battery_backed());

    forge_crc(image, 16, 0x12345678);
    ASSERT_EQ(open_cartridge_file(put_file(dir, "other.nes", image), &cart, &game), nullptr);
    EXPECT_FALSE(cart.battery_backed());
}

TEST(CartridgeOpen, HeaderCorrections) {
    struct Case {
        const char* name;
        uint32_t crc;
        int mapper_in;
        uint8_t flags6_in; // low nibble
        int chr_banks;
        int mapper_out;
        uint32_t mirroring_out; // flag bits 0 and 3
        int32_t chr_size_out;
    } cases[] = {
        {"mapper 51 drops its CHR ROM", 0xA912B064, 0, 0x1, 1, 51, 0x1, 0},
        {"four-screen cleared by 8", 0x1B71CCDB, 4, 0x9, 1, 4, 0x0, 8192},
        {"without four-screen 8 changes nothing", 0x1B71CCDB, 4, 0x1, 1, 4, 0x1, 8192},
        {"mapper and horizontal", 0xFCDACA80, 3, 0x9, 1, 0, 0x0, 8192},
        {"vertical", 0x1D0F4D6B, 0, 0x0, 0, 2, 0x1, 0},
        {"four-screen", 0x404B2E8B, 1, 0x0, 1, 4, 0x8, 8192},
        {"5 acts as vertical", 0xA5E6BAF9, 1, 0x8, 1, 4, 0x1, 8192},
        {"20 acts as horizontal", 0x243A8735, 1, 0x1, 1, 32, 0x0, 8192},
        {"mapper high nibble", 0xBB7C5F7A, 1, 0x0, 1, 89, 0x0, 8192},
        {"mirroring only", 0xAF5D7AA2, 66, 0x1, 1, 66, 0x0, 8192},
    };
    Temp_Folder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cart_layout layout;
        layout.mapper = c.mapper_in;
        layout.flags6 = c.flags6_in;
        layout.chr_banks = c.chr_banks;
        std::vector<uint8_t> image = build_ines(layout);
        forge_crc(image, 16, c.crc);
        Nes_Cartridge cart;
        opened_game_t game;
        ASSERT_EQ(open_cartridge_file(put_file(dir, "c.nes", image), &cart, &game), nullptr);
        EXPECT_EQ(cart.mapper_number(), c.mapper_out);
        EXPECT_EQ(cart.flags() & 0x9u, c.mirroring_out);
        EXPECT_EQ(cart.chr_size(), c.chr_size_out);
        EXPECT_EQ(game.crc, c.crc) << "the CRC is the image's as read, before corrections";
    }
}

TEST(CartridgeOpen, TablesHoldTheirRows) {
    // Every CRC appears once; a few rows read back as given.
    const header_correction_t* row = find_header_correction(0x5555FCA3);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->mapper, 32);
    EXPECT_EQ(row->mirroring, 8);
    row = find_header_correction(0x07EB2C12);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->mapper, 208);
    EXPECT_EQ(row->mirroring, -1);
    EXPECT_EQ(find_header_correction(0x889129CB), nullptr);
    EXPECT_TRUE(battery_listed(0x33CE3FF0));
    EXPECT_FALSE(battery_listed(0));
}

TEST(CartridgeOpen, ReaderErrorsAreReturned) {
    Nes_Cartridge cart;
    opened_game_t game;
    EXPECT_STREQ(open_cartridge_file("/nonexistent/x.nes", &cart, &game), "Couldn't open file");
    EXPECT_STREQ(open_cartridge_file("/dev/zero", &cart, &game), "Couldn't open file");
}

} // namespace
