#include "frontend/platform/position_slider_qt.h"

#include <algorithm>

#include <QCursor>
#include <QSlider>
#include <QStyle>
#include <QToolBar>
#include <QToolTip>

#include "frontend/desktop.h"
#include "frontend/platform/history_preview_qt.h"

position_slider_qt::position_slider_qt(QToolBar* bar, Desktop& d, std::function<void()> s,
                                       QWidget* window)
    : QObject(window), desktop(d), steered(std::move(s)) {
    // Across the whole window: the longer it is, the finer a drag.
    slider_ = new QSlider(Qt::Horizontal, bar);
    slider_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    slider_->setMinimumWidth(120);
    slider_->setRange(0, 0);
    slider_->setEnabled(false);
    slider_->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(slider_);
    connect(slider_, &QSlider::sliderMoved, this, &position_slider_qt::moved);
    connect(slider_, &QSlider::sliderReleased, this, &position_slider_qt::released);
    connect(slider_, &QSlider::actionTriggered, this, &position_slider_qt::action);
    preview_ = new history_preview_qt(slider_, desktop, window);
}

void position_slider_qt::set_range(int32_t begin, int32_t end, int32_t position) {
    const QSignalBlocker block(slider_);
    // The thumb, finer than any pixel of it: while it stays where it is (a
    // recording keeps it at the end) the slider is not painted again, which
    // would cost the tool bar's paint under it too, every frame.
    const int span = 4 * std::max(1, slider_->width());
    auto thumb = [&]() {
        return slider_->maximum() <= slider_->minimum()
                   ? -1
                   : QStyle::sliderPositionFromValue(slider_->minimum(), slider_->maximum(),
                                                     slider_->value(), span);
    };
    const int before = thumb();
    slider_->setUpdatesEnabled(false);
    slider_->setRange(begin, end);
    // The player's hand holds the thumb while dragging.
    if (!slider_->isSliderDown()) slider_->setValue(position);
    if (thumb() == before)
        slider_->setAttribute(Qt::WA_UpdatesDisabled, false);
    else
        slider_->setUpdatesEnabled(true);
    preview_->follow();
}

void position_slider_qt::moved(int position) {
    dragging = true;
    desktop.session().slider_moved(position);
    QToolTip::showText(QCursor::pos(), QString::fromStdString(position_text(position)), slider_);
    steered();
}

void position_slider_qt::released() {
    if (!dragging) return;
    dragging = false;
    desktop.session().slider_released(slider_->sliderPosition());
    QToolTip::hideText();
    steered();
}

// A click beside the thumb or a key moves the thumb a step: a seek there.
void position_slider_qt::action(int action) {
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction) return;
    const int position = slider_->sliderPosition();
    desktop.session().slider_moved(position);
    desktop.session().slider_released(position);
    steered();
}
