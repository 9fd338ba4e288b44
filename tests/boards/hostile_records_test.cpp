// A board's register record comes from snapshot files and films, which can be
// damaged or made up: whatever bytes it holds, every board must answer the
// CPU with bytes and keep running frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/mappers/mapper_registry.h"
#include "core/nes_emu.h"
#include "io/snapshot.h"
#include "tests/support/cart_builder.h"
#include "tests/support/mapper_board.h"

namespace {

// Every row of every family, with the header that picks it.
struct board_choice_t {
    std::string name;
    int number;
    int submapper; // any_submapper: an iNES 1 header where the number fits one
    bool nes2() const { return submapper != any_submapper || number > 255; }
};

std::vector<board_choice_t> every_board() {
    std::vector<board_choice_t> boards;
    for (const Mapper_Family* f = Mapper_Family::first(); f; f = f->next())
        for (const mapper_row_t& row : f->rows())
            boards.push_back(
                {std::to_string(row.number) + "." + std::to_string(row.submapper) + " " + row.name,
                 row.number, row.submapper});
    return boards;
}

mapper_regs_t filled_record(uint8_t fill) {
    mapper_regs_t regs;
    regs.count = mapper_regs_t::max_size;
    std::memset(regs.data, fill, sizeof regs.data);
    // A few distinct bytes too, for boards that compare registers.
    for (int i = 0; i < 16; i++) regs.data[i * 7] = uint8_t(fill ^ (i * 0x11));
    return regs;
}

const uint8_t fills[] = {0xFF, 0x80, 0x5A};

emu_error_t prepare(Mapper_Board& board, const board_choice_t& b) {
    if (!b.nes2()) return board.load(b.number, 256 * 1024, 256 * 1024);
    if (emu_error_t err = board.prepare_nes2(b.number, std::max(b.submapper, 0), 256 * 1024,
                                             256 * 1024, {0, 8192, 0, 0}))
        return err;
    return board.insert();
}

// Only a creator that runs out of memory (one of the tests' own rows) leaves
// a row without a board.
bool loaded(emu_error_t err) {
    if (err) {
        EXPECT_STREQ(err, "Out of memory");
    }
    return !err;
}

TEST(HostileRecords, ReadsAnswerBytes) {
    for (const board_choice_t& b : every_board()) {
        SCOPED_TRACE(b.name);
        for (uint8_t fill : fills) {
            SCOPED_TRACE(int(fill));
            Mapper_Board board;
            if (!loaded(prepare(board, b))) continue;
            board.load_regs(filled_record(fill));
            int bad = 0;
            for (uint32_t a = 0x4020; a < 0x10000 && bad < 3; a++) {
                int value = board.read(a, 100);
                if (value < 0 || value > 0xFF) {
                    ADD_FAILURE() << std::hex << "$" << a << " reads " << value;
                    bad++;
                }
            }
        }
    }
}

// The program is whatever the restored banks show (the ROM bytes are bank
// numbers, so the CPU runs through its registers' addresses), with the
// picture and the sound unit busy; on large ROMs, on the smallest with CHR
// RAM, and on sizes that are not powers of two.
TEST(HostileRecords, FramesRun) {
    struct Size {
        int prg_banks, chr_banks; // 16 KB and 8 KB
    } sizes[] = {{16, 32}, {1, 0}, {3, 3}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.prg_banks) + " x 16 KB, " +
                     std::to_string(size.chr_banks) + " x 8 KB");
        for (const board_choice_t& b : every_board()) {
            SCOPED_TRACE(b.name);
            cart_layout layout;
            layout.mapper = b.number;
            layout.nes2 = b.nes2();
            layout.submapper = std::max(b.submapper, 0);
            layout.byte10 = 0x07; // NES 2.0: 8 KB of PRG RAM
            layout.prg_banks = size.prg_banks;
            layout.chr_banks = size.chr_banks;
            std::vector<uint8_t> image = build_ines(layout);
            Nes_Cartridge cart;
            ASSERT_EQ(load_cart(cart, image), nullptr);
            Nes_Emu emu;
            Nes_Buffer sound;
            ASSERT_EQ(emu.set_output_rate(44100, &sound), nullptr);
            std::vector<uint8_t> pixels(size_t(emu.picture_rows() + 1) *
                                        Nes_Emu::picture_row_bytes);
            emu.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                                      Nes_Emu::picture_row_bytes);
            if (!loaded(emu.load_cartridge(&cart))) continue;
            std::vector<int16_t> samples(4096);
            auto run = [&] {
                ASSERT_EQ(emu.advance_frame({}), nullptr);
                emu.fetch_samples(samples.data(), long(samples.size()));
            };
            run();
            Nes_Free_Snapshot snap;
            emu.save_state(&snap);
            for (uint8_t fill : fills) {
                SCOPED_TRACE(int(fill));
                *snap.mapper = filled_record(fill);
                snap.has_mapper = true;
                emu.load_state(snap);
                for (int f = 0; f < 3; f++) run();
            }
        }
    }
}

} // namespace
