#include "frontend/platform/timeline_qt.h"

#include <algorithm>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include "core/nes_types.h"
#include "frontend/desktop.h"
#include "frontend/texts.h"
#include "io/snapshot.h"

namespace {

// Thumbnails decoded between two draws: each is a keyframe load and a frame.
constexpr int decodes_per_pass = 2;
// While only the position moves, drawn at most this often.
constexpr int follow_ms = 100;

const QColor background(0x20, 0x22, 0x26);
const QColor ruler_text(0xB0, 0xB4, 0xBA);
const QColor current_lane(0x2E, 0x5C, 0x8A);
const QColor kept_lane(0x50, 0x54, 0x5A);
const QColor position_line(0xFF, 0x50, 0x40);
const QColor fork_line(0xE0, 0xC0, 0x40);

// Ruler steps, frames: 1, 5, 10, 30 seconds; 1, 5, 10, 30 minutes; 1 hour...
constexpr int32_t ruler_steps[] = {60, 300, 600, 1800, 3600, 18000, 36000, 108000, 216000, 432000};

} // namespace

timeline_qt::timeline_qt(Desktop& d, QWidget* parent)
    : QWidget(parent), desktop(d),
      wanted_height(grip + Timeline::ruler_height + 2 * Timeline::lane_height) {
    setMouseTracking(true);
    setMinimumHeight(min_height);
    setFixedHeight(wanted_height);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    since_drawn.start();
}

QSize timeline_qt::sizeHint() const {
    return QSize(width(), wanted_height);
}

void timeline_qt::change_height(int height) {
    if (resize_around)
        resize_around([&]() { setFixedHeight(height); });
    else
        setFixedHeight(height);
}

void timeline_qt::follow() {
    if (!isVisible()) return;
    const Game_History& h = desktop.session().history();
    pictures_.follow(h);
    model_.update(h);
    // Until the player sets a height, the panel grows with the lanes up to
    // a few of them.
    if (!height_chosen) {
        const int lanes = std::clamp<int>(int(model_.lanes().size()), 2, auto_lanes);
        const int want = grip + Timeline::ruler_height + lanes * Timeline::lane_height;
        if (want != wanted_height) {
            wanted_height = want;
            change_height(want);
        }
    }
    // A new lane at once; the position and a growing end at most every
    // follow_ms (a pixel or so of the last minute), while dragging at once.
    const bool moved = model_.position() != drawn_position || model_.session_end() != drawn_end;
    if (marks_moved() || model_.lanes().size() != drawn_lanes ||
        (moved && (dragging || since_drawn.elapsed() >= follow_ms)))
        update();
}

bool timeline_qt::marks_moved() {
    return desktop.search_marks().changes() != marks_taken ||
           desktop.session().history().edits() != marks_edits;
}

void timeline_qt::take_marks() {
    const Search_Marks& marks = desktop.search_marks();
    const Game_History& h = desktop.session().history();
    if (!marks_moved()) return;
    marks_taken = marks.changes();
    marks_edits = h.edits();
    marks.timeline_marks(h, &model_.marks_to_fill());
}

void timeline_qt::resizeEvent(QResizeEvent*) {
    model_.set_width(width());
}

// Rows of lanes: the branch played always in the first, then the kept ones
// from first_kept on, as many as the panel's height holds.
int timeline_qt::rows_shown() const {
    return std::max((height() - lanes_top() - Timeline::ruler_height) / Timeline::lane_height, 1);
}

int timeline_qt::row_of(int lane) const {
    if (lane == 0) return 0;
    const int row = 1 + lane - first_kept;
    return row >= 1 && row < rows_shown() ? row : -1;
}

int timeline_qt::lane_of_row(int row) const {
    const int lane = row == 0 ? 0 : first_kept + row - 1;
    return row >= 0 && row < rows_shown() && lane < int(model_.lanes().size()) ? lane : -1;
}

void timeline_qt::scroll_lanes(int rows) {
    const int last = std::max(1, int(model_.lanes().size()) - (rows_shown() - 1));
    first_kept = std::clamp(first_kept + rows, 1, last);
}

void timeline_qt::point(QPoint at, int* lane, int32_t* frame) const {
    const int y = at.y() - lanes_top() - Timeline::ruler_height;
    // The ruler is the branch played's too.
    *lane = y < 0 ? (at.y() >= lanes_top() && !model_.lanes().empty() ? 0 : -1)
                  : lane_of_row(y / Timeline::lane_height);
    *frame = model_.frame_at(at.x());
}

QPoint timeline_qt::place_of(int lane, int32_t frame) const {
    return QPoint(model_.x_of(frame), lanes_top() + Timeline::ruler_height +
                                          row_of(lane) * Timeline::lane_height +
                                          Timeline::lane_height / 2);
}

// Painting

void timeline_qt::paintEvent(QPaintEvent*) {
    QElapsedTimer took;
    took.start();
    const Game_History& h = desktop.session().history();
    model_.set_width(width());
    model_.update(h);
    drawn_position = model_.position();
    drawn_end = model_.session_end();
    drawn_lanes = model_.lanes().size();
    since_drawn.restart();

    QPainter p(this);
    p.fillRect(rect(), background);
    p.fillRect(0, 0, width(), grip, kept_lane.darker(150));

    // The ruler: the coarsest step that keeps labels 80 pixels apart.
    const int top = lanes_top();
    int32_t step = ruler_steps[0];
    for (int32_t s : ruler_steps) {
        step = s;
        if (int64_t(s) * model_.width() / std::max(model_.span(), 1) >= 80) break;
    }
    p.setPen(ruler_text);
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    for (int32_t f = model_.view_first() - floor_mod(model_.view_first(), step);
         f <= model_.view_end(); f += step) {
        if (f < 0) continue; // a view longer than the session starts before it
        const int x = model_.x_of(f);
        p.drawLine(x, top, x, top + 3);
        p.drawText(x + 2, top + Timeline::ruler_height - 3,
                   QString::fromStdString(position_text(f)));
    }

    const std::vector<Timeline::lane_t>& lanes = model_.lanes();
    scroll_lanes(0); // fewer lanes than before: the last ones come into view
    const int y0 = top + Timeline::ruler_height;
    for (size_t i = 0; i < lanes.size(); i++) {
        const Timeline::lane_t& lane = lanes[i];
        const int row = row_of(int(i));
        if (row < 0) continue;
        const int y = y0 + row * Timeline::lane_height;
        const int from = std::max(model_.x_of(lane.first), 0);
        const int to = std::min(model_.x_of(lane.end), width());
        if (to < 0 || from > width()) continue;
        p.fillRect(from, y + 1, std::max(to - from, 1), Timeline::lane_height - 2,
                   lane.current ? current_lane : kept_lane);
        // Thumbnails, where decoded; the lane's colour holds their place.
        const std::vector<int32_t> frames = model_.thumbnail_frames(lane);
        for (size_t t = 0; t < frames.size(); t++) {
            const int32_t k = Timeline_Pictures::keyframe_for(h, lane.line, frames[t]);
            if (k == Nes_Snapshot::empty_frame) continue;
            if (const Timeline_Pictures::picture_t* pic = pictures_.find(lane.line, k)) {
                const QImage image(reinterpret_cast<const uchar*>(pic->pixels.data()),
                                   Timeline_Pictures::width, Timeline_Pictures::height,
                                   QImage::Format_RGB16);
                p.drawImage(from + int(t) * Timeline::thumb_width, y + 2, image);
            }
        }
        // Where a kept branch leaves the one played, and its length.
        if (!lane.current) {
            const int x = model_.x_of(lane.first);
            p.setPen(fork_line);
            p.drawLine(x, y0 + Timeline::lane_height / 2, x, y + Timeline::lane_height / 2);
            p.drawRect(x - 2, y + Timeline::lane_height / 2 - 2, 4, 4);
        }
        p.setPen(Qt::white);
        p.drawText(from + 3, y + Timeline::lane_height - 3,
                   QString::fromStdString(lane.length_text));
    }

    // Marks: a tick of their colour over the top of their lane, a run of
    // them a bar; an emphasised one the lane's whole height, outlined.
    take_marks();
    for (const Timeline::mark_run_t& r : model_.mark_runs()) {
        const int row = row_of(r.lane);
        if (row < 0) continue;
        const int y = y0 + row * Timeline::lane_height;
        const QColor color = QColor::fromRgb(r.color);
        const int w = r.x_last - r.x_first;
        if (r.emphasised) {
            // Wide enough to show on both sides of the position line.
            p.fillRect(r.x_first - 3, y, w + 7, Timeline::lane_height, color);
            p.setPen(Qt::black);
            p.drawRect(r.x_first - 4, y, w + 8, Timeline::lane_height - 1);
        } else {
            p.fillRect(r.x_first - 1, y, w + 3, Timeline::lane_height / 3, color);
        }
    }

    if (!lanes.empty()) {
        const int x = model_.x_of(model_.position());
        p.setPen(QPen(position_line, 2));
        p.drawLine(x, y0, x, y0 + Timeline::lane_height);
    }
    if (keeping_paint_times) paint_us.push_back(double(took.nsecsElapsed()) / 1e3);
    if (pictures_.has_wanted() && !decode_queued) {
        decode_queued = true;
        QTimer::singleShot(0, this, &timeline_qt::decode_some);
    }
}

void timeline_qt::decode_some() {
    decode_queued = false;
    Session& s = desktop.session();
    if (pictures_.decode_wanted(s.history(), s.picture().video_filter(), decodes_per_pass) > 0)
        update();
}

// The pointer

void timeline_qt::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (e->position().y() < grip) {
        resizing = true;
        resize_from_y = int(e->globalPosition().y());
        resize_from_height = height();
        return;
    }
    int lane = -1;
    int32_t frame = 0;
    point(e->position().toPoint(), &lane, &frame);
    if (lane < 0 || size_t(lane) >= model_.lanes().size()) return;
    Session& s = desktop.session();
    const Timeline::lane_t chosen = model_.lanes()[size_t(lane)];
    // A mark is hit within a few pixels; the click goes to its frame.
    pressed_mark = model_.mark_near(lane, int(e->position().x()));
    if (pressed_mark >= 0) frame = pressed_mark;
    // Another branch's lane: that branch is played from here on.
    if (!chosen.current) s.switch_branch(chosen.line);
    dragging = true;
    s.scrub(std::clamp(frame, chosen.first, chosen.end));
    follow();
    if (steered) steered();
}

void timeline_qt::mouseDoubleClickEvent(QMouseEvent* e) {
    // On the ruler: the whole session.
    if (e->position().y() < lanes_top() + Timeline::ruler_height) {
        model_.show_all();
        update();
        return;
    }
    mousePressEvent(e);
}

void timeline_qt::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton))
        setCursor(e->position().y() < grip ? Qt::SizeVerCursor : Qt::ArrowCursor);
    if (resizing) {
        const int dy = resize_from_y - int(e->globalPosition().y());
        wanted_height = std::max<int>(min_height, resize_from_height + dy);
        height_chosen = true;
        change_height(wanted_height);
        return;
    }
    int lane = -1;
    int32_t frame = 0;
    point(e->position().toPoint(), &lane, &frame);
    if (dragging) {
        pressed_mark = -1;
        desktop.session().scrub(frame);
        follow();
        if (steered) steered();
    }
    if (lane >= 0)
        QToolTip::showText(e->globalPosition().toPoint(),
                           QString::fromStdString(position_text(std::max(frame, 0))), this);
}

void timeline_qt::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (resizing) {
        resizing = false;
        return;
    }
    if (!dragging) return;
    dragging = false;
    int lane = -1;
    int32_t frame = 0;
    point(e->position().toPoint(), &lane, &frame);
    if (pressed_mark >= 0) frame = pressed_mark;
    desktop.session().scrub_released(frame);
    if (pressed_mark >= 0) desktop.search_marks().set_current(pressed_mark);
    pressed_mark = -1;
    follow();
    if (steered) steered();
}

void timeline_qt::wheelEvent(QWheelEvent* e) {
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0) return;
    if (e->modifiers() & Qt::ControlModifier)
        scroll_lanes(-steps);
    else if (e->modifiers() & Qt::ShiftModifier)
        model_.scroll(-steps * width() / 4);
    else
        model_.zoom(steps, int(e->position().x()));
    update();
}
