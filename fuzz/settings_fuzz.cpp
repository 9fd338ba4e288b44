// core.cfg and sound.cfg from untrusted bytes, read from a configuration
// folder as start-up reads them. The sound settings then drive the facade as
// the tick's sound output does: the rate they give, the mono or the effects
// buffer, the tone and the effects, and a frame of sound from a cartridge
// playing every voice at full volume, so that the loudest mix meets the
// strongest echo.
// The first byte n splits the rest: n bytes of core.cfg, then sound.cfg.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/effects_buffer.h"
#include "core/nes_emu.h"
#include "core/sound_buffers.h"
#include "frontend/settings.h"
#include "frontend/sound_settings.h"
#include "fuzz/scratch_folder.h"
#include "tests/support/cart_builder.h"

namespace {

// NROM: every voice on ($4015 first, so that the length counters load), the
// squares, triangle and noise at their loudest, the DMC's level at its top,
// then a loop that does nothing.
std::vector<uint8_t> loud_image() {
    cart_layout layout;
    layout.prg_banks = 1;
    layout.chr_banks = 0; // CHR RAM: nothing to convert at each load
    std::vector<uint8_t> image = build_ines(layout);
    put_prg(image, layout, 0,
            {0x78, 0xD8, 0xA2, 0xFF, 0x9A,       // SEI CLD LDX #$FF TXS
             0xA9, 0x0F, 0x8D, 0x15, 0x40,       // LDA #$0F  STA $4015
             0xA2, 0x00,                         // LDX #0
             0xBD, 0x1C, 0xC0, 0x9D, 0x00, 0x40, // LDA $C01C,X  STA $4000,X
             0xE8, 0xE0, 0x12, 0xD0, 0xF5,       // INX  CPX #$12  BNE
             0x4C, 0x17, 0xC0, 0xEA, 0xEA,       // JMP $C017
             // $4000-$4011: tones near 200 Hz, the noise at a low rate
             0xBF, 0x00, 0x30, 0x02, 0xBF, 0x00, 0x20, 0x02, 0xFF, 0x00, 0x18, 0x01, 0x3F, 0x00,
             0x0C, 0x00, 0x00, 0x7F});
    put_prg(image, layout, 0x3FFA, {0x17, 0xC0, 0x00, 0xC0, 0x17, 0xC0});
    return image;
}

struct Console {
    Console() {
        if (load_cart(cart, loud_image()) || emu.load_cartridge(&cart)) std::abort();
    }
    Nes_Cartridge cart;
    Nes_Buffer mono;
    Nes_Effects_Buffer stereo;
    Nes_Emu emu;
    std::vector<int16_t> samples;
    std::string folder = scratch_folder();
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 24)) return 0;
    static Console* console = new Console;
    const std::string& folder = console->folder;
    const size_t core_size = std::min<size_t>(data[0], size - 1);
    put_file(folder + core_cfg.name, data + 1, core_size);
    put_file(folder + sound_cfg.name, data + 1 + core_size, size - 1 - core_size);

    core_settings_t core;
    read_settings(folder, &core);
    sound_settings_t s;
    read_settings(folder, &s);
    if (!sample_rate_range.holds(s.sample_rate)) std::abort();

    // As the tick opens its sound output: the game is loaded, just reset
    // here, and then the output gets its rate.
    Nes_Emu& emu = console->emu;
    emu.reset(true, true);
    const int channels = s.effects ? 2 : 1;
    const long packet = 2 * (s.sample_rate / 30);
    emu_error_t err = s.effects ? emu.set_output_rate(s.sample_rate, &console->stereo)
                                : emu.set_output_rate(s.sample_rate, &console->mono);
    if (err) std::abort();
    apply_sound_settings(s, emu, &console->stereo);
    console->samples.assign(size_t(channels) * packet, 0);
    if (emu.advance_frame({})) std::abort();
    long n = emu.fetch_samples(console->samples.data(), long(console->samples.size()));
    if (n < 0 || n > long(console->samples.size()) || n % channels != 0) std::abort();
    return 0;
}
