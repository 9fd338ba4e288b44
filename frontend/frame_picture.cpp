#include "frontend/frame_picture.h"

#include <new>

#include "core/nes_emu.h"
#include "frontend/screenshot.h"

Frame_Picture::Frame_Picture(Nes_Emu& emu) {
    // One row above the first picture row: the picture unit writes a row
    // before the first one it shows.
    pixels.assign(size_t(emu.picture_rows() + 1) * Nes_Emu::picture_row_bytes, 0);
    emu.attach_picture_buffer(pixels.data() + Nes_Emu::picture_row_bytes,
                              Nes_Emu::picture_row_bytes);
    sharp.assign(size_t(Palette_Picture::width) * Palette_Picture::height, 0xFF000000);
}

emu_error_t Frame_Picture::open(std::unique_ptr<display> screen) {
    screen_ = std::move(screen);
    if (emu_error_t err = filter_.prepare()) return err;
    if (emu_error_t err = palette_.take_colors(filter_)) return err;
    if (!screen_) return nullptr;
    if (emu_error_t err = screen_->open(filter_.output_width(), filter_.output_height()))
        return err;
    set_composite(composite_);
    return nullptr;
}

void Frame_Picture::set_composite(bool on) {
    // What the display shows changes with the next draw; until then the
    // last picture of the other kind is still the one on screen.
    if (on != composite_) drawn = false;
    composite_ = on;
    if (screen_)
        screen_->set_rgb_picture(on ? nullptr : sharp.data(), Palette_Picture::width,
                                 Palette_Picture::height);
}

void Frame_Picture::draw(const frame_report_t* frame) {
    if (!frame || !frame->picture_start) return;
    if (!composite_) {
        palette_.draw(*frame, sharp.data());
        drawn = true;
        return;
    }
    if (!screen_) return;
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
    std::fill(sharp.begin(), sharp.end(), 0xFF000000);
    drawn = false;
}

emu_error_t Frame_Picture::save_png(const std::string& path, const frame_report_t* frame,
                                    int area_width, int area_height, bool integer_scaling) {
    const picture_shape_t shape = shown_shape(composite_, integer_scaling);
    const bool from_frame = frame && frame->picture_start;
    if (!from_frame && !drawn) return err_no_picture;
    if (area_width <= 0 || area_height <= 0) {
        // The smallest size at which the rows keep their proportions whole:
        // the height decides, the width is left free.
        area_height = composite_ ? 2 * shape.height : shape.height;
        area_width = 4 * area_height;
    }
    const picture_rect_t r = fit_picture(area_width, area_height, shape, integer_scaling);
    if (r.empty()) return err_no_picture;

    std::vector<uint32_t> shown;
    std::vector<uint16_t> filtered;
    try {
        shown.resize(size_t(r.width) * r.height);
        if (composite_ && from_frame) filtered.resize(size_t(shape.width) * shape.height);
    } catch (const std::bad_alloc&) {
        return err_out_of_memory;
    }
    Picture_Scaler scaler;
    const long out_pitch = long(r.width) * 4;
    if (!composite_) {
        std::vector<uint32_t> own;
        const uint32_t* source = sharp.data();
        if (from_frame) {
            own.resize(sharp.size());
            palette_.draw(*frame, own.data());
            source = own.data();
        }
        scaler.scale(source, shape.width, shape.height, long(shape.width) * 4, shown.data(),
                     r.width, r.height, out_pitch);
    } else if (from_frame) {
        filter_.convert_frame(*frame, filtered.data(), long(shape.width) * 2);
        scaler.scale(filtered.data(), shape.width, shape.height, long(shape.width) * 2,
                     shown.data(), r.width, r.height, out_pitch);
    } else {
        if (!screen_) return err_no_picture;
        uint16_t* out = nullptr;
        long pitch = 0;
        if (emu_error_t err = screen_->lock(&out, &pitch)) return err;
        scaler.scale(out, shape.width, shape.height, pitch, shown.data(), r.width, r.height,
                     out_pitch);
        screen_->unlock();
    }
    return write_png_rgb32(path.c_str(), shown.data(), r.width, r.height);
}
