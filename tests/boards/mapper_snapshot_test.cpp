// Snapshots taken in the middle of a run on the MMC3, MMC5 and mapper 156
// boards and on every board our ASIC board cartridges cover (CHR latches,
// VRC, Bandai, RAMBO-1, Irem, Sunsoft, Taito and Namco counters and banks),
// with their IRQs running and banks switched every frame: restored,
// directly or through the block file form, the run continues with the same
// pictures and ends in the same state as the original.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/nes_cartridge.h"
#include "core/nes_emu.h"
#include "core/sound_buffers.h"
#include "frontend/cartridge_open.h"
#include "io/block_file.h"
#include "io/data_reader.h"
#include "io/snapshot.h"
#include "tests/support/cart_builder.h"
#include "tests/support/runner.h"

namespace {

// One emulator with a picture, driven the way the runner drives it.
class Cart_Run {
public:
    emu_error_t start(const Nes_Cartridge& cart) {
        if (emu_error_t err = emu.set_output_rate(44100, &sound)) return err;
        pixels.assign(size_t(emu.picture_rows() + 1) * Nes_Emu::picture_row_bytes, 0);
        emu.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                                  Nes_Emu::picture_row_bytes);
        return emu.load_cartridge(&cart);
    }

    // Runs a frame with joypad 1 from pads and returns its picture CRC.
    uint32_t frame(const std::function<int(int)>& pads) {
        int f = emu.frame_count();
        EXPECT_EQ(emu.advance_frame(joypads_t(uint16_t(pads(f)))), nullptr);
        emu.fetch_samples(samples.data(), long(samples.size()));
        return picture_crc(*emu.frame());
    }

    std::vector<uint32_t> frames(int n, const std::function<int(int)>& pads) {
        std::vector<uint32_t> crcs;
        for (int i = 0; i < n; i++) crcs.push_back(frame(pads));
        return crcs;
    }

    Nes_Emu emu;
    Nes_Buffer sound;
    std::vector<uint8_t> pixels;
    std::vector<int16_t> samples = std::vector<int16_t>(4096);
};

bool same_state(const Nes_Free_Snapshot& a, const Nes_Free_Snapshot& b) {
    return a.timestamp == b.timestamp && a.frame == b.frame &&
           a.nametable_size == b.nametable_size && a.chr_size == b.chr_size &&
           a.sram_size == b.sram_size && std::memcmp(&a.storage, &b.storage, sizeof a.storage) == 0;
}

// The snapshot as a film holds it: a "NESS" group of tagged blocks.
std::vector<uint8_t> snapshot_file(const Nes_Snapshot& s) {
    Mem_File_Writer mem;
    Nes_File_Writer out;
    EXPECT_EQ(out.begin(mem, nes_tag("NMOV")), nullptr);
    EXPECT_EQ(out.open_group(nes_tag("NESS")), nullptr);
    EXPECT_EQ(write_snapshot(s, out), nullptr);
    EXPECT_EQ(out.close_group(), nullptr);
    EXPECT_EQ(out.close_group(), nullptr);
    return mem.bytes();
}

emu_error_t read_snapshot_file(const std::vector<uint8_t>& file, Nes_Snapshot& s) {
    Mem_File_Reader mem(file.data(), int32_t(file.size()));
    Nes_File_Reader in;
    if (emu_error_t err = in.begin(mem)) return err;
    if (emu_error_t err = in.advance_block()) return err;
    if (!in.at_group(nes_tag("NESS"))) return "no NESS group";
    in.descend_group();
    do {
        if (emu_error_t err = read_snapshot(s, in)) return err;
    } while (in.block_kind() != Nes_File_Reader::group_end);
    return in.ascend_group();
}

int no_input(int) {
    return 0;
}

// Blade Buster: Start through the title, the menu and the stage intro, then
// steering and firing so that the game state keeps changing.
int blade_buster_pads(int f) {
    if ((f >= 100 && f < 110) || (f >= 400 && f < 410) || (f >= 700 && f < 710))
        return joypad_start;
    if (f < 1000) return 0;
    return ((f / 24) & 1 ? joypad_right : joypad_left) | ((f & 4) ? joypad_a : 0);
}

struct Snapshot_Case {
    const char* name;
    std::string path; // "" when the cartridge is absent
    int before;       // frames run before the snapshot
    int after;        // frames compared after it
    int (*pads)(int);
    bool moving; // the picture changes from frame to frame
};

std::vector<Snapshot_Case> snapshot_cases() {
    return {
        // Our own cartridges: past their checks, into the moving picture.
        // MMC3: counter reloaded and IRQ split every frame, CHR and PRG
        // banks and mirroring switched by the frame number.
        {"mmc3_board", cart_path("mmc3_board.nes"), 125, 90, no_input, true},
        // MMC5: line IRQ on a line set only every 8th frame (125 is not a
        // multiple of 8), all four nametable pages shown in turn.
        {"mmc5_board", cart_path("mmc5_board.nes"), 125, 90, no_input, true},
        {"mapper156_board", cart_path("mapper156_board.nes"), 125, 90, no_input, true},
        // The boards with IRQ counters and the licensed ASIC boards: each
        // counter runs into a split (or its state is kept) across the
        // snapshot; MMC2 and MMC4 pictures move their latches mid-line.
        {"mmc2_board", cart_path("mmc2_board.nes"), 125, 90, no_input, true},
        {"mmc4_board", cart_path("mmc4_board.nes"), 125, 90, no_input, true},
        {"vrc1_board", cart_path("vrc1_board.nes"), 125, 90, no_input, true},
        {"vrc4_board_21", cart_path("vrc4_board_21.nes"), 125, 90, no_input, true},
        {"vrc4_board_22", cart_path("vrc4_board_22.nes"), 125, 90, no_input, true},
        {"vrc4_board_23", cart_path("vrc4_board_23.nes"), 125, 90, no_input, true},
        {"vrc4_board_25", cart_path("vrc4_board_25.nes"), 125, 90, no_input, true},
        {"vrc3_board", cart_path("vrc3_board.nes"), 125, 90, no_input, true},
        {"bandai_board_16", cart_path("bandai_board_16.nes"), 125, 90, no_input, true},
        {"bandai_board_153", cart_path("bandai_board_153.nes"), 125, 90, no_input, true},
        {"rambo1_board_64", cart_path("rambo1_board_64.nes"), 125, 90, no_input, true},
        {"rambo1_board_158", cart_path("rambo1_board_158.nes"), 125, 90, no_input, true},
        {"irem_h3001_board", cart_path("irem_h3001_board.nes"), 125, 90, no_input, true},
        {"sunsoft3_board", cart_path("sunsoft3_board.nes"), 125, 90, no_input, true},
        {"sunsoft4_board", cart_path("sunsoft4_board.nes"), 125, 90, no_input, true},
        {"taito_board_33", cart_path("taito_board_33.nes"), 125, 90, no_input, true},
        {"taito_board_48", cart_path("taito_board_48.nes"), 125, 90, no_input, true},
        {"x1005_board_80", cart_path("x1005_board_80.nes"), 125, 90, no_input, true},
        {"x1005_board_207", cart_path("x1005_board_207.nes"), 125, 90, no_input, true},
        {"txsrom_board", cart_path("txsrom_board.nes"), 125, 90, no_input, true},
        // CHR RAM beside the ROM: the RAM's tiles are in the snapshot.
        {"tqrom_board", cart_path("tqrom_board.nes"), 125, 90, no_input, true},
        {"mapper189_board", cart_path("mapper189_board.nes"), 125, 90, no_input, true},
        {"namco108_board_206", cart_path("namco108_board_206.nes"), 125, 90, no_input, true},
        {"namco108_board_154", cart_path("namco108_board_154.nes"), 125, 90, no_input, true},
        {"namco175_board", cart_path("namco175_board.nes"), 125, 90, no_input, true},

        // The latch, simple ASIC and homebrew boards: PRG switched and read
        // back, CHR banks (ROM, RAM or cut off) and nametables changed every
        // 8 frames and left alone in between; 125 frames lands 2-7 frames
        // into such a stretch. (Mapper 180's latch is back on the program's
        // bank whenever a frame is drawn: its registers' restore shows in
        // the board tests instead.)
        {"cprom_board", cart_path("cprom_board.nes"), 125, 90, no_input, true},
        {"action53_board", cart_path("action53_board.nes"), 125, 90, no_input, true},
        {"unrom512_board", cart_path("unrom512_board.nes"), 125, 90, no_input, true},
        {"g101_board", cart_path("g101_board.nes"), 125, 90, no_input, true},
        {"mapper70_board", cart_path("mapper70_board.nes"), 125, 90, no_input, true},
        {"mapper78_board", cart_path("mapper78_board.nes"), 125, 90, no_input, true},
        {"mapper78_irem_board", cart_path("mapper78_irem_board.nes"), 125, 90, no_input, true},
        {"mapper79_board", cart_path("mapper79_board.nes"), 125, 90, no_input, true},
        {"mapper89_board", cart_path("mapper89_board.nes"), 125, 90, no_input, true},
        {"mapper93_board", cart_path("mapper93_board.nes"), 125, 90, no_input, true},
        {"gtrom_board", cart_path("gtrom_board.nes"), 125, 90, no_input, true},
        {"mapper113_board", cart_path("mapper113_board.nes"), 125, 90, no_input, true},
        {"mapper140_board", cart_path("mapper140_board.nes"), 125, 90, no_input, true},
        {"mapper144_board", cart_path("mapper144_board.nes"), 125, 90, no_input, true},
        {"mapper152_board", cart_path("mapper152_board.nes"), 125, 90, no_input, true},
        {"mapper180_board", cart_path("mapper180_board.nes"), 125, 90, no_input, true},
        {"mapper184_board", cart_path("mapper184_board.nes"), 125, 90, no_input, true},
        {"mapper185_board", cart_path("mapper185_board.nes"), 125, 90, no_input, true},
        {"mapper193_board", cart_path("mapper193_board.nes"), 125, 90, no_input, true},
        {"mapper225_board", cart_path("mapper225_board.nes"), 125, 90, no_input, true},
        {"mapper41_board", cart_path("mapper41_board.nes"), 125, 90, no_input, true},
        {"mapper72_board", cart_path("mapper72_board.nes"), 125, 90, no_input, true},
        {"mapper138_board", cart_path("mapper138_board.nes"), 125, 90, no_input, true},
        {"mapper132_board", cart_path("mapper132_board.nes"), 125, 90, no_input, true},
        {"mapper43_board", cart_path("mapper43_board.nes"), 125, 90, no_input, true},
        {"mapper205_board", cart_path("mapper205_board.nes"), 125, 90, no_input, true},
        // Their counters keep running, and their IRQs counted, after the
        // checks.
        {"mapper90_board", cart_path("mapper90_board.nes"), 125, 90, no_input, true},
        {"mapper209_board", cart_path("mapper209_board.nes"), 125, 90, no_input, true},
        {"mapper18_board", cart_path("mapper18_board.nes"), 125, 90, no_input, true},
        {"mapper82_board", cart_path("mapper82_board.nes"), 125, 90, no_input, true},
        {"namco108_board_95", cart_path("namco108_board_95.nes"), 125, 90, no_input, true},
        // NES-EVENT: the competition timer counts on in the record.
        {"mapper105_board", cart_path("mapper105_board.nes"), 125, 90, no_input, true},
        // CHR RAM beside the ROM: the RAM's tiles are in the snapshot.
        {"mmc3_chr_ram_board_74", cart_path("mmc3_chr_ram_board_74.nes"), 125, 90, no_input, true},
        {"mmc3_chr_ram_board_195", cart_path("mmc3_chr_ram_board_195.nes"), 125, 90, no_input,
         true},
        {"mapper250_board", cart_path("mapper250_board.nes"), 125, 90, no_input, true},
        {"mapper112_board", cart_path("mapper112_board.nes"), 125, 90, no_input, true},
        {"subor_board_166", cart_path("subor_board_166.nes"), 125, 90, no_input, true},
        {"mapper178_board", cart_path("mapper178_board.nes"), 125, 90, no_input, true},
        // Patterns and nametables in one RAM: the snapshot's CHR RAM holds both.
        {"mapper218_board", cart_path("mapper218_board.nes"), 125, 90, no_input, true},
        {"BladeBuster", testrom_path("other/BladeBuster.nes"), 1201, 120, blade_buster_pads, true},
        // On an NTSC console this PAL demo stays on one black picture (its NMI
        // handler outlasts the frame); the final state still has to match.
        {"high-hopes", testrom_path("other/high-hopes.nes"), 301, 60, no_input, false},
    };
}

// Runs before frames, saves a snapshot, runs after frames, then checks that
// the snapshot restored into the same emulator and, through the block file
// form, into a fresh one continues with the same pictures to the same state.
void expect_run_continues(const Nes_Cartridge& cart, int before, int after, int (*pads)(int),
                          bool moving) {
    auto run = std::make_unique<Cart_Run>();
    ASSERT_EQ(run->start(cart), nullptr);
    run->frames(before, pads);

    auto snapshot = std::make_unique<Nes_Free_Snapshot>();
    run->emu.save_state(snapshot.get());
    std::vector<uint32_t> original = run->frames(after, pads);
    auto end = std::make_unique<Nes_Free_Snapshot>();
    run->emu.save_state(end.get());
    // The frames must move, or equal CRCs would prove nothing.
    int changes = 0;
    for (size_t i = 1; i < original.size(); i++) changes += original[i] != original[i - 1];
    if (moving) {
        EXPECT_GT(changes, after / 2);
    }

    // Restored into the same emulator.
    run->emu.load_state(*snapshot);
    EXPECT_EQ(run->frames(after, pads), original);
    auto again = std::make_unique<Nes_Free_Snapshot>();
    run->emu.save_state(again.get());
    EXPECT_TRUE(same_state(*again, *end)) << "state differs after the restored run";

    // Through the block file form, into a freshly loaded emulator.
    std::vector<uint8_t> file = snapshot_file(*snapshot);
    auto read_back = std::make_unique<Nes_Free_Snapshot>();
    ASSERT_EQ(read_snapshot_file(file, *read_back), nullptr);
    auto fresh = std::make_unique<Cart_Run>();
    ASSERT_EQ(fresh->start(cart), nullptr);
    fresh->emu.load_state(*read_back);
    EXPECT_EQ(fresh->frames(after, pads), original);
    auto fresh_end = std::make_unique<Nes_Free_Snapshot>();
    fresh->emu.save_state(fresh_end.get());
    EXPECT_TRUE(same_state(*fresh_end, *end)) << "state differs after the file round trip";
}

// A program for the last 256 bytes of every 4 KB of PRG, so that it starts
// whatever bank a board shows at $F000: it copies a loop to RAM at $0300
// that, once a frame, writes the frame number to the register windows the
// boards use (at an offset of the frame number), reads the four PRG windows
// and $6000, and writes what it read into the nametable with rendering on,
// the backdrop colour following the frame number.
std::vector<uint8_t> bank_reading_program() {
    std::vector<uint8_t> p(256, 0xEA);
    const uint8_t boot[] = {
        0x78, 0xD8, 0xA2, 0xFF, 0x9A,       // sei, cld, ldx #$FF, txs
        0xA2, 0x00,                         // ldx #0
        0xBD, 0x40, 0xFF, 0x9D, 0x00, 0x03, // lda $FF40,x; sta $0300,x
        0xE8, 0xE0, 0xC0, 0xD0, 0xF5,       // inx; cpx #$C0; bne
        0x4C, 0x00, 0x03,                   // jmp $0300
    };
    const uint8_t loop[] = {
        0xA9, 0x00, 0x8D, 0x01, 0x20, 0x8D, 0x00, 0x20, // rendering and NMI off
        0x2C, 0x02, 0x20, 0x10, 0xFB,                   // $0308: wait for vertical blank
        0xE6, 0x10, 0xA6, 0x10, 0x8A,                   // the frame number in X and A
        0x9D, 0x00, 0x41, 0x9D, 0x00, 0x42, 0x9D, 0x20, 0x40, 0x9D, 0x00, 0x50, // sta abs,x
        0x9D, 0x00, 0x58, 0x9D, 0x00, 0x60, 0x9D, 0x00, 0x70, 0x9D, 0x00, 0x80, 0x9D, 0x00, 0xA0,
        0x9D, 0x00, 0xC0, 0x9D, 0x00, 0xE0, 0x8D, 0x80, 0xFF, 0x8D, 0xE8, 0xFF, // sta $FF80,
                                                                                // sta $FFE8
        0xAD, 0x00, 0x80, 0x85, 0x20, 0xAD, 0x00, 0xA0, 0x85, 0x21, // the banks to $20-$24
        0xAD, 0x00, 0xC0, 0x85, 0x22, 0xAD, 0x00, 0xE0, 0x85, 0x23, 0xAD, 0x00, 0x60, 0x85, 0x24,
        0xA9, 0x3F, 0x8D, 0x06, 0x20, 0xA9, 0x00, 0x8D, 0x06, 0x20, // the palette: the
        0xA5, 0x10, 0x29, 0x3F, 0x8D, 0x07, 0x20,                   // frame number, then
        0xA9, 0x30, 0x8D, 0x07, 0x20, 0xA9, 0x16, 0x8D, 0x07, 0x20, // three colours
        0xA9, 0x2A, 0x8D, 0x07, 0x20, 0xA9, 0x20, 0x8D, 0x06, 0x20, 0xA9, 0x00, 0x8D, 0x06,
        0x20, // PPU address $2000
        0xA2, 0x00, 0xB5, 0x20, 0x8D, 0x07, 0x20, 0xE8, 0xE0, 0x05, 0xD0, 0xF6, 0xA5, 0x10, 0x8D,
        0x07, 0x20,                                     // and the frame number
        0xA9, 0x00, 0x8D, 0x05, 0x20, 0x8D, 0x05, 0x20, // no scroll
        0xA9, 0x0A, 0x8D, 0x01, 0x20,                   // background on
        0x4C, 0x08, 0x03,                               // jmp $0308
    };
    static_assert(sizeof loop <= 0xBA, "the loop must end before the vectors");
    std::copy(std::begin(boot), std::end(boot), p.begin());
    std::copy(std::begin(loop), std::end(loop), p.begin() + 0x40);
    for (int v = 0xFA; v < 0x100; v += 2) {
        p[size_t(v)] = 0x00; // NMI, reset and IRQ at $FF00
        p[size_t(v + 1)] = 0xFF;
    }
    return p;
}

// The multicart, Sachen, TXC, licensed latch and unlicensed boards; the J.Y.
// ASIC, Jaleco, Taito, Namco, NES-EVENT, MMC3 boards with CHR RAM beside the
// ROM and more unlicensed boards.
constexpr int synthetic_numbers[] = {
    15,  31,  36,  38,  41,  43,  46,  51,  57,  58,  61,  62,  72,  77,  86,  92,  94,
    96,  97,  107, 132, 133, 136, 137, 138, 139, 141, 143, 145, 146, 147, 148, 149, 150,
    163, 172, 173, 200, 201, 202, 203, 204, 205, 208, 212, 213, 214, 225, 226, 227, 228,
    229, 230, 231, 233, 234, 235, 240, 241, 242, 243, 244, 246, 90,  209, 211, 18,  82,
    95,  105, 74,  191, 192, 194, 195, 250, 112, 164, 166, 167, 171, 177, 178, 218};

} // namespace

TEST(MapperSnapshot, RestoredRunShowsTheSameFrames) {
    for (const Snapshot_Case& c : snapshot_cases()) {
        SCOPED_TRACE(c.name);
        if (c.path.empty()) continue; // a public cartridge that is not present
        Nes_Cartridge cart;
        ASSERT_EQ(load_cartridge_file(c.path.c_str(), &cart), nullptr);
        expect_run_continues(cart, c.before, c.after, c.pads, c.moving);
    }
}

// An image of each board with the bank-reading program, 300 frames, the
// second half again from the snapshot taken at its middle.
TEST(MapperSnapshot, SyntheticImagesContinueFromAMidRunSnapshot) {
    std::vector<uint8_t> program = bank_reading_program();
    for (int n : synthetic_numbers) {
        SCOPED_TRACE(n);
        cart_layout layout;
        layout.mapper = n;
        layout.prg_banks = n == 43 ? 5 : 32; // the SMB2J board's 80 KB, else 512 KB
        layout.chr_banks = 16;
        std::vector<uint8_t> image = build_ines(layout);
        for (int32_t at = 0; at < layout.prg_banks * 16384; at += 4096)
            std::copy(program.begin(), program.end(),
                      image.begin() + cart_prg_offset(layout) + at + 0xF00);
        Nes_Cartridge cart;
        ASSERT_EQ(load_cart(cart, image), nullptr);
        expect_run_continues(cart, 150, 150, no_input, true);
    }
}
