// The real main window on Qt's offscreen platform with SDL's dummy audio
// driver: menus, shortcuts, the slider, the file dialogs and the status bar
// driving our spine cartridge.
#include <gtest/gtest.h>

#include <string>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QTest>

#include "frontend/platform/game_view_qt.h"
#include "frontend/platform/main_window_qt.h"
#include "tests/gui/main_window_rig.h"
#include "tests/support/file_bytes.h"

namespace {

class Main_Window : public Main_Window_Rig {
protected:
    // Path of a file below the folder that the window was started on, for checking what it wrote
    // there.
    std::string config_file(const std::string& name) {
        return config.path().toStdString() + "/Vantarex/" + name;
    }
};

TEST_F(Main_Window, StartsWithNoGameAndItsMenus) {
    EXPECT_EQ(window->windowTitle(), "Vantarex");
    EXPECT_EQ(window->status_text(), "Ready");
    EXPECT_FALSE(window->slider()->isEnabled());
    EXPECT_FALSE(window->action(cmd_reset)->isEnabled());
    EXPECT_TRUE(window->action(cmd_open)->isEnabled());
    EXPECT_EQ(window->action(cmd_open)->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(window->action(cmd_save_movie)->shortcut(), QKeySequence("Ctrl+Shift+M"));
    EXPECT_EQ(window->action(cmd_exit)->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Q")})
        << "Esc does not quit";
    QStringList titles;
    for (QAction* m : window->menuBar()->actions()) titles << m->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Core", "&View", "&Help"}));
    EXPECT_EQ(window->centralWidget()->size(), QSize(602, 480));
}

TEST_F(Main_Window, OpensThroughItsDialogAndRuns) {
    answer_file_dialog(QString::fromStdString(spine_cartridge()));
    trigger(cmd_open);
    ASSERT_TRUE(desktop().game_loaded()) << window->status_text().toStdString();
    run_until(30);
    EXPECT_EQ(window->status_text(), "Recording");
    EXPECT_TRUE(window->slider()->isEnabled());
    EXPECT_TRUE(window->action(cmd_reset)->isEnabled());
    EXPECT_GE(window->slider()->maximum(), 30);
    EXPECT_EQ(window->slider()->minimum(), 0);
}

TEST_F(Main_Window, RewindAndPlayBack) {
    window->open_file(QString::fromStdString(spine_cartridge()));
    run_until(120);
    trigger(cmd_rewind);
    EXPECT_TRUE(window->action(cmd_rewind)->isChecked());
    // Taken once rewinding is on, so the wait below needs a real move back of more than 20 frames.
    const int32_t from = position();
    QTRY_VERIFY_WITH_TIMEOUT(position() < from - 20, 10000);
    EXPECT_EQ(window->status_text(), "Rewinding");
    // The second trigger switches rewind off in the middle of the history, and from there the
    // recorded frames play on instead of being recorded anew.
    trigger(cmd_rewind);
    QTRY_COMPARE_WITH_TIMEOUT(window->status_text(), QString("Playing"), 5000);
}

// Counts the paints a widget gets.
class Paint_Counter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) paints++;
        return false;
    }
};

TEST_F(Main_Window, SliderIsPaintedOnlyWhenItsThumbMoves) {
    window->open_file(QString::fromStdString(spine_cartridge()));
    run_until(60);
    Paint_Counter counter;
    window->slider()->installEventFilter(&counter);
    // Recording keeps the thumb at the end while the range grows.
    const int32_t end = session().film().end();
    run_until(end + 60);
    EXPECT_LE(counter.paints, 1);
    EXPECT_EQ(window->slider()->maximum(), session().film().end());
    trigger(cmd_rewind);
    QTRY_VERIFY_WITH_TIMEOUT(position() < end - 20, 10000);
    EXPECT_GT(counter.paints, 1) << "rewinding moves the thumb";
    EXPECT_EQ(window->slider()->value(), position());
    window->slider()->removeEventFilter(&counter);
}

TEST_F(Main_Window, PauseStopsTheTicks) {
    window->open_file(QString::fromStdString(spine_cartridge()));
    run_until(10);
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(session().run_state(), Session::paused);
    EXPECT_TRUE(window->action(cmd_pause)->isChecked());
    EXPECT_EQ(window->status_text(), "Paused");
    const int32_t end = session().film().end();
    QTest::qWait(200);
    EXPECT_EQ(session().film().end(), end);
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier); // one frame
    QTRY_COMPARE(session().film().end(), end + 1);
    QTest::qWait(100);
    EXPECT_EQ(session().film().end(), end + 1);
    EXPECT_EQ(session().run_state(), Session::paused);
}

TEST_F(Main_Window, SliderDragSeeksToAKeyframe) {
    window->open_file(QString::fromStdString(spine_cartridge()));
    trigger(cmd_fast_forward); // ten frames a tick
    run_until(600);
    trigger(cmd_fast_forward);
    QTRY_COMPARE(session().speed(), 1);
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    QSlider* s = window->slider();
    EXPECT_EQ(s->maximum(), session().film().end());
    const int32_t target = session().recorder().nearest_keyframe(310);
    ASSERT_NE(target, 310);
    s->setSliderDown(true);
    s->setSliderPosition(310); // emits sliderMoved, as a drag does
    QTRY_COMPARE(session().run_state(), Session::paused);
    EXPECT_EQ(session().shown_frame(), target);
    s->setSliderDown(false);
    EXPECT_EQ(session().run_state(), Session::paused);
    EXPECT_EQ(position(), target);
}

TEST_F(Main_Window, QuickSlotsOnTheFunctionKeys) {
    window->open_file(QString::fromStdString(spine_cartridge()));
    run_until(60);
    QTest::keyClick(window.get(), Qt::Key_F1, Qt::ShiftModifier);
    const int32_t saved = desktop().quick_slot_position(0);
    EXPECT_GE(saved, 60);
    EXPECT_TRUE(file_exists(config_file("snap/spine.0.sav")));
    run_until(saved + 60);
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_LE(position(), saved + 2);

    // F10 loads slot 9; it does not open the menu bar.
    QTest::keyClick(window.get(), Qt::Key_F10);
    EXPECT_EQ(window->menuBar()->activeAction(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(Main_Window, FilmAndSnapshotThroughTheDialogs) {
    window->open_file(QString::fromStdString(spine_cartridge()));
    run_until(200);
    const QString film = files.filePath("play.film");
    answer_file_dialog(film);
    trigger(cmd_save_movie);
    ASSERT_TRUE(file_exists(film.toStdString()));
    const QString snap = files.filePath("moment");
    answer_file_dialog(snap);
    trigger(cmd_save_snapshot);
    ASSERT_TRUE(file_exists((snap + ".sav").toStdString())) << "the default extension is added";

    answer_file_dialog(film);
    trigger(cmd_play_movie);
    ASSERT_TRUE(desktop().game_loaded());
    EXPECT_LT(position(), 50);
    QTRY_COMPARE_WITH_TIMEOUT(window->status_text(), QString("Playing"), 5000);

    answer_file_dialog(snap + ".sav");
    trigger(cmd_load_snapshot);
    ASSERT_TRUE(desktop().game_loaded());
    QTRY_COMPARE_WITH_TIMEOUT(window->status_text(), QString("Recording"), 5000);
}

// A film through its dialog, or a cartridge named on the command line, that
// fails to load leaves the game running with its history; the status bar
// names the file.
TEST_F(Main_Window, FailedLoadsShowTheFileAndTheGamePlaysOn) {
    window->open_file(QString::fromStdString(spine_cartridge()));
    run_until(10);
    const QString bad = files.filePath("bad.film");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a film");
    f.close();
    QFile spine(QString::fromStdString(spine_cartridge()));
    ASSERT_TRUE(spine.open(QIODevice::ReadOnly));
    QFile cut(files.filePath("truncated.nes"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(spine.read(spine.size() / 2));
    cut.close();

    answer_file_dialog(bad);
    trigger(cmd_play_movie);
    EXPECT_TRUE(window->statusBar()->currentMessage().endsWith(": bad.film"))
        << window->statusBar()->currentMessage().toStdString();
    window->open_file(files.filePath("truncated.nes"));
    EXPECT_EQ(window->statusBar()->currentMessage(), "Unexpected end-of-file: truncated.nes");
    EXPECT_EQ(session().run_state(), Session::running);
    EXPECT_EQ(session().film().begin(), 0);
    EXPECT_TRUE(window->action(cmd_reset)->isEnabled());
    EXPECT_TRUE(window->tick_timer()->isActive());
    const int32_t end = session().film().end();
    run_until(end + 5);
    EXPECT_EQ(window->status_text(), "Recording");
}

TEST_F(Main_Window, RunAheadIsOneChoiceAndKept) {
    EXPECT_TRUE(window->action(cmd_run_ahead_0)->isChecked());
    window->open_file(QString::fromStdString(spine_cartridge()));
    trigger(cmd_run_ahead_0 + 3);
    EXPECT_EQ(session().run_ahead(), 3);
    for (int i = 0; i <= 3; i++)
        EXPECT_EQ(window->action(cmd_run_ahead_0 + i)->isChecked(), i == 3) << i;
    run_until(20);
    EXPECT_EQ(window->status_text(), "Recording");
    restart();
    EXPECT_EQ(session().run_ahead(), 3);
    EXPECT_TRUE(window->action(cmd_run_ahead_0 + 3)->isChecked());
    EXPECT_FALSE(window->action(cmd_run_ahead_0)->isChecked());
}

TEST_F(Main_Window, StatusBarToggleIsKept) {
    trigger(cmd_status_bar);
    EXPECT_FALSE(window->statusBar()->isVisible());
    EXPECT_FALSE(window->action(cmd_status_bar)->isChecked());
    // The choice is written when the window closes and read by the next one, which must start with
    // the bar hidden.
    restart();
    EXPECT_FALSE(window->statusBar()->isVisible());
}

} // namespace
