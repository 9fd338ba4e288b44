// The public picture-unit test cartridges, run through the headless runner,
// and the same cartridges run with and without a picture in-process: the
// machine must end every frame in the same state either way.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/nes_cartridge.h"
#include "core/nes_machine.h"
#include "io/data_reader.h"
#include "io/snapshot.h"
#include "tests/support/runner.h"

namespace {

struct Rom_Case {
    const char* path;
    int frames;
    const char* expected;         // text that the screen shows on the console
    const char* known_difference; // null, or why this emulator shows something else
};

const Rom_Case rom_cases[] = {
    {"blargg_ppu_tests_2005.09.15b/palette_ram.nes", 200, "$01", nullptr},
    {"blargg_ppu_tests_2005.09.15b/power_up_palette.nes", 200, "$01",
     "the power-up backdrop entry is black ($0F); the console this cartridge was checked on "
     "had $09 there, and the cartridge reports $02 (palette differs)"},
    {"blargg_ppu_tests_2005.09.15b/sprite_ram.nes", 200, "$01", nullptr},
    {"blargg_ppu_tests_2005.09.15b/vbl_clear_time.nes", 200, "$01", nullptr},
    {"blargg_ppu_tests_2005.09.15b/vram_access.nes", 200, "$01", nullptr},
    {"vbl_nmi_timing/1.frame_basics.nes", 400, "PASSED", nullptr},
    {"vbl_nmi_timing/2.vbl_timing.nes", 400, "PASSED", nullptr},
    {"vbl_nmi_timing/3.even_odd_frames.nes", 400, "PASSED", nullptr},
    {"vbl_nmi_timing/4.vbl_clear_timing.nes", 400, "PASSED", nullptr},
    {"vbl_nmi_timing/5.nmi_suppression.nes", 400, "PASSED", nullptr},
    {"vbl_nmi_timing/6.nmi_disable.nes", 400, "PASSED", nullptr},
    {"vbl_nmi_timing/7.nmi_timing.nes", 400, "PASSED", nullptr},
    {"sprite_hit_tests_2005.10.05/01.basics.nes", 120, "PASSED", nullptr},
    {"sprite_hit_tests_2005.10.05/02.alignment.nes", 120, "PASSED", nullptr},
    {"sprite_hit_tests_2005.10.05/03.corners.nes", 120, "PASSED", nullptr},
    {"sprite_hit_tests_2005.10.05/04.flip.nes", 120, "PASSED", nullptr},
    {"sprite_hit_tests_2005.10.05/05.left_clip.nes", 120, "PASSED", nullptr},
    {"sprite_hit_tests_2005.10.05/06.right_edge.nes", 120, "PASSED", nullptr},
    {"sprite_hit_tests_2005.10.05/07.screen_bottom.nes", 120, "PASSED", nullptr},
    {"sprite_hit_tests_2005.10.05/08.double_height.nes", 120, "PASSED", nullptr},
    {"sprite_hit_tests_2005.10.05/09.timing_basics.nes", 200, "PASSED", nullptr},
    {"sprite_hit_tests_2005.10.05/10.timing_order.nes", 200, "PASSED", nullptr},
    {"sprite_hit_tests_2005.10.05/11.edge_timing.nes", 200, "PASSED", nullptr},
};

// The cartridges' own failure reports: "FAILED #n", or a result code "$02"
// and up (the runner's slot headers read "$2000:" and so on).
bool shows_failure(const std::string& out) {
    if (screen_contains(out, "FAILED")) return true;
    for (size_t at = out.find("$0"); at != std::string::npos; at = out.find("$0", at + 1)) {
        if (at + 2 < out.size() && out[at + 2] != '1' && isxdigit(uint8_t(out[at + 2])))
            return true;
    }
    return false;
}

TEST(PpuTestroms, ScreensShowTheResult) {
    if (testrom_path("vbl_nmi_timing").empty()) GTEST_SKIP() << "test cartridges not present";
    for (const Rom_Case& c : rom_cases) {
        SCOPED_TRACE(c.path);
        std::string path = testrom_path(c.path);
        if (path.empty()) {
            ADD_FAILURE() << "missing from the test cartridges";
            continue;
        }
        // The result must not depend on whether the picture is drawn: frames
        // without one still find the sprite-0 hit.
        for (bool picture : {true, false}) {
            SCOPED_TRACE(picture ? "with picture" : "without picture");
            std::vector<std::string> args = {"--frames", std::to_string(c.frames),
                                             "--nametable-text", path};
            if (!picture) args.insert(args.begin(), "--no-picture");
            Runner_Result r = run_runner(args);
            ASSERT_EQ(r.exit_status, 0) << r.err;
            bool passed = screen_contains(r.out, c.expected) && !shows_failure(r.out);
            if (c.known_difference) {
                // Documented difference: it must still show it, or the table is stale.
                EXPECT_FALSE(passed)
                    << "now passes; drop the known difference: " << c.known_difference;
                RecordProperty(c.path, c.known_difference);
            } else {
                EXPECT_TRUE(passed) << r.out;
            }
        }
    }
}

// With and without a picture

class Cart_Run {
public:
    emu_error_t load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        Mem_File_Reader reader(image.data(), int32_t(image.size()));
        if (emu_error_t err = cart.read_image(reader)) return err;
        return machine.load_cartridge(&cart);
    }

    void frame(bool picture) {
        Nes_Picture_Unit& ppu = machine.ppu();
        ppu.output_pixels = picture ? pixels.data() + 272 : nullptr;
        ppu.output_pitch = 272;
        ppu.palette_out = codes;
        ppu.palette_capacity = picture ? 256 : 0;
        machine.joypads = {};
        machine.advance_frame();
        hit_time = ppu.sprite0_hit_time;
        snapshot.clear();
        machine.save_state(&snapshot);
    }

    Nes_Cartridge cart;
    Nes_Machine machine;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(242 * 272);
    uint16_t codes[256] = {};
    Nes_Free_Snapshot snapshot;
    int32_t hit_time = 0;
};

bool same_state(const Nes_Free_Snapshot& a, const Nes_Free_Snapshot& b) {
    return a.timestamp == b.timestamp && a.frame == b.frame &&
           a.nametable_size == b.nametable_size && a.chr_size == b.chr_size &&
           a.sram_size == b.sram_size && std::memcmp(&a.storage, &b.storage, sizeof a.storage) == 0;
}

TEST(PpuTestroms, SameMachineStateWithAndWithoutPicture) {
    const struct {
        const char* path;
        int frames;
    } cases[] = {
        {"sprite_hit_tests_2005.10.05/01.basics.nes", 120},
        {"sprite_hit_tests_2005.10.05/04.flip.nes", 120},
        {"sprite_hit_tests_2005.10.05/05.left_clip.nes", 120},
        {"sprite_hit_tests_2005.10.05/08.double_height.nes", 120},
        {"sprite_hit_tests_2005.10.05/10.timing_order.nes", 200},
        {"sprite_hit_tests_2005.10.05/11.edge_timing.nes", 200},
        {"vbl_nmi_timing/3.even_odd_frames.nes", 300},
        {"other/BladeBuster.nes", 600},
        {"other/Sayoonara!.NES", 600},
        {"other/high-hopes.nes", 600},
    };
    if (testrom_path("sprite_hit_tests_2005.10.05").empty())
        GTEST_SKIP() << "test cartridges not present";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = testrom_path(c.path);
        if (path.empty()) continue;
        Cart_Run with, without;
        ASSERT_EQ(with.load(path), nullptr);
        ASSERT_EQ(without.load(path), nullptr);
        for (int f = 0; f < c.frames; f++) {
            with.frame(true);
            without.frame(false);
            ASSERT_TRUE(same_state(with.snapshot, without.snapshot)) << "frame " << f;
            // The hit is known in both runs, or ruled out in both.
            ASSERT_EQ(with.hit_time > 0, without.hit_time > 0) << "frame " << f;
            if (with.hit_time > 0) {
                ASSERT_EQ(with.hit_time, without.hit_time) << "frame " << f;
            }
        }
    }
}

} // namespace
