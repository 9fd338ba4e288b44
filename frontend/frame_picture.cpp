#include "frontend/frame_picture.h"

#include "core/nes_emu.h"
#include "frontend/screenshot.h"

Frame_Picture::Frame_Picture(Nes_Emu& emu) {
    // One row above the first picture row: the picture unit writes a row
    // before the first one it shows.
    pixels.assign(size_t(emu.picture_rows() + 1) * Nes_Emu::picture_row_bytes, 0);
    emu.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                              Nes_Emu::picture_row_bytes);
}

emu_error_t Frame_Picture::open(std::unique_ptr<display> screen) {
    screen_ = std::move(screen);
    if (emu_error_t err = filter_.prepare()) return err;
    if (!screen_) return nullptr;
    return screen_->open(filter_.output_width(), filter_.output_height());
}

void Frame_Picture::draw(const frame_report_t* frame) {
    if (!screen_ || !frame || !frame->picture_start) return;
    uint16_t* out = nullptr;
    long pitch = 0;
    if (screen_->lock(&out, &pitch)) return;
    filter_.convert_frame(*frame, out, pitch);
    screen_->unlock();
    drawn = true;
}

void Frame_Picture::present(bool wait) {
    if (screen_) screen_->present(wait);
}

void Frame_Picture::clear() {
    if (screen_) screen_->clear();
    drawn = false;
}

emu_error_t Frame_Picture::save_png(const std::string& path, const frame_report_t* frame) {
    if (frame && frame->picture_start) return write_frame_png(path.c_str(), filter_, *frame);
    if (!screen_ || !drawn) return err_no_picture;
    uint16_t* out = nullptr;
    long pitch = 0;
    if (emu_error_t err = screen_->lock(&out, &pitch)) return err;
    emu_error_t err =
        write_png_rgb565(path.c_str(), out, filter_.output_width(), filter_.output_height(), pitch);
    screen_->unlock();
    return err;
}
