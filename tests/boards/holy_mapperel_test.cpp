// The public board test in its 35 NES 2.0 images: each must show its own
// mapper number, the sizes its header gives and a clean detailed result. The
// same images with byte 15 set (an NES 2.0 field, not the text of old
// images) show the same; copies with iNES 1 headers load and play on the
// board their number names, with its usual RAM.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

// What the first nametable shows once the test has run: lines 5-9.
struct shown_t {
    std::string mapper, prg, ram, chr, result;
    bool operator==(const shown_t&) const = default;
};

std::ostream& operator<<(std::ostream& out, const shown_t& s) {
    return out << "mapper '" << s.mapper << "' PRG '" << s.prg << "' RAM '" << s.ram << "' CHR '"
               << s.chr << "' result '" << s.result << "'";
}

// The font shows digits as themselves and letters as dots: a size line reads
// "128. ... ..." (the number, then "KiB PRG ROM"), or only dots when the test
// found no RAM.
std::string first_number(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    std::string digits;
    for (char c : word)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

shown_t read_screen(const std::string& runner_output) {
    std::istringstream in(runner_output);
    std::string line;
    while (std::getline(in, line) && line != "nametable $2000:") {
    }
    std::vector<std::string> rows;
    while (rows.size() < 10 && std::getline(in, line)) rows.push_back(line);
    shown_t s;
    if (rows.size() < 9) return s;
    s.mapper = first_number(rows[4]);
    s.prg = first_number(rows[5]);
    s.ram = first_number(rows[6]);
    s.chr = first_number(rows[7]);
    size_t colon = rows[8].rfind(": ");
    if (colon != std::string::npos) s.result = rows[8].substr(colon + 2, 4);
    return s;
}

shown_t run_image(const std::string& path) {
    Runner_Result r = run_runner({"--frames", "600", "--nametable-text", path});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    return read_screen(r.out);
}

struct image_case {
    const char* file;
    shown_t shown;     // with the NES 2.0 header
    const char* ines1; // the mapper number an iNES 1 copy shows; "" for none
};

// MMC1 results start with 1: its work-RAM disable bit has no effect here, as
// on the MMC1A. NROM reaches 8 KB of CHR RAM whatever the header gives. The
// iNES 1 copies: 11 with 8 KB of CHR RAM looks like 34, and 78 without the
// header's wiring is one the test cannot tell.
const image_case cases[] = {
    {"M0_P32K_C8K_V.nes", {"000", "32", "", "8", "0000"}, "000"},
    {"M0_P32K_CR32K_V.nes", {"000", "32", "", "8", "0000"}, "000"},
    {"M0_P32K_CR8K_V.nes", {"000", "32", "", "8", "0000"}, "000"},
    {"M10_P128K_C64K_S8K.nes", {"010", "128", "8", "64", "0000"}, "010"},
    {"M10_P128K_C64K_W8K.nes", {"010", "128", "8", "64", "0000"}, "010"},
    {"M118_P128K_C64K.nes", {"118", "128", "", "64", "0000"}, "118"},
    {"M11_P64K_C64K_V.nes", {"011", "64", "", "64", "0000"}, "011"},
    {"M11_P64K_CR32K_V.nes", {"011", "64", "", "32", "0000"}, "034"},
    {"M180_P128K_CR8K_H.nes", {"180", "128", "", "8", "0000"}, "180"},
    {"M1_P128K_C128K.nes", {"001", "128", "", "128", "0000"}, "001"},
    {"M1_P128K_C128K_S8K.nes", {"001", "128", "8", "128", "1000"}, "001"},
    {"M1_P128K_C128K_W8K.nes", {"001", "128", "8", "128", "1000"}, "001"},
    {"M1_P128K_C32K.nes", {"001", "128", "", "32", "0000"}, "001"},
    {"M1_P128K_C32K_S8K.nes", {"001", "128", "8", "32", "1000"}, "001"},
    {"M1_P128K_C32K_W8K.nes", {"001", "128", "8", "32", "1000"}, "001"},
    {"M1_P128K_CR8K.nes", {"001", "128", "", "8", "0000"}, "001"},
    {"M1_P512K_CR8K_S32K.nes", {"001", "512", "32", "8", "1000"}, "001"},
    {"M1_P512K_CR8K_S8K.nes", {"001", "512", "8", "8", "1000"}, "001"},
    {"M28_P1M_CR32K.nes", {"028", "1024", "", "32", "0000"}, "028"},
    {"M28_P512K_CR32K.nes", {"028", "512", "", "32", "0000"}, "028"},
    {"M2_P128K_CR8K_V.nes", {"002", "128", "", "8", "0000"}, "002"},
    {"M34_P128K_CR8K_H.nes", {"034", "128", "", "8", "0000"}, "034"},
    {"M3_P32K_C32K_H.nes", {"003", "32", "", "32", "0000"}, "003"},
    {"M4_P128K_CR32K.nes", {"004", "128", "", "32", "0000"}, "004"},
    {"M4_P128K_CR8K.nes", {"004", "128", "", "8", "0000"}, "004"},
    {"M4_P1M_CR32K.nes", {"004", "1024", "", "32", "0000"}, "004"},
    {"M4_P256K_C256K.nes", {"004", "256", "", "256", "0000"}, "004"},
    {"M4_P256K_CR32K.nes", {"004", "256", "", "32", "0000"}, "004"},
    {"M66_P64K_C16K_V.nes", {"066", "64", "", "16", "0000"}, "066"},
    {"M69_P128K_C64K_S8K.nes", {"069", "128", "8", "64", "0000"}, "069"},
    {"M69_P128K_C64K_W8K.nes", {"069", "128", "8", "64", "0000"}, "069"},
    {"M78.3_P128K_C64K.nes", {"078", "128", "", "64", "0000"}, ""},
    {"M78.3_P128K_CR32K.nes", {"078", "128", "", "32", "0000"}, ""},
    {"M7_P128K_CR8K.nes", {"007", "128", "", "8", "0000"}, "007"},
    {"M9_P128K_C64K.nes", {"009", "128", "", "64", "0000"}, "009"},
};

std::string image_path(const char* file) {
    return testrom_path(std::string("holy-mapperel/") + file);
}

TEST(HolyMapperel, EveryImageShowsItsBoardAndPasses) {
    if (image_path(cases[0].file).empty()) GTEST_SKIP() << "test cartridges not present";
    for (const image_case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(run_image(image_path(c.file)), c.shown);
    }
}

TEST(HolyMapperel, VariantHeadersLoadAndPlay) {
    if (image_path(cases[0].file).empty()) GTEST_SKIP() << "test cartridges not present";
    Temp_Folder folder;
    for (const image_case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> image = read_bytes(image_path(c.file));
        ASSERT_GE(image.size(), 16u);
        ASSERT_EQ(image[7] & 0x0C, 0x08) << "an NES 2.0 header";

        // Byte 15 = 1: "standard controllers", no reason to drop byte 7.
        std::vector<uint8_t> controllers = image;
        controllers[15] = 1;
        write_bytes(folder / "controllers.nes", controllers);
        EXPECT_EQ(run_image(folder / "controllers.nes"), c.shown) << "byte 15 set";

        // iNES 1: the same mapper number's low 8 bits, nothing in bytes 8-15.
        std::vector<uint8_t> ines1 = image;
        ines1[7] &= 0xF0;
        std::fill(ines1.begin() + 8, ines1.begin() + 16, 0);
        write_bytes(folder / "ines1.nes", ines1);
        EXPECT_EQ(run_image(folder / "ines1.nes").mapper, c.ines1) << "iNES 1 header";
    }
}

} // namespace
