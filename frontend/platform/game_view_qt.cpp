#include "frontend/platform/game_view_qt.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <QResizeEvent>

#include "frontend/platform/gl_picture_qt.h"
#include "frontend/rgb565.h"
#include "frontend/window_size.h"

namespace {

// The picture as it is meant to be seen: rows twice as tall.
QSize shown_proportions(QSize picture) {
    return {picture.width(), picture.height() * 2};
}

QSize size_for_scale(int scale) {
    return {view_width * scale, view_height * scale};
}

// The source pixel under the centre of target pixel i of n.
inline int nearest(int i, int n, int source_n) {
    return int((2 * qint64(i) + 1) * source_n / (2 * n));
}

} // namespace

game_view_qt::game_view_qt(QWidget* parent, gl_use_t gl_use) : QWidget(parent) {
    // Every pixel is painted, so Qt need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    if (gl_use != no_gl && gl_picture_qt::available(gl_use == gl_anywhere)) {
        gl = new gl_picture_qt(this);
        gl->setGeometry(rect());
    }
    set_scale(1);
}

gl_picture_qt* game_view_qt::gl_picture() const {
    return gl && gl->working() ? gl : nullptr;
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

void game_view_qt::set_scale(int scale) {
    scale_ = std::max(scale, 1);
    setFixedSize(size_for_scale(scale_));
    updateGeometry();
}

void game_view_qt::set_free_size() {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    updateGeometry();
}

QSize game_view_qt::sizeHint() const {
    return size_for_scale(scale_);
}

QRect game_view_qt::picture_rect(QSize area, QSize picture) {
    QSize shown = shown_proportions(picture);
    if (shown.isEmpty() || area.isEmpty()) return {};
    // The side that runs out first sets the scale; the other follows it.
    qint64 w = area.width(), h = area.height();
    if (w * shown.height() <= h * shown.width())
        h = w * shown.height() / shown.width();
    else
        w = h * shown.width() / shown.height();
    return {int((area.width() - w) / 2), int((area.height() - h) / 2), int(w), int(h)};
}

void game_view_qt::scale_picture(QImage& into, QRect target) {
    const int w = target.width(), h = target.height();
    const int source_w = picture->width(), source_h = picture->height();
    if (int(source_column.size()) != w) {
        // A resize, not a frame: the per-frame path allocates nothing.
        source_column.resize(size_t(w));
        for (int x = 0; x < w; x++) source_column[x] = nearest(x, w, source_w);
    }
    row.resize(size_t(source_w));
    int converted = -1;
    for (int y = 0; y < h; y++) {
        auto* out = reinterpret_cast<uint32_t*>(into.scanLine(target.y() + y)) + target.x();
        const int source_y = nearest(y, h, source_h);
        if (source_y == converted) {
            // Rows shown again are copies of the one above.
            std::memcpy(out, into.constScanLine(target.y() + y - 1) + size_t(target.x()) * 4,
                        size_t(w) * 4);
            continue;
        }
        auto* in = reinterpret_cast<const uint16_t*>(picture->constScanLine(source_y));
        if (w == source_w) {
            convert_565_row(in, out, w);
        } else {
            convert_565_row(in, row.data(), source_w);
            for (int x = 0; x < w; x++) out[x] = row[source_column[x]];
        }
        converted = source_y;
    }
}

void game_view_qt::paintEvent(QPaintEvent* event) {
    // The GL surface covers the whole view.
    if (gl_picture()) return;
    QPainter p(this);
    // Work in device pixels so that the picture's edges fall on whole pixels
    // whatever the screen's scale.
    qreal ratio = devicePixelRatioF();
    QSize device_area(qRound(width() * ratio), qRound(height() * ratio));
    QRect target;
    if (picture && !picture->isNull()) target = picture_rect(device_area, picture->size());
    // Where the widget's corner lies in the device painted on, when the
    // painter only moves and scales.
    std::optional<QPoint> origin_in_device;
    const QTransform to_device = p.deviceTransform();
    if (to_device.type() <= QTransform::TxScale)
        origin_in_device = to_device.map(QPointF(0, 0)).toPoint();
    p.scale(1 / ratio, 1 / ratio);
    QRegion black = QRegion(QRect(QPoint(0, 0), device_area)).subtracted(target);
    for (const QRect& r : black) p.fillRect(r, Qt::black);
    if (target.isEmpty()) return;
    if (picture->format() != QImage::Format_RGB16) {
        p.drawImage(target, *picture);
        return;
    }
    // Painting into the window's own image (the raster backing store), the
    // picture is converted straight into it; anywhere else (a grab) through
    // an image of its own. Qt's scaled drawing of a 5-6-5 image costs
    // several times either (about 1 ms a frame at 602 x 480).
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (device && device->devType() == QInternal::Image && origin_in_device.has_value()) {
        QImage& window_image = *static_cast<QImage*>(device);
        const QRect placed = target.translated(*origin_in_device);
        if ((window_image.format() == QImage::Format_RGB32 ||
             window_image.format() == QImage::Format_ARGB32_Premultiplied) &&
            window_image.rect().contains(placed)) {
            scale_picture(window_image, placed);
            return;
        }
    }
    if (scaled.size() != target.size()) scaled = QImage(target.size(), QImage::Format_RGB32);
    scale_picture(scaled, QRect(QPoint(0, 0), target.size()));
    p.drawImage(target.topLeft(), scaled);
}
