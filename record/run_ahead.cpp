#include "record/run_ahead.h"

#include <algorithm>

Nes_Run_Ahead::Nes_Run_Ahead() {
    // A row above the first picture row, as the picture unit writes one.
    rows.assign(size_t(emu.picture_rows() + 1) * Nes_Emu::picture_row_bytes, 0);
    emu.attach_picture_buffer(rows.data() + Nes_Emu::picture_row_bytes, Nes_Emu::picture_row_bytes);
}

void Nes_Run_Ahead::forget() {
    ran = false;
    loaded = nullptr;
    emu.close();
}

emu_error_t Nes_Run_Ahead::run(const Nes_Emu& real, int frames, joypads_t joypads) {
    ran = false;
    const Nes_Cartridge* cartridge = real.machine().cartridge();
    if (!cartridge) return nullptr;
    if (loaded != cartridge || !emu.cartridge_loaded()) {
        loaded = nullptr;
        // Its sound goes nowhere: the facade's silent buffer synthesises
        // nothing.
        if (emu_error_t err = emu.load_cartridge(cartridge)) return err;
        loaded = cartridge;
    }
    real.save_state(&state);
    emu.load_state(state);
    for (int i = std::clamp(frames, 1, int(max_frames)); i > 0; i--) {
        if (emu_error_t err = emu.advance_frame(joypads)) return err;
    }
    ran = true;
    return nullptr;
}
