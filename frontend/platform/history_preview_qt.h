// The history preview over the position slider: while the pointer rests on
// the slider, or the thumb is dragged, a small picture of the keyframe at
// that point with its time, in a tool-tip window above the slider (below it
// when the screen has no room above). It asks Desktop::preview only on
// the slider's events and, while shown, when the slider's range moves under
// a resting pointer; hidden, it costs nothing.
#pragma once

#include <cstdint>

#include <QImage>
#include <QString>
#include <QWidget>

class Desktop;
class QSlider;

class history_preview_qt : public QWidget {
    Q_OBJECT
public:
    history_preview_qt(QSlider* slider, Desktop& desktop, QWidget* owner);

    // The slider's range or position changed: while shown, show what is now
    // under the pointer or the thumb.
    void follow();

    // The slider position under x (in the slider's pixels), as a click
    // there would set it.
    int position_at(int x) const;

    int32_t shown_frame() const { return shown; }
    const QString& time_text() const { return text; }
    const QImage& picture() const { return image; }

    // The picture's size in the window, and the text line below it.
    static constexpr int picture_width = 200;
    static constexpr int picture_height = 160;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void show_for(int position, int anchor_x);
    int thumb_x() const;

    QSlider* slider;
    Desktop& desktop;
    QImage image;
    QString text;
    int32_t shown = -1;
    int hover_x = -1; // the pointer's x over the slider, -1 when elsewhere
    bool dragging = false;
};
