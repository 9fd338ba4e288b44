#include "frontend/platform/game_view_qt.h"

#include <algorithm>
#include <optional>

#include <QFont>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <QResizeEvent>

#include "frontend/platform/gl_picture_qt.h"
#include "frontend/window_size.h"

namespace {

picture_shape_t shape_of(QSize picture, bool integer_scaling) {
    if (picture == QSize(composite_shape.width, composite_shape.height)) return composite_shape;
    if (picture == QSize(sharp_shape.width, sharp_shape.height))
        return integer_scaling ? sharp_square_shape : sharp_shape;
    // Any other picture keeps its pixels square.
    return {picture.width(), picture.height(), picture.width(), picture.height()};
}

} // namespace

game_view_qt::game_view_qt(QWidget* parent, gl_use_t gl_use) : QWidget(parent) {
    // Every pixel is painted, so Qt need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (gl_use != no_gl && gl_picture_qt::available(gl_use == gl_anywhere)) {
        gl = new gl_picture_qt(this);
        gl->setGeometry(rect());
    }
    message_timer.setSingleShot(true);
    connect(&message_timer, &QTimer::timeout, this, [this]() {
        message.clear();
        changed();
    });
}

gl_picture_qt* game_view_qt::gl_picture() const {
    return gl && gl->working() ? gl : nullptr;
}

// Drawn again at the next paint, on whichever surface shows the picture.
void game_view_qt::changed() {
    if (gl) gl->update();
    update();
}

void game_view_qt::set_picture(const QImage* p) {
    picture = p;
    if (gl) gl->set_picture(p);
    update();
}

void game_view_qt::show_picture() {
    if (gl_picture_qt* g = gl_picture()) {
        g->picture_changed();
        g->repaint();
        return;
    }
    if (gl) {
        // The surface could not draw: the view takes over for good.
        gl->hide();
        gl->deleteLater();
        gl = nullptr;
    }
    repaint();
}

void game_view_qt::resizeEvent(QResizeEvent* event) {
    if (gl) gl->setGeometry(QRect(QPoint(0, 0), event->size()));
    QWidget::resizeEvent(event);
}

void game_view_qt::set_integer_scaling(bool on) {
    integer_scaling = on;
    changed();
}

void game_view_qt::set_messages_shown(bool on) {
    messages_shown = on;
    changed();
}

void game_view_qt::show_message(const QString& text) {
    message = text;
    message_timer.start(message_ms);
    changed();
}

void game_view_qt::set_indicator(const QString& text) {
    indicator = text;
    changed();
}

QString game_view_qt::shown_message() const {
    return messages_shown ? message : QString();
}

QString game_view_qt::shown_indicator() const {
    return messages_shown ? indicator : QString();
}

QRect game_view_qt::picture_rect(QSize area, QSize picture, bool integer_scaling) {
    const picture_rect_t r = fit_picture(area.width(), area.height(),
                                         shape_of(picture, integer_scaling), integer_scaling);
    return {r.x, r.y, r.width, r.height};
}

QRect game_view_qt::picture_rect(QSize area) const {
    if (!picture || picture->isNull()) return {};
    return picture_rect(area, picture->size(), integer_scaling);
}

QSize game_view_qt::sizeHint() const {
    return {view_width, view_height};
}

QSize game_view_qt::minimumSizeHint() const {
    // Small enough for any desk, large enough to see the game.
    return {256, 240};
}

void game_view_qt::scale_picture(uint32_t* target, QSize size, long pitch) {
    if (picture->format() == QImage::Format_RGB16)
        scaler.scale(reinterpret_cast<const uint16_t*>(picture->constBits()), picture->width(),
                     picture->height(), picture->bytesPerLine(), target, size.width(),
                     size.height(), pitch);
    else
        scaler.scale(reinterpret_cast<const uint32_t*>(picture->constBits()), picture->width(),
                     picture->height(), picture->bytesPerLine(), target, size.width(),
                     size.height(), pitch);
}

void game_view_qt::paintEvent(QPaintEvent*) {
    // The GL surface covers the whole view.
    if (gl_picture()) return;
    QPainter p(this);
    // Work in device pixels so that the picture's edges fall on whole pixels
    // whatever the screen's scale.
    const qreal ratio = devicePixelRatioF();
    const QSize device_area(qRound(width() * ratio), qRound(height() * ratio));
    const QRect target = picture_rect(device_area);
    // Where the widget's corner lies in the device painted on, when the
    // painter only moves and scales.
    std::optional<QPoint> origin_in_device;
    const QTransform to_device = p.deviceTransform();
    if (to_device.type() <= QTransform::TxScale)
        origin_in_device = to_device.map(QPointF(0, 0)).toPoint();
    p.save();
    p.scale(1 / ratio, 1 / ratio);
    const QRegion black = QRegion(QRect(QPoint(0, 0), device_area)).subtracted(target);
    for (const QRect& r : black) p.fillRect(r, Qt::black);
    bool drawn = target.isEmpty();
    if (!drawn && picture->format() != QImage::Format_RGB16 &&
        picture->format() != QImage::Format_RGB32) {
        p.drawImage(target, *picture);
        drawn = true;
    }
    // Painting into the window's own image (the raster backing store), the
    // picture is converted straight into it; anywhere else (a grab) through
    // an image of its own. Qt's scaled drawing of a 5-6-5 image costs
    // several times either (about 1 ms a frame at 602 x 480).
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!drawn && device && device->devType() == QInternal::Image && origin_in_device) {
        QImage& window_image = *static_cast<QImage*>(device);
        const QRect placed = target.translated(*origin_in_device);
        if ((window_image.format() == QImage::Format_RGB32 ||
             window_image.format() == QImage::Format_ARGB32_Premultiplied) &&
            window_image.rect().contains(placed)) {
            scale_picture(reinterpret_cast<uint32_t*>(window_image.scanLine(placed.y())) +
                              placed.x(),
                          placed.size(), window_image.bytesPerLine());
            drawn = true;
        }
    }
    if (!drawn) {
        if (scaled.size() != target.size()) scaled = QImage(target.size(), QImage::Format_RGB32);
        scale_picture(reinterpret_cast<uint32_t*>(scaled.bits()), target.size(),
                      scaled.bytesPerLine());
        p.drawImage(target.topLeft(), scaled);
    }
    p.restore();
    draw_overlay(p, rect());
}

// The message at the bottom left, the sign at the top right, each on a dark
// band so that it reads over any picture; sized with the view.
void game_view_qt::draw_overlay(QPainter& p, QRect area) const {
    const QString line = shown_message(), sign = shown_indicator();
    if (line.isEmpty() && sign.isEmpty()) return;
    QFont font = p.font();
    font.setPixelSize(std::clamp(area.height() / 22, 11, 48));
    font.setBold(true);
    auto band = [&](const QString& text, bool top_right, qreal size) {
        QFont f = font;
        f.setPixelSize(std::max(9, int(font.pixelSize() * size)));
        p.setFont(f);
        const QFontMetrics m(f);
        const int pad = std::max(4, m.height() / 4);
        const QSize box_size(m.horizontalAdvance(text) + 2 * pad, m.height() + pad);
        const QPoint at = top_right
                              ? QPoint(area.right() - box_size.width() - pad, area.top() + pad)
                              : QPoint(area.left() + pad, area.bottom() - box_size.height() - pad);
        const QRect box(at, box_size);
        p.fillRect(box, QColor(0, 0, 0, 170));
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, text);
    };
    if (!line.isEmpty()) band(line, false, 1.0);
    // The sign is the smaller: it stays while the game runs so.
    if (!sign.isEmpty()) band(sign, true, 0.75);
}
