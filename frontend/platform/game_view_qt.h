// The widget that shows the game's picture: scaled to the largest size of
// its proportions that fits the widget (or the largest whole multiple, with
// integer scaling) and centred on black, with no smoothing: nearest pixel
// both ways, computed in device pixels so that it stays sharp on
// high-density screens. The composite video's 602 x 240 shows each row twice
// as tall as its columns are wide; the console's sharp 256 x 240 pixels are
// 8:7 wide, or square with integer scaling. Over the picture: a short message
// for two seconds, and the sign of fast forward or rewinding. Where OpenGL
// works the picture goes through a gl_picture_qt laid over the whole view
// (the GPU converts and scales it); elsewhere the view draws it.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "frontend/picture_layout.h"

class QPainter;
class gl_picture_qt;

class game_view_qt : public QWidget {
    Q_OBJECT
public:
    enum { message_ms = 2000 };
    // Whether the picture goes through OpenGL: never, where a context on a
    // GPU can be made, or on any context (a software renderer too).
    enum gl_use_t { no_gl, gl_on_gpu, gl_anywhere };
    explicit game_view_qt(QWidget* parent = nullptr, gl_use_t gl_use = no_gl);

    // The picture to show, or null for black; it stays the caller's. Its
    // size tells its kind: 602 x 240 composite (RGB 5-6-5), 256 x 240 sharp
    // (RGB32).
    void set_picture(const QImage* picture);
    // The picture's pixels changed: shown before this returns (on the GL
    // surface, once its swap returned).
    void show_picture();
    // The GL surface, or null when the view draws the picture itself.
    gl_picture_qt* gl_picture() const;
    void set_integer_scaling(bool on);
    // Messages and signs over the picture; off, neither is drawn.
    void set_messages_shown(bool on);

    void show_message(const QString& text);
    void set_indicator(const QString& text);
    // What is drawn over the picture now (empty for nothing).
    QString shown_message() const;
    QString shown_indicator() const;
    // Draws them over an area of the view (the GL surface's paint too).
    void draw_overlay(QPainter& p, QRect area) const;

    // Where the picture lands in an area of `area` device pixels.
    QRect picture_rect(QSize area) const;
    static QRect picture_rect(QSize area, QSize picture, bool integer_scaling = false);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Fills `target` of an RGB32 image (rows `pitch` bytes apart) from the
    // picture, nearest pixel.
    void scale_picture(uint32_t* target, QSize size, long pitch);
    void changed();

    const QImage* picture = nullptr;
    gl_picture_qt* gl = nullptr;
    bool integer_scaling = false;
    bool messages_shown = true;
    QString message;
    QString indicator;
    QTimer message_timer;
    // The picture at its shown size in the window's own pixel format, where
    // it cannot be converted into the window's image straight away;
    // reallocated only when the size changes.
    QImage scaled;
    Picture_Scaler scaler;
};
