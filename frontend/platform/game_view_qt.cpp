#include "frontend/platform/game_view_qt.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <QPainter>
#include <QPaintEvent>
#include <QRegion>

#include "frontend/window_size.h"

namespace {

// The picture as it is meant to be seen: rows twice as tall.
QSize shown_proportions(QSize picture) {
    return {picture.width(), picture.height() * 2};
}

QSize size_for_scale(int scale) {
    return {view_width * scale, view_height * scale};
}

// 5-6-5 to 8-8-8, each field's top bits repeated below it (as QImage
// converts, so white stays white). A table: a look-up is several times faster
// than the shifts.
const uint32_t* rgb_from_565() {
    static const auto table = [] {
        auto t = std::make_unique<uint32_t[]>(0x10000);
        for (uint32_t c = 0; c < 0x10000; c++) {
            uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
            uint32_t r8 = (r << 3) | (r >> 2), g8 = (g << 2) | (g >> 4), b8 = (b << 3) | (b >> 2);
            t[c] = 0xFF000000 | (r8 << 16) | (g8 << 8) | b8;
        }
        return t;
    }();
    return table.get();
}

// The source pixel under the centre of target pixel i of n.
inline int nearest(int i, int n, int source_n) {
    return int((2 * qint64(i) + 1) * source_n / (2 * n));
}

} // namespace

game_view_qt::game_view_qt(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted, so Qt need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    set_scale(1);
}

void game_view_qt::set_picture(const QImage* p) {
    picture = p;
    update();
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

void game_view_qt::scale_picture(QSize target) {
    int w = target.width(), h = target.height();
    int source_w = picture->width(), source_h = picture->height();
    if (scaled.size() != target || int(source_column.size()) != w) {
        // A resize, not a frame: the per-frame path allocates nothing.
        scaled = QImage(target, QImage::Format_RGB32);
        source_column.resize(size_t(w));
        for (int x = 0; x < w; x++) source_column[x] = nearest(x, w, source_w);
    }
    row.resize(size_t(source_w));
    const uint32_t* rgb = rgb_from_565();
    int converted = -1;
    for (int y = 0; y < h; y++) {
        auto* out = reinterpret_cast<uint32_t*>(scaled.scanLine(y));
        int source_y = nearest(y, h, source_h);
        if (source_y == converted) {
            // Rows shown again are copies of the one above.
            std::memcpy(out, scaled.constScanLine(y - 1), size_t(w) * 4);
            continue;
        }
        auto* in = reinterpret_cast<const uint16_t*>(picture->constScanLine(source_y));
        if (w == source_w) {
            for (int x = 0; x < w; x++) out[x] = rgb[in[x]];
        } else {
            for (int x = 0; x < source_w; x++) row[x] = rgb[in[x]];
            for (int x = 0; x < w; x++) out[x] = row[source_column[x]];
        }
        converted = source_y;
    }
}

void game_view_qt::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Work in device pixels so that the picture's edges fall on whole pixels
    // whatever the screen's scale.
    qreal ratio = devicePixelRatioF();
    QSize device_area(qRound(width() * ratio), qRound(height() * ratio));
    QRect target;
    if (picture && !picture->isNull()) target = picture_rect(device_area, picture->size());
    p.scale(1 / ratio, 1 / ratio);
    QRegion black = QRegion(QRect(QPoint(0, 0), device_area)).subtracted(target);
    for (const QRect& r : black) p.fillRect(r, Qt::black);
    if (!target.isEmpty()) {
        // Qt's own scaled drawing of a 5-6-5 image costs several times this
        // (about 1 ms a frame at 602 x 480).
        if (picture->format() == QImage::Format_RGB16) {
            scale_picture(target.size());
            p.drawImage(target.topLeft(), scaled);
        } else {
            p.drawImage(target, *picture);
        }
    }
}
