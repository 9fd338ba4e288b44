// View > Timeline in the real window: the panel under the picture, a lane
// per kept branch, clicking a lane to go there, Undo take-over and Redo from
// the menu, the sound a drag along the position plays, and the history
// search's matches as marks.
#include <algorithm>
#include <vector>

#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <QTest>

#include "frontend/platform/history_search_dialog_qt.h"
#include "frontend/platform/timeline_qt.h"
#include "frontend/search_marks.h"
#include "frontend/sound_out_i_null.h"
#include "tests/gui/main_window_rig.h"

namespace {

class Timeline_Window : public Main_Window_Rig {
protected:
    // The window on the silent output, whose samples the test can see.
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        main_window_qt::devices_t devices;
        devices.real_sound = false;
        window = std::make_unique<main_window_qt>(devices);
        ASSERT_EQ(window->start(config.path().toStdString()), nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    timeline_qt* panel() { return window->timeline(); }

    // Records live frames up to `end` at once, past the window's pace.
    void record_to(int32_t end) {
        Nes_Recorder& r = session().recorder();
        while (session().film().end() < end) ASSERT_EQ(r.advance_frame(joypads_t()), nullptr);
        panel()->follow();
    }

    // Takes over at `at` as a pressed button would, and records `more`
    // frames of the new branch.
    void branch_at(int32_t at, int32_t more) {
        session().seek(at);
        session().history().take_over();
        Nes_Recorder& r = session().recorder();
        for (int32_t i = 0; i < more; i++) ASSERT_EQ(r.advance_frame(joypads_t(0x01)), nullptr);
        panel()->follow();
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), panel()->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(panel(), &e);
    }
};

TEST_F(Timeline_Window, ShowsBranchLanesAndGoesWhereClicked) {
    const int height_before = window->height();
    trigger(cmd_timeline);
    EXPECT_TRUE(window->action(cmd_timeline)->isChecked());
    ASSERT_TRUE(panel()->isVisible());
    // Docked under the picture, and the window grew to hold it.
    EXPECT_GE(panel()->mapTo(window.get(), QPoint(0, 0)).y(),
              window->view()->mapTo(window.get(), QPoint(0, window->view()->height())).y());
    EXPECT_GT(window->height(), height_before);

    window->open_file(QString::fromStdString(spine_cartridge()));
    trigger(cmd_pause);
    record_to(900);
    branch_at(500, 100);
    QTRY_COMPARE_WITH_TIMEOUT(panel()->model().lanes().size(), size_t(2), 5000);
    const Timeline::lane_t kept = panel()->model().lanes()[1];
    EXPECT_EQ(kept.first, 500);
    EXPECT_FALSE(kept.current);
    QVERIFY(panel()->grab().width() > 0); // paints with both lanes

    // A click on the kept branch's lane plays that branch from there.
    const int32_t line_before = session().history().branches().current();
    const QPoint at = panel()->place_of(1, 700);
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(session().history().branches().current(), kept.line);
    EXPECT_NEAR(position(), 700, 12);
    // Paused before the click, paused after it, on the frame clicked.
    QTRY_COMPARE_WITH_TIMEOUT(session().run_state(), Session::paused, 5000);
    EXPECT_NEAR(position(), 700, 12);
    QTRY_VERIFY_WITH_TIMEOUT(panel()->model().lanes()[0].line == kept.line, 5000);

    // Undo returns to the branch left, Redo comes back.
    trigger(cmd_undo_take_over);
    EXPECT_EQ(session().history().branches().current(), line_before);
    trigger(cmd_redo_take_over);
    EXPECT_EQ(session().history().branches().current(), kept.line);

    trigger(cmd_timeline);
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(window->height(), height_before);
}

TEST_F(Timeline_Window, MoreBranchesThanRowsScrollIntoView) {
    trigger(cmd_timeline);
    window->open_file(QString::fromStdString(spine_cartridge()));
    trigger(cmd_pause);
    record_to(2000);
    for (int32_t at : {300, 500, 700, 900, 1100, 1300}) {
        session().history().switch_branch(session().history().branches().lines().front().id);
        branch_at(at, 60);
    }
    panel()->follow();
    ASSERT_EQ(panel()->model().lanes().size(), 7u);
    // Grown by itself to four rows: the branch played and three kept ones.
    const int rows = (panel()->height() - 5 - Timeline::ruler_height) / Timeline::lane_height;
    EXPECT_EQ(rows, 4);
    const QPoint second_row = panel()->place_of(1, 0);
    int lane = -1;
    int32_t frame = 0;
    panel()->point(second_row, &lane, &frame);
    EXPECT_EQ(lane, 1);
    QWheelEvent down(QPointF(second_row), panel()->mapToGlobal(QPointF(second_row)), QPoint(),
                     QPoint(0, -240), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel(), &down);
    panel()->point(second_row, &lane, &frame);
    EXPECT_EQ(lane, 3);
    // The ruler belongs to the branch played.
    panel()->point(QPoint(10, 8), &lane, &frame);
    EXPECT_EQ(lane, 0);
}

TEST_F(Timeline_Window, DraggingPlaysThePassedFramesSoundBothWays) {
    trigger(cmd_timeline);
    window->open_file(QString::fromStdString(spine_cartridge()));
    run_until(10); // the sound output is open
    trigger(cmd_pause);
    record_to(3700);
    auto* out = dynamic_cast<sound_out_i_null*>(session().sound());
    ASSERT_NE(out, nullptr);
    std::vector<std::vector<int16_t>> writes;
    out->set_sink([&](const int16_t* in, long n) { writes.emplace_back(in, in + n); });
    panel()->follow();

    // Pressed near the end, then dragged left a pixel at a time.
    const QPoint start = panel()->place_of(0, session().film().end() - 200);
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    QTest::qWait(100);
    writes.clear();
    for (int i = 1; i <= 8; i++) {
        mouse(QEvent::MouseMove, start - QPoint(i, 0), Qt::LeftButton);
        QTest::qWait(20);
    }
    QTRY_VERIFY_WITH_TIMEOUT(session().recorder().reversing(), 5000);
    ASSERT_FALSE(writes.empty());
    const size_t frame = 44100 / 60;
    auto sounding = [](const std::vector<int16_t>& w) {
        return std::any_of(w.begin(), w.end(), [](int16_t v) { return v != 0; });
    };
    EXPECT_TRUE(std::any_of(writes.begin(), writes.end(), sounding));
    for (const std::vector<int16_t>& w : writes) EXPECT_LE(w.size(), frame + 1);

    // And forward again: the frames play forward.
    writes.clear();
    for (int i = 7; i >= -8; i--) {
        mouse(QEvent::MouseMove, start - QPoint(i, 0), Qt::LeftButton);
        QTest::qWait(20);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!session().recorder().reversing(), 5000);
    EXPECT_TRUE(std::any_of(writes.begin(), writes.end(), sounding));

    // Let go: paused again, at the frame let go on.
    const QPoint end = start + QPoint(8, 0);
    mouse(QEvent::MouseButtonRelease, end, Qt::NoButton);
    QTRY_COMPARE_WITH_TIMEOUT(session().run_state(), Session::paused, 5000);
    EXPECT_NEAR(position(), panel()->model().frame_at(end.x()), 2);
}

// Whether the panel as drawn now shows `rgb` within two pixels of `at`.
bool drawn_near(QWidget* panel, QPoint at, uint32_t rgb) {
    const QImage image = panel->grab().toImage();
    for (int dx = -2; dx <= 2; dx++) {
        const QPoint p = at + QPoint(dx, 0);
        if (image.valid(p) && (image.pixel(p) & 0xFFFFFF) == rgb) return true;
    }
    return false;
}

// The probe cartridge's lives at $40 come round to 50 every 256 frames.
TEST_F(Timeline_Window, SearchMatchesAreMarksThatFollowNextAndTakeClicks) {
    trigger(cmd_timeline);
    window->open_file(QString::fromStdString(std::string(VANTAREX_CARTS_DIR) + "/cheat_probe.nes"));
    ASSERT_TRUE(desktop().game_loaded());
    trigger(cmd_pause);
    record_to(1500);
    history_query_t q;
    q.condition = Memory_Condition({{0x0040, false, memory_term_t::equal, 50, false}});
    ASSERT_EQ(desktop().search_history(q), nullptr);
    // (A wait that fails must fail the test: the QTRY macros only return.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop().poll_history_search(); }, 20000));
    const std::vector<int32_t> found = desktop().history_search().matches();
    ASSERT_GE(found.size(), 5u);
    ASSERT_EQ(session().shown_frame(), found[0]);

    // Each match a tick over the top of the lane at its frame, the first
    // (shown now) the lane's whole height in the current match's colour.
    const int down = Timeline::lane_height / 2 - 4; // from the lane's middle to its top rows
    auto top = [&](int32_t f) { return panel()->place_of(0, f) - QPoint(0, down); };
    auto low = [&](int32_t f) { return panel()->place_of(0, f) + QPoint(0, down); };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return drawn_near(panel(), low(found[0]), Search_Marks::current_color); }, 5000));
    for (size_t i = 1; i < found.size(); i++) {
        SCOPED_TRACE(found[i]);
        EXPECT_TRUE(drawn_near(panel(), top(found[i]), Search_Marks::match_color));
        EXPECT_FALSE(drawn_near(panel(), low(found[i]), Search_Marks::current_color));
    }

    // Next match: the current mark moves on with the frame shown.
    trigger(cmd_next_match);
    EXPECT_EQ(session().shown_frame(), found[1]);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return drawn_near(panel(), low(found[1]), Search_Marks::current_color); }, 5000));
    EXPECT_FALSE(drawn_near(panel(), low(found[0]), Search_Marks::current_color));
    EXPECT_TRUE(drawn_near(panel(), top(found[0]), Search_Marks::match_color));

    // A click a couple of pixels off a mark goes to its very frame.
    const QPoint at = panel()->place_of(0, found[3]) + QPoint(2, 0);
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session().run_state() == Session::paused; }, 5000));
    EXPECT_EQ(session().shown_frame(), found[3]);
    EXPECT_EQ(desktop().search_marks().current(), found[3]);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return drawn_near(panel(), low(found[3]), Search_Marks::current_color); }, 5000));

    // The search window's Clear takes them away with its list.
    trigger(cmd_search_history);
    history_search_dialog_qt* d = window->history_search_dialog();
    ASSERT_NE(d, nullptr);
    auto* list = d->findChild<QListWidget*>("matches");
    d->fill_matches();
    ASSERT_EQ(list->count(), int(found.size()));
    QTest::mouseClick(d->findChild<QPushButton*>("clear"), Qt::LeftButton);
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(desktop().search_marks().empty());
    EXPECT_FALSE(drawn_near(panel(), top(found[2]), Search_Marks::match_color));

    // Another game: the marks go, and the window's list with them.
    ASSERT_EQ(desktop().search_history(q), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop().poll_history_search(); }, 20000));
    d->fill_matches();
    ASSERT_TRUE(drawn_near(panel(), top(found[2]), Search_Marks::match_color));
    const QPoint old_mark = top(found[2]);
    window->open_file(QString::fromStdString(spine_cartridge()));
    EXPECT_TRUE(desktop().search_marks().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel()->model().marks().empty(); }, 5000));
    EXPECT_FALSE(drawn_near(panel(), old_mark, Search_Marks::match_color));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->count() == 0; }, 5000));
}

} // namespace
