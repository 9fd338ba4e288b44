// The widget that shows the game's picture. The picture's rows are shown
// twice as tall as its columns are wide (the filter's 602 x 240 fills
// 602 x 480), scaled to the largest size of those proportions that fits the
// widget and centred on black, with no smoothing: nearest pixel both ways,
// computed in device pixels so that it stays sharp on high-density screens.
// Where OpenGL works the picture goes through a gl_picture_qt laid over the
// whole view (the GPU converts and scales it); elsewhere the view draws it.
#pragma once

#include <vector>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

class gl_picture_qt;

class game_view_qt : public QWidget {
    Q_OBJECT
public:
    // Whether the picture goes through OpenGL: never, where a context on a
    // GPU can be made, or on any context (a software renderer too).
    enum gl_use_t { no_gl, gl_on_gpu, gl_anywhere };
    explicit game_view_qt(QWidget* parent = nullptr, gl_use_t gl_use = no_gl);

    // The picture to show, or null for black; it stays the caller's.
    void set_picture(const QImage* picture);
    // The picture's pixels changed: shown before this returns (on the GL
    // surface, once its swap returned).
    void show_picture();
    // The GL surface, or null when the view draws the picture itself.
    gl_picture_qt* gl_picture() const;
    // A fixed size of scale times the 602 x 480 view (each picture row shown
    // 2 x scale times): 1 (the default) gives 602 x 480, 2 1204 x 960, 4
    // 2408 x 1920.
    void set_scale(int scale);
    // No fixed size, for full screen or a window the user sizes.
    void set_free_size();

    // Where a picture of the given size lands in an area of `area` device
    // pixels.
    static QRect picture_rect(QSize area, QSize picture);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Fills `target` of an RGB32 image from the picture, nearest pixel.
    void scale_picture(QImage& into, QRect target);

    const QImage* picture = nullptr;
    gl_picture_qt* gl = nullptr;
    int scale_ = 1;
    // The picture at its shown size in the window's own pixel format, where
    // it cannot be converted into the window's image straight away;
    // reallocated only when the size changes.
    QImage scaled;
    std::vector<int> source_column; // for each column of `scaled`
    std::vector<uint32_t> row;      // one picture row, converted
};
