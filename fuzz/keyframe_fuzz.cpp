// A keyframe from untrusted bytes, loaded into a running machine, which then
// runs three frames with picture and sound: whatever the fields hold, the
// frames must be ordinary ones. The first byte picks the board.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/nes_emu.h"
#include "io/block_file.h"
#include "io/snapshot.h"
#include "tests/support/cart_builder.h"

namespace {

const int boards[] = {0, 1, 2, 3, 4, 5, 7, 11, 19, 24, 26, 34, 66, 69, 71, 85, 87, 156, 232};

struct Rig {
    explicit Rig(int mapper) {
        cart_layout layout;
        layout.mapper = mapper;
        layout.prg_banks = 8;
        layout.chr_banks = mapper == 2 ? 0 : 8;
        // A spin loop at every 8 KB bank's start, vectors pointing at it.
        std::vector<uint8_t> image = build_ines(layout);
        for (int bank = 0; bank < 16; bank++) {
            put_prg(image, layout, bank * 0x2000, {0xE6, 0x10, 0x4C, 0x00, 0xE0});
            put_prg(image, layout, bank * 0x2000 + 0x1FFA, {0x00, 0xE0, 0x00, 0xE0, 0x00, 0xE0});
        }
        if (load_cart(cart, image) || emu.set_output_rate(44100, &buffer)) std::abort();
        pixels.resize(size_t(emu.picture_rows() + 1) * Nes_Emu::picture_row_bytes);
        emu.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                                  Nes_Emu::picture_row_bytes);
        if (emu.load_cartridge(&cart)) std::abort();
    }
    Nes_Cartridge cart;
    Nes_Buffer buffer;
    Nes_Emu emu;
    std::vector<uint8_t> pixels;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static Rig* rigs[sizeof boards / sizeof boards[0]] = {};
    size_t which = data[0] % (sizeof boards / sizeof boards[0]);
    if (!rigs[which]) rigs[which] = new Rig(boards[which]);
    Rig& rig = *rigs[which];

    Mem_File_Reader mem(data + 1, int32_t(size - 1));
    Nes_File_Reader in;
    if (in.begin(mem)) return 0;
    Nes_Free_Snapshot snapshot;
    rig.emu.save_state(&snapshot); // a valid base, as a keyframe slot would hold
    while (in.depth() >= 0) {
        if (in.advance_block()) return 0;
        if (in.at_group(nes_tag("NESS"))) break;
        if (in.block_kind() == Nes_File_Reader::group_begin) in.descend_group();
        if (in.block_kind() == Nes_File_Reader::group_end && in.ascend_group()) return 0;
    }
    if (in.depth() < 0) return 0;
    in.descend_group();
    do {
        if (read_snapshot(snapshot, in)) return 0;
    } while (in.block_kind() != Nes_File_Reader::group_end);

    rig.emu.load_state(snapshot);
    std::vector<int16_t> samples(4096);
    for (int i = 0; i < 3; i++) {
        rig.emu.advance_frame({});
        rig.emu.fetch_samples(samples.data(), long(samples.size()));
        cpu_time_t length = rig.emu.machine().ppu().vblank_due;
        if (length != 29780 && length != 29781) std::abort();
    }
    return 0;
}
