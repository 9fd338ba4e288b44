// Snapshots from films and snapshot files are outside input: every field a
// damaged one can carry must leave a machine that runs normal frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/nes_emu.h"
#include "io/snapshot.h"
#include "tests/support/cart_builder.h"

namespace {

// Plays a looping DMC sample and a square, with NMI and rendering on, so that
// every unit has state that a damaged field could upset.
std::vector<uint8_t> busy_program() {
    return {
        0xA9, 0x4F, 0x8D, 0x10, 0x40, // DMC: loop, fastest rate
        0xA9, 0x00, 0x8D, 0x12, 0x40, // sample at $C000
        0xA9, 0xFF, 0x8D, 0x13, 0x40, // longest sample
        0xA9, 0xBF, 0x8D, 0x00, 0x40, // square 1: duty, constant volume
        0xA9, 0x80, 0x8D, 0x02, 0x40, 0x8D, 0x03,
        0x40, 0xA9, 0x1F, 0x8D, 0x15, 0x40, // all voices on
        0xA9, 0x1E, 0x8D, 0x01, 0x20,       // background and sprites on
        0xA9, 0x80, 0x8D, 0x00, 0x20,       // NMI on
        0xE6, 0x10, 0x4C, 0x2B, 0x80,       // spin: INC $10; JMP
    };
}

class Damaged_State : public ::testing::Test {
protected:
    void SetUp() override {
        cart_layout layout;
        layout.prg_banks = 2;
        layout.prg = busy_program();
        std::vector<uint8_t> image = build_ines(layout);
        put_prg(image, layout, 0x7FFA, {0x00, 0x90, 0x00, 0x80, 0x00, 0x90});
        put_prg(image, layout, 0x1000, {0x40}); // $9000: RTI
        ASSERT_EQ(load_cart(cart, image), nullptr);
        ASSERT_EQ(emu.set_output_rate(44100, &buffer), nullptr);
        pixels.resize(size_t(emu.picture_rows() + 1) * Nes_Emu::picture_row_bytes);
        emu.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                                  Nes_Emu::picture_row_bytes);
        ASSERT_EQ(emu.load_cartridge(&cart), nullptr);
        for (int i = 0; i < 10; i++) run_frame();
        emu.save_state(&good);
    }

    cpu_time_t run_frame() {
        int32_t before = emu.frame_count();
        emu.advance_frame({});
        std::vector<int16_t> out(4096);
        emu.fetch_samples(out.data(), long(out.size()));
        EXPECT_EQ(emu.frame_count(), before + 1);
        return before;
    }

    Nes_Cartridge cart;
    Nes_Buffer buffer;
    Nes_Emu emu;
    std::vector<uint8_t> pixels;
    Nes_Free_Snapshot good;
};

TEST_F(Damaged_State, FieldsOutOfRangeAreLimitedOnLoad) {
    struct Case {
        const char* name;
        std::function<void(Nes_Snapshot&)> damage;
    } cases[] = {
        {"timestamp with high bits", [](Nes_Snapshot& s) { s.timestamp = 0x7FFF0003; }},
        {"timestamp with the sign bit", [](Nes_Snapshot& s) { s.timestamp = 0x80000002; }},
        {"DMC bits left 0", [](Nes_Snapshot& s) { s.apu->dmc_bits_left = 0; }},
        {"DMC bits left 200", [](Nes_Snapshot& s) { s.apu->dmc_bits_left = 200; }},
        {"frame step 9", [](Nes_Snapshot& s) { s.apu->frame_step = 9; }},
        {"envelope levels 255",
         [](Nes_Snapshot& s) {
             s.apu->square[0].env_level = 255;
             s.apu->square[1].env_level = 16;
             s.apu->noise_env_level = 200;
         }},
        {"fine X 200", [](Nes_Snapshot& s) { s.ppu->fine_x = 200; }},
        {"write toggle 7", [](Nes_Snapshot& s) { s.ppu->write_toggle = 7; }},
        // Frame numbers no machine reaches; counting on from them overflows.
        {"frame number at the 32-bit limit", [](Nes_Snapshot& s) { s.frame = INT32_MAX; }},
        {"frame number past the empty-slot marker", [](Nes_Snapshot& s) { s.frame = 0x40000001; }},
        {"everything at once",
         [](Nes_Snapshot& s) {
             s.timestamp = 0xFFFFFFFF;
             s.apu->dmc_bits_left = 0;
             s.apu->frame_step = 255;
             s.ppu->fine_x = 255;
             s.ppu->write_toggle = 255;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nes_Free_Snapshot bad;
        bad.copy_from(good);
        c.damage(bad);
        emu.load_state(bad);
        // Each frame must be an ordinary one: no stall, no endless loop.
        for (int i = 0; i < 3; i++) {
            run_frame();
            cpu_time_t length = emu.machine().ppu().vblank_due;
            EXPECT_TRUE(length == 29780 || length == 29781) << length;
        }
        Nes_Free_Snapshot after;
        emu.save_state(&after);
        EXPECT_LT(after.timestamp, 0x10000u);
        EXPECT_GE(after.frame, 0);
        EXPECT_LT(after.frame, Nes_Snapshot::empty_frame);
        EXPECT_LT(after.ppu->fine_x, 8);
        EXPECT_LT(after.ppu->write_toggle, 2);
        EXPECT_GE(after.apu->dmc_bits_left, 1);
        EXPECT_LE(after.apu->dmc_bits_left, 8);
        EXPECT_LT(after.apu->frame_step, 4);
        EXPECT_LT(after.apu->square[0].env_level, 16);
        EXPECT_LT(after.apu->noise_env_level, 16);
    }
}

TEST_F(Damaged_State, ValidStateLoadsUnchanged) {
    std::vector<uint32_t> crcs;
    for (int i = 0; i < 5; i++) {
        run_frame();
        crcs.push_back(picture_crc(*emu.frame()));
    }
    emu.load_state(good);
    for (int i = 0; i < 5; i++) {
        run_frame();
        EXPECT_EQ(picture_crc(*emu.frame()), crcs[size_t(i)]) << i;
    }
}

} // namespace
