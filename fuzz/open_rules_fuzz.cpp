// Open's rules from untrusted bytes: a cartridge file (plain or gzip) and the
// IPS patch beside it through open_cartridge_file, with the battery list and
// the header corrections; a cartridge that opens then runs two frames on the
// board it got, as a loaded game does.
//
// Input: a flags byte, the patch's length (two bytes, big-endian), a byte
// choosing a header correction, then the patch and the image. Flags bit 0:
// there is a patch; bit 1: the image is named NAME.nes.gz (its patch then is
// NAME.nes.ips) rather than NAME.nes; the high bits are joypad 1 in the
// second frame. No fuzzed image matches a row's CRC, so a correction byte of
// 1 or more applies row (byte - 1) to what opened, as a matching CRC would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "core/nes_cartridge.h"
#include "frontend/cartridge_open.h"
#include "fuzz/fuzz_machine.h"
#include "fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 24)) return 0;
    static Fuzz_Machine* machine = new Fuzz_Machine;
    static const std::string folder = scratch_folder();
    const bool with_patch = data[0] & 1;
    const bool gz_name = data[0] & 2;
    const size_t patch_size =
        with_patch ? std::min<size_t>(size_t(data[1]) << 8 | data[2], size - 4) : 0;
    const std::span<const header_correction_t> rows = header_corrections();
    const header_correction_t* row = data[3] ? &rows[(data[3] - 1u) % rows.size()] : nullptr;

    const std::string image = folder + (gz_name ? "game.nes.gz" : "game.nes");
    const std::string patch = folder + (gz_name ? "game.nes.ips" : "game.ips");
    unlink((folder + "game.nes").c_str());
    unlink((folder + "game.nes.gz").c_str());
    unlink((folder + "game.ips").c_str());
    unlink((folder + "game.nes.ips").c_str());
    if (with_patch) put_file(patch, data + 4, patch_size);
    put_file(image, data + 4 + patch_size, size - 4 - patch_size);

    Nes_Cartridge cart;
    opened_game_t game;
    if (open_cartridge_file(image, &cart, &game)) {
        // A failed open leaves nothing of the image behind.
        if (cart.prg_size() || cart.chr_size() || cart.prg() || cart.chr() || cart.flags())
            std::abort();
        return 0;
    }
    if (game.name != (gz_name ? "game.nes" : "game") || game.folder != folder) std::abort();
    if (!find_header_correction(game.crc) && cartridge_crc(cart) != game.crc) std::abort();
    if (row) apply_header_correction(*row, &cart);

    Nes_Emu& emu = machine->emu;
    if (emu.load_cartridge(&cart)) return 0; // an unknown board, or no PRG ROM
    machine->run(1, joypad_start);           // for games that wait for it
    machine->run(1, data[0] & 0xFC);
    emu.close();
    return 0;
}
