#include "frontend/platform/history_preview_qt.h"

#include <algorithm>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "frontend/desktop.h"

namespace {

constexpr int border = 2;
constexpr int text_height = 18;
constexpr int gap = 4; // between the slider and the window

// QSlider's own initStyleOption is protected, so the option is rebuilt from public getters; the
// style needs the range and position to place the handle.
QStyleOptionSlider slider_option(const QSlider* s) {
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = s->orientation();
    opt.maximum = s->maximum();
    opt.minimum = s->minimum();
    opt.tickPosition = s->tickPosition();
    opt.tickInterval = s->tickInterval();
    opt.upsideDown = s->invertedAppearance();
    opt.direction = s->layoutDirection();
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    if (s->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    return opt;
}

} // namespace

history_preview_qt::history_preview_qt(QSlider* s, Desktop& d, QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint), slider(s), desktop(d) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(picture_width + 2 * border, picture_height + text_height + 2 * border);
    slider->setMouseTracking(true);
    slider->installEventFilter(this);
    connect(slider, &QSlider::sliderPressed, this, [this]() { dragging = true; });
    connect(slider, &QSlider::sliderMoved, this, [this](int v) { show_for(v, thumb_x()); });
    connect(slider, &QSlider::sliderReleased, this, [this]() {
        dragging = false;
        if (hover_x < 0) hide();
    });
}

int history_preview_qt::position_at(int x) const {
    const QStyleOptionSlider opt = slider_option(slider);
    const QStyle* st = slider->style();
    const QRect groove =
        st->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider);
    const QRect handle =
        st->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
    // The handle's centre is what x stands for, hence the half width taken off. With a groove of
    // 210 at 0, a handle of 10 and a range of 0 to 100, x = 105 gives 100 of a span of 200,
    // position 50.
    const int span = groove.width() - handle.width();
    return QStyle::sliderValueFromPosition(slider->minimum(), slider->maximum(),
                                           x - groove.x() - handle.width() / 2, span,
                                           opt.upsideDown);
}

int history_preview_qt::thumb_x() const {
    const QStyleOptionSlider opt = slider_option(slider);
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider)
        .center()
        .x();
}

bool history_preview_qt::eventFilter(QObject* watched, QEvent* event) {
    if (watched != slider) return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        hover_x = int(static_cast<QMouseEvent*>(event)->position().x());
        if (!dragging) show_for(position_at(hover_x), hover_x);
        break;
    case QEvent::Enter: {
        hover_x = slider->mapFromGlobal(QCursor::pos()).x();
        if (!dragging) show_for(position_at(hover_x), hover_x);
        break;
    }
    case QEvent::Leave:
        hover_x = -1;
        if (!dragging) hide();
        break;
    case QEvent::Hide:
    case QEvent::EnabledChange:
        // Both are reset, since a stale dragging would keep later hovering from showing anything.
        hover_x = -1;
        dragging = false;
        hide();
        break;
    default: break;
    }
    return false;
}

void history_preview_qt::follow() {
    // Once show_for has hidden the window for lack of a preview, only a new slider or mouse event
    // brings it back.
    if (!isVisible()) return;
    if (dragging)
        show_for(slider->sliderPosition(), thumb_x());
    else if (hover_x >= 0)
        show_for(position_at(hover_x), hover_x);
}

void history_preview_qt::show_for(int position, int anchor_x) {
    const History_Preview* p = slider->isEnabled() ? desktop.preview(position) : nullptr;
    if (!p) {
        hide();
        return;
    }
    if (p->frame() != shown || image.isNull()) {
        shown = p->frame();
        image = QImage(reinterpret_cast<const uchar*>(p->pixels()), History_Preview::width,
                       History_Preview::height, History_Preview::width * 4, QImage::Format_RGB32)
                    .copy();
        text = QString::fromStdString(p->time_text());
        update();
    }
    // Centred over the point, above the slider when the screen has room.
    const QPoint top = slider->mapToGlobal(QPoint(anchor_x, 0));
    const QRect area = slider->screen() ? slider->screen()->availableGeometry() : QRect();
    int x = top.x() - width() / 2;
    int y = top.y() - height() - gap;
    if (!area.isEmpty()) {
        if (y < area.top()) y = slider->mapToGlobal(QPoint(0, slider->height())).y() + gap;
        x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - width()));
    }
    move(x, y);
    if (!isVisible()) show();
}

void history_preview_qt::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 24, 24));
    // A thumbnail: smoothing reads better than dropped pixels when shrinking.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(border, border, picture_width, picture_height), image);
    p.setPen(Qt::white);
    // The caption fills the strip that the constructor's fixed size leaves below the picture.
    p.drawText(QRect(border, border + picture_height, picture_width, text_height), Qt::AlignCenter,
               text);
}
