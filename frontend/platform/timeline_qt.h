// View > Timeline: the panel under the picture that draws the Timeline
// model (frontend/timeline.h). A time ruler, a lane for the branch played and
// one for every kept branch with its keyframe thumbnails, length and the
// point where it leaves, the position, and the history search's matches as
// marks (the current one standing out). Clicking or dragging on a lane goes
// there (a click on a mark to its frame) (on another branch's lane, that branch is played from
// then on) with the tape head's sound; the wheel zooms around the pointer,
// Shift+wheel scrolls, Ctrl+wheel scrolls the kept branches' lanes, a double
// click on the ruler shows the whole session; dragging the top edge resizes
// the panel.
//
// It draws only between ticks and only when something it shows moved, and
// decodes at most a couple of thumbnails each time, so that it never holds
// up a tick.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QWidget>

#include "frontend/timeline.h"
#include "frontend/timeline_pictures.h"

class Desktop;

class timeline_qt : public QWidget {
    Q_OBJECT
public:
    timeline_qt(Desktop& desktop, QWidget* parent);

    // After a tick: takes the history's news and draws again when what is
    // shown moved (at most every few frames while only the position moves).
    void follow();

    Timeline& model() { return model_; }
    const Timeline& model() const { return model_; }
    Timeline_Pictures& pictures() { return pictures_; }
    // The lane and frame under a point of the panel, as a click there takes
    // them; lane -1 over the ruler or below the lanes.
    void point(QPoint at, int* lane, int32_t* frame) const;
    // Where frame f of lane `lane` is drawn (its lane's middle; its row is
    // -1 when the lane is scrolled out of view).
    QPoint place_of(int lane, int32_t frame) const;
    // Paint times, for the pacing benchmark: kept (us each) once asked for.
    void keep_paint_times() { keeping_paint_times = true; }
    const std::vector<double>& paint_times() const { return paint_us; }
    // Makes a change of the panel's own height: the window lays itself out
    // around it (the picture keeps its size).
    std::function<void(const std::function<void()>&)> resize_around;
    // Called after the panel steered the session (it may want ticks now).
    std::function<void()> steered;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void change_height(int height);
    void decode_some();
    int rows_shown() const;
    int row_of(int lane) const; // -1 when not in view
    int lane_of_row(int row) const;
    void scroll_lanes(int rows);
    // Whether the search's marks or the history changed since they were
    // taken; taking them anew is left to the drawing, between ticks.
    bool marks_moved();
    void take_marks();
    int lanes_top() const { return grip; }

    static constexpr int grip = 5; // the top edge that resizes the panel
    static constexpr int min_height = grip + Timeline::ruler_height + Timeline::lane_height;
    static constexpr int auto_lanes = 4; // lanes the panel grows to by itself

    Desktop& desktop;
    Timeline model_;
    Timeline_Pictures pictures_;
    int wanted_height;
    bool dragging = false;
    bool resizing = false;
    bool height_chosen = false; // the player dragged the top edge
    int first_kept = 1;         // the first kept branch's lane in view
    int resize_from_y = 0, resize_from_height = 0;
    int32_t drawn_position = -1, drawn_end = -1;
    size_t drawn_lanes = 0;
    uint32_t marks_taken = UINT32_MAX, marks_edits = 0;
    int32_t pressed_mark = -1; // the mark a press landed on, until the pointer moves
    QElapsedTimer since_drawn;
    bool decode_queued = false;
    std::vector<double> paint_us;
    bool keeping_paint_times = false;
};
