// The widget that shows the game's picture. The picture's rows are shown
// twice as tall as its columns are wide (the filter's 602 x 240 fills
// 602 x 480), scaled to the largest size of those proportions that fits the
// widget and centred on black, with no smoothing: nearest pixel both ways,
// computed in device pixels so that it stays sharp on high-density screens.
#pragma once

#include <vector>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

class game_view_qt : public QWidget {
    Q_OBJECT
public:
    explicit game_view_qt(QWidget* parent = nullptr);

    // The picture to show, or null for black; it stays the caller's.
    void set_picture(const QImage* picture);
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

private:
    // Fills `scaled` (the target's size) from the picture, nearest pixel.
    void scale_picture(QSize target);

    const QImage* picture = nullptr;
    int scale_ = 1;
    // The picture at its shown size in the window's own pixel format, so that
    // drawing it is a plain copy; reallocated only when the size changes.
    QImage scaled;
    std::vector<int> source_column; // for each column of `scaled`
    std::vector<uint32_t> row;      // one picture row, converted
};
