#include "frontend/platform/display_i_qt.h"

#include "frontend/platform/gl_picture_qt.h"

display_i_qt::display_i_qt(game_view_qt* view_) : view(view_) {}

display_i_qt::~display_i_qt() {
    if (view) view->set_picture(nullptr);
}

emu_error_t display_i_qt::open(int width, int height) {
    if (emu_error_t err = surface.open(width, height)) return err;
    // Rows of the memory surface start on 4-byte boundaries, as QImage needs.
    image_ = QImage(reinterpret_cast<uchar*>(surface.pixels()), width, height, surface.pitch(),
                    QImage::Format_RGB16);
    if (view) view->set_picture(&image_);
    return nullptr;
}

emu_error_t display_i_qt::lock(uint16_t** pixels, long* pitch) {
    return surface.lock(pixels, pitch);
}

emu_error_t display_i_qt::unlock() {
    return surface.unlock();
}

emu_error_t display_i_qt::present(bool wait) {
    // No wait here: the window's pacer starts each tick so that its picture
    // is ready for the refresh it aims at (or by the clock), and a swap on
    // the GL surface waits for that refresh by itself.
    if (emu_error_t err = surface.present(wait)) return err;
    present_started_at_ = steady_now_ns();
    if (view) view->show_picture();
    presented_at_ = steady_now_ns();
    return nullptr;
}

emu_error_t display_i_qt::repaint() {
    if (emu_error_t err = surface.repaint()) return err;
    if (view) view->repaint();
    return nullptr;
}

emu_error_t display_i_qt::clear() {
    if (emu_error_t err = surface.clear()) return err;
    // Shown at the view's next paint, as a cleared surface would be.
    if (view) view->update();
    return nullptr;
}

void display_i_qt::set_rgb_picture(const uint32_t* pixels, int width, int height) {
    surface.set_rgb_picture(pixels, width, height);
    if (pixels)
        rgb_ = QImage(reinterpret_cast<const uchar*>(pixels), width, height, width * 4,
                      QImage::Format_RGB32);
    else
        rgb_ = QImage();
    if (view && !image_.isNull()) view->set_picture(&shown_image());
}
