// The display of the desktop program: the 602 x 240 RGB 5-6-5 surface is a
// QImage over a memory surface, and present shows it (or the sharp picture
// given instead) in the game view at once, through its GL surface where it
// has one. The memory surface brings the rules every display
// keeps (no drawing before open, no showing while locked).
#pragma once

#include <QImage>
#include <QPointer>

#include "frontend/display_i_null.h"
#include "frontend/platform/game_view_qt.h"

class display_i_qt : public display {
public:
    explicit display_i_qt(game_view_qt* view);
    ~display_i_qt() override;

    emu_error_t open(int width, int height) override;
    void window_moved() override {}
    emu_error_t lock(uint16_t** pixels, long* pitch) override;
    emu_error_t unlock() override;
    emu_error_t present(bool wait) override;
    emu_error_t repaint() override;
    emu_error_t clear() override;
    void set_rgb_picture(const uint32_t* pixels, int width, int height) override;

    // The surface as an image; null until open.
    const QImage& image() const { return image_; }
    // Pictures shown so far, and when the last one was (steady clock, ns):
    // once present returned from showing it.
    long presents() const { return surface.presents(); }
    int64_t presented_at() const { return presented_at_; }
    // When the last present began: its picture ready, before the paint and
    // the swap (which may wait for the refresh).
    int64_t present_started_at() const { return present_started_at_; }
    // What the view shows: the surface, or the sharp picture.
    const QImage& shown_image() const { return rgb_.isNull() ? image_ : rgb_; }

private:
    QPointer<game_view_qt> view;
    display_i_null surface;
    QImage image_;
    int64_t presented_at_ = 0;
    int64_t present_started_at_ = 0;
    QImage rgb_; // over the caller's pixels
};
