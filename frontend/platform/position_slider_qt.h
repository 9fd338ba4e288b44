// The position slider in the tool bar: the history's range with the frame on
// screen as its thumb, a drag or a click beside the thumb that seeks there
// (the time dragged to shown by the pointer), and the keyframe preview over
// it. Each seek it makes is told to `steered`, so that the window's tick
// follows.
#pragma once

#include <cstdint>
#include <functional>

#include <QObject>

class Desktop;
class QSlider;
class QToolBar;
class QWidget;
class history_preview_qt;

class position_slider_qt : public QObject {
public:
    position_slider_qt(QToolBar* bar, Desktop& desktop, std::function<void()> steered,
                       QWidget* window);

    QSlider* slider() const { return slider_; }
    history_preview_qt* preview() const { return preview_; }

    // The history's range and the frame on screen.
    void set_range(int32_t begin, int32_t end, int32_t position);

private:
    void moved(int position);
    void released();
    void action(int action);

    Desktop& desktop;
    std::function<void()> steered;
    QSlider* slider_ = nullptr;
    history_preview_qt* preview_ = nullptr;
    bool dragging = false;
};
