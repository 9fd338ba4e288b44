// The public MMC3 and MMC5 test cartridges and our own board cartridges, run
// through the headless runner, code run from MMC5's extended RAM, and Blade
// Buster's split-screen status bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <png.h>
#include <unistd.h>

#include "core/nes_cartridge.h"
#include "core/nes_emu.h"
#include "core/sound_buffers.h"
#include "frontend/cartridge_open.h"
#include "tests/support/runner.h"

namespace {

struct Rom_Case {
    const char* path;
    int frames;
    // Text the screen shows on the console; null for a cartridge that prints
    // nothing, where the picture is what it shows: more than one colour, and
    // with `shape` above 0 at least that fraction of its pixels on the same
    // side of "the most common colour or not" as in the reference-600.png
    // beside it (palettes differ between emulators, shapes do not).
    const char* expected;
    const char* known_difference; // null, or why this emulator shows something else
    double shape = 0;
};

const Rom_Case rom_cases[] = {
    {"mmc3_test_2/rom_singles/1-clocking.nes", 300, "Passed", nullptr},
    {"mmc3_test_2/rom_singles/2-details.nes", 300, "Passed", nullptr},
    {"mmc3_test_2/rom_singles/3-A12_clocking.nes", 300, "Passed", nullptr},
    {"mmc3_test_2/rom_singles/4-scanline_timing.nes", 600, "Passed",
     "the counter is clocked at one fixed dot of every line, whichever pattern tables the "
     "background and the sprites use; on the console the clock comes from PPU address line "
     "A12 rising during the pattern fetches, so with the sprites at $1000 ($2000 = $08) it "
     "comes earlier in the line (Failed #3: scanline 0 IRQ should occur sooner)"},
    {"mmc3_test_2/rom_singles/5-MMC3.nes", 300, "Passed", nullptr},
    {"mmc3_test_2/rom_singles/6-MMC3_alt.nes", 300, "Passed",
     "the counter follows MMC3 revision B, where every clock that reloads the counter with 0 "
     "sets the IRQ again; this cartridge checks revision A, which sets it on a reload to 0 "
     "only right after $C001 cleared the counter (Failed #2)"},
    {"mmc3_irq_tests/1.Clocking.nes", 200, "PASSED", nullptr},
    {"mmc3_irq_tests/2.Details.nes", 200, "PASSED", nullptr},
    {"mmc3_irq_tests/3.A12_clocking.nes", 200, "PASSED", nullptr},
    {"mmc3_irq_tests/4.Scanline_timing.nes", 200, "PASSED", nullptr},
    {"mmc3_irq_tests/5.MMC3_rev_A.nes", 200, "PASSED",
     "the counter follows MMC3 revision B; this cartridge checks revision A, which raises no "
     "IRQ when the counter reloads after reaching 0 by counting (FAILED #3)"},
    {"mmc3_irq_tests/6.MMC3_rev_B.nes", 200, "PASSED", nullptr},
    // The tile border, two slots in fill mode and the IRQ split at line 159.
    {"mmc5test/mmc5test.nes", 600, nullptr, nullptr, 0.995},
    // The CHR sets: sprites from $5120-$5127, the background and $2007 from
    // $5128-$512B ("OBJ: 01234567", "BG: 89AB", "DATA: 89AB89AB").
    {"mmc5test_v2/mmc5test.nes", 600, nullptr, nullptr, 0.995},
    // Code copied into extended RAM and run from there every frame. The
    // colour bars it times lie a line or two off the reference's and take
    // fewer colours (the picture unit keeps four palettes a frame), so only
    // 92% of the picture matches; ExtendedRamCodeRuns below checks that the
    // code runs.
    {"exram/mmc5exram.nes", 600, nullptr, nullptr, 0.9},
};

bool shows_failure(const std::string& out) {
    return screen_contains(out, "Failed") || screen_contains(out, "FAILED");
}

std::string temp_png_path() {
    char name[] = "/tmp/vantarex_mapper_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name) + ".png";
}

// The pixels of a PNG as 0xRRGGBB, or nothing when it cannot be read.
std::vector<uint32_t> picture_pixels(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        pixels.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    return pixels;
}

size_t picture_colours(const std::vector<uint32_t>& pixels) {
    return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
}

// Per pixel: whether it differs from the picture's most common colour.
std::vector<bool> picture_shape(const std::vector<uint32_t>& pixels) {
    std::map<uint32_t, int> counts;
    for (uint32_t p : pixels) counts[p]++;
    uint32_t common = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            common = colour;
        }
    std::vector<bool> shape;
    for (uint32_t p : pixels) shape.push_back(p != common);
    return shape;
}

// The fraction of pixels on the same side in both shapes; 0 unless their
// sizes agree.
double shape_agreement(const std::vector<bool>& a, const std::vector<bool>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    size_t same = 0;
    for (size_t i = 0; i < a.size(); i++) same += a[i] == b[i];
    return double(same) / double(a.size());
}

} // namespace

TEST(MapperTestroms, ScreensShowTheResult) {
    if (testrom_path("mmc3_test_2").empty()) GTEST_SKIP() << "test cartridges not present";
    for (const Rom_Case& c : rom_cases) {
        SCOPED_TRACE(c.path);
        std::string path = testrom_path(c.path);
        if (path.empty()) {
            ADD_FAILURE() << "missing from the test cartridges";
            continue;
        }
        bool passed;
        std::string shown;
        if (c.expected) {
            Runner_Result r =
                run_runner({"--frames", std::to_string(c.frames), "--nametable-text", path});
            ASSERT_EQ(r.exit_status, 0) << r.err;
            passed = screen_contains(r.out, c.expected) && !shows_failure(r.out);
            shown = r.out;
        } else {
            std::string png = temp_png_path();
            Runner_Result r =
                run_runner({"--frames", std::to_string(c.frames), "--screenshot-raw", png, path});
            ASSERT_EQ(r.exit_status, 0) << r.err;
            std::vector<uint32_t> pixels = picture_pixels(png);
            unlink(png.c_str());
            unlink(png.substr(0, png.size() - 4).c_str());
            ASSERT_FALSE(pixels.empty()) << "no picture written";
            size_t colours = picture_colours(pixels);
            passed = colours > 1;
            shown = std::to_string(colours) + " colours";
            if (c.shape > 0) {
                std::string reference = path.substr(0, path.rfind('/') + 1) + "reference-600.png";
                double agreement = shape_agreement(picture_shape(pixels),
                                                   picture_shape(picture_pixels(reference)));
                passed = passed && agreement >= c.shape;
                shown += ", " + std::to_string(agreement) + " of the reference's shape";
            }
        }
        if (c.known_difference) {
            // Documented difference: it must still show it, or the table is stale.
            EXPECT_FALSE(passed) << "now passes; drop the known difference: " << c.known_difference;
            RecordProperty(c.path, c.known_difference);
        } else {
            EXPECT_TRUE(passed) << shown;
        }
    }
}

// Our own cartridges for the boards without a public test cartridge here. The
// boards without RAM at $6000 report on screen only.
TEST(MapperTestroms, BoardCartridgesPass) {
    const struct {
        const char* name;
        bool status_protocol;
        const char* passed_text;
    } cases[] = {
        {"mmc3_board.nes", true, "MMC3 BOARD PASSED"},
        {"mmc5_board.nes", true, "MMC5 BOARD PASSED"},
        {"mapper156_board.nes", true, "MAPPER 156 BOARD PASSED"},
        // The latch, simple ASIC and homebrew boards: none has RAM at $6000.
        {"cprom_board.nes", false, "CPROM BOARD PASSED"},
        {"action53_board.nes", false, "ACTION 53 BOARD PASSED"},
        {"unrom512_board.nes", false, "UNROM 512 BOARD PASSED"},
        {"g101_board.nes", false, "G-101 BOARD PASSED"},
        {"mapper70_board.nes", false, "MAPPER 70 BOARD PASSED"},
        {"mapper78_board.nes", false, "MAPPER 78 BOARD PASSED"},
        {"mapper78_irem_board.nes", false, "MAPPER 78 IREM BOARD PASSED"},
        {"mapper79_board.nes", false, "MAPPER 79 BOARD PASSED"},
        {"mapper89_board.nes", false, "MAPPER 89 BOARD PASSED"},
        {"mapper93_board.nes", false, "MAPPER 93 BOARD PASSED"},
        {"gtrom_board.nes", false, "GTROM BOARD PASSED"},
        {"mapper113_board.nes", false, "MAPPER 113 BOARD PASSED"},
        {"mapper140_board.nes", false, "MAPPER 140 BOARD PASSED"},
        {"mapper144_board.nes", false, "MAPPER 144 BOARD PASSED"},
        {"mapper152_board.nes", false, "MAPPER 152 BOARD PASSED"},
        {"mapper180_board.nes", false, "MAPPER 180 BOARD PASSED"},
        {"mapper184_board.nes", false, "MAPPER 184 BOARD PASSED"},
        {"mapper185_board.nes", false, "MAPPER 185 BOARD PASSED"},
        {"mapper193_board.nes", false, "MAPPER 193 BOARD PASSED"},
        // Multicarts, licensed latch, Sachen, TXC, unlicensed and MMC3 clone
        // boards: one board of each family.
        {"mapper225_board.nes", false, "MAPPER 225 BOARD PASSED"},
        {"mapper41_board.nes", false, "MAPPER 41 BOARD PASSED"},
        {"mapper72_board.nes", false, "MAPPER 72 BOARD PASSED"},
        {"mapper138_board.nes", false, "MAPPER 138 BOARD PASSED"},
        {"mapper132_board.nes", false, "MAPPER 132 BOARD PASSED"},
        {"mapper43_board.nes", false, "MAPPER 43 BOARD PASSED"},
        {"mapper205_board.nes", false, "MAPPER 205 BOARD PASSED"},
        // The boards with IRQ counters and the licensed ASIC boards: each
        // also times its IRQ.
        {"mmc2_board.nes", false, "MMC2 BOARD PASSED"},
        {"mmc4_board.nes", true, "MMC4 BOARD PASSED"},
        {"vrc1_board.nes", false, "VRC1 BOARD PASSED"},
        {"vrc4_board_21.nes", true, "VRC BOARD PASSED"},
        {"vrc4_board_22.nes", true, "VRC BOARD PASSED"},
        {"vrc4_board_23.nes", true, "VRC BOARD PASSED"},
        {"vrc4_board_25.nes", true, "VRC BOARD PASSED"},
        {"vrc3_board.nes", true, "VRC3 BOARD PASSED"},
        {"bandai_board_16.nes", false, "BANDAI BOARD PASSED"},
        {"bandai_board_153.nes", true, "BANDAI BOARD PASSED"},
        {"bandai_board_159.nes", false, "BANDAI BOARD PASSED"},
        {"rambo1_board_64.nes", false, "RAMBO-1 BOARD PASSED"},
        {"rambo1_board_158.nes", false, "RAMBO-1 BOARD PASSED"},
        {"irem_h3001_board.nes", false, "H3001 BOARD PASSED"},
        {"sunsoft3_board.nes", false, "SUNSOFT-3 BOARD PASSED"},
        {"sunsoft4_board.nes", true, "SUNSOFT-4 BOARD PASSED"},
        {"taito_board_33.nes", false, "TAITO BOARD PASSED"},
        {"taito_board_48.nes", false, "TAITO BOARD PASSED"},
        {"x1005_board_80.nes", false, "X1-005 BOARD PASSED"},
        {"x1005_board_207.nes", false, "X1-005 BOARD PASSED"},
        {"txsrom_board.nes", true, "TXSROM BOARD PASSED"},
        {"tqrom_board.nes", true, "TQROM BOARD PASSED"},
        {"mapper189_board.nes", false, "MAPPER 189 BOARD PASSED"},
        {"namco108_board_206.nes", false, "NAMCO 108 BOARD PASSED"},
        {"namco108_board_76.nes", false, "NAMCO 108 BOARD PASSED"},
        {"namco108_board_88.nes", false, "NAMCO 108 BOARD PASSED"},
        {"namco108_board_154.nes", false, "NAMCO 108 BOARD PASSED"},
        {"namco175_board.nes", true, "NAMCO 175/340 BOARD PASSED"},
        // The J.Y. ASIC, Jaleco, Taito, Namco, NES-EVENT, MMC3 boards with
        // CHR RAM beside the ROM and more unlicensed boards.
        {"mapper90_board.nes", false, "MAPPER 90 BOARD PASSED"},
        {"mapper209_board.nes", false, "MAPPER 209 BOARD PASSED"},
        {"mapper18_board.nes", false, "MAPPER 18 BOARD PASSED"},
        {"mapper82_board.nes", false, "MAPPER 82 BOARD PASSED"},
        {"namco108_board_95.nes", false, "NAMCO 108 BOARD PASSED"},
        {"mapper105_board.nes", false, "MAPPER 105 BOARD PASSED"},
        {"mmc3_chr_ram_board_74.nes", false, "MAPPER 74 BOARD PASSED"},
        {"mmc3_chr_ram_board_191.nes", false, "MAPPER 191 BOARD PASSED"},
        {"mmc3_chr_ram_board_192.nes", false, "MAPPER 192 BOARD PASSED"},
        {"mmc3_chr_ram_board_194.nes", false, "MAPPER 194 BOARD PASSED"},
        {"mmc3_chr_ram_board_195.nes", false, "MAPPER 195 BOARD PASSED"},
        {"mapper250_board.nes", false, "MAPPER 250 BOARD PASSED"},
        {"mapper112_board.nes", false, "MAPPER 112 BOARD PASSED"},
        {"subor_board_166.nes", false, "MAPPER 166 BOARD PASSED"},
        {"subor_board_167.nes", false, "MAPPER 167 BOARD PASSED"},
        {"mapper178_board.nes", false, "MAPPER 178 BOARD PASSED"},
        {"mapper218_board.nes", false, "MAPPER 218 BOARD PASSED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.status_protocol) {
            expect_cart_passes(c.name, 120, c.passed_text);
            continue;
        }
        Runner_Result r = run_runner({"--frames", "120", "--nametable-text", cart_path(c.name)});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_TRUE(screen_contains(r.out, c.passed_text)) << r.out;
    }
}

// The MMC5 extended RAM test copies its bar generator to $5C00 at reset and
// runs it there in every NMI: the six bar positions at $04-$09 stay 16
// apart and move on by one a frame, which only that code does.
TEST(MapperTestroms, ExtendedRamCodeRuns) {
    std::string path = testrom_path("exram/mmc5exram.nes");
    if (path.empty()) GTEST_SKIP() << "test cartridges not present";
    int first[2];
    for (int i = 0; i < 2; i++) {
        Runner_Result r =
            run_runner({"--frames", std::to_string(600 + i), "--peek", "0x04:6", path});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        unsigned b[6];
        ASSERT_EQ(std::sscanf(r.out.c_str(), "$0004: %x %x %x %x %x %x", &b[0], &b[1], &b[2], &b[3],
                              &b[4], &b[5]),
                  6)
            << r.out;
        for (int k = 1; k < 6; k++) EXPECT_EQ((b[k] - b[0]) & 0xFF, 16u * unsigned(k)) << r.out;
        first[i] = int(b[0]);
    }
    EXPECT_EQ((first[1] - first[0]) & 0xFF, 1);
}

// Blade Buster splits its status bar off with the MMC3 IRQ: while the
// playfield moves, the bar's rows must keep their place and contents.
TEST(MapperTestroms, BladeBusterStatusBarStaysPut) {
    std::string path = testrom_path("other/BladeBuster.nes");
    if (path.empty()) GTEST_SKIP() << "test cartridges not present";
    Nes_Cartridge cart;
    ASSERT_EQ(load_cartridge_file(path.c_str(), &cart), nullptr);
    Nes_Emu emu;
    Nes_Buffer sound;
    ASSERT_EQ(emu.set_output_rate(44100, &sound), nullptr);
    std::vector<uint8_t> pixels(size_t(emu.picture_rows() + 1) * Nes_Emu::picture_row_bytes);
    emu.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                              Nes_Emu::picture_row_bytes);
    ASSERT_EQ(emu.load_cartridge(&cart), nullptr);

    // Start on the title, the menu and the stage intro, then no input.
    auto pad_at = [](int f) {
        bool start = (f >= 100 && f < 110) || (f >= 400 && f < 410) || (f >= 700 && f < 710);
        return start ? int(joypad_start) : 0;
    };
    // Colour codes of picture rows [first, last), columns [0, width).
    auto rows = [&](int first, int last, int width) {
        const frame_report_t& f = *emu.frame();
        std::vector<uint16_t> codes;
        for (int y = first; y < last; y++)
            for (int x = 0; x < width; x++)
                codes.push_back(f.color_codes[f.picture_start[long(y) * f.row_stride + x]]);
        return codes;
    };
    std::vector<int16_t> samples(4096);
    std::vector<uint16_t> bar, playfield;
    int playfield_changes = 0;
    for (int f = 0; f <= 1640; f++) {
        ASSERT_EQ(emu.advance_frame(joypads_t(uint16_t(pad_at(f)))), nullptr);
        emu.fetch_samples(samples.data(), long(samples.size()));
        if (f < 1500) continue;
        // The bar's left part (lives and the score label) does not change.
        std::vector<uint16_t> now = rows(210, 240, 64);
        std::vector<uint16_t> field = rows(0, 200, 256);
        if (f == 1500) {
            bar = now;
        } else {
            EXPECT_EQ(now, bar) << "status bar moved or changed at frame " << f;
            if (field != playfield) playfield_changes++;
        }
        playfield = field;
    }
    EXPECT_GT(playfield_changes, 100) << "the playfield should be moving";
}
