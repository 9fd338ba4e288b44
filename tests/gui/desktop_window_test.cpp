// The window as a desktop program: a size too large for the screen, files
// dropped on it, the recent cartridges, and screenshots, on Qt's offscreen
// platform (one 800 x 800 screen).
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QUrl>
#include <gtest/gtest.h>

#include "frontend/platform/display_i_qt.h"
#include "frontend/platform/game_view_qt.h"
#include "frontend/platform/history_preview_qt.h"
#include "frontend/platform/start_screen_qt.h"
#include "frontend/platform/window_size_qt.h"
#include "tests/gui/main_window_rig.h"
#include "tests/support/png_read.h"

namespace {

class Desktop_Window : public Main_Window_Rig {
protected:
    QString copy_of_spine(const QString& name) {
        const QString path = files.filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QString::fromStdString(spine_cartridge()), path));
        return path;
    }
    QStringList recent_menu_texts() {
        QMenu* menu = window->recent_menu();
        EXPECT_NE(menu, nullptr);
        emit menu->aboutToShow();
        QStringList out;
        for (QAction* a : menu->actions()) out << a->text() + (a->isEnabled() ? "" : " (disabled)");
        return out;
    }
};

TEST_F(Desktop_Window, SizeTooLargeForTheScreenFallsBackWithANotice) {
    trigger(cmd_window_scale_1 + 1); // 1204 x 960 does not fit 800 x 800
    EXPECT_EQ(window->centralWidget()->size(), QSize(602, 480));
    EXPECT_EQ(window->window_size()->shown_scale(), 1);
    EXPECT_TRUE(window->action(cmd_window_scale_1)->isChecked()) << "the size shown is checked";
    EXPECT_FALSE(window->action(cmd_window_scale_1 + 1)->isChecked());
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "The chosen window size does not fit the screen");
    // The status bar going away lays the window out again at the same size.
    trigger(cmd_status_bar);
    EXPECT_EQ(window->centralWidget()->size(), QSize(602, 480));
    EXPECT_EQ(window->size(), window->sizeHint());
}

TEST_F(Desktop_Window, DroppedCartridgeAndFilmOpen) {
    const QString notes = files.filePath("notes.txt");
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
    f.close();
    // A refused drop says why, in the status bar and over the picture.
    const struct {
        QString dropped, why;
    } refused[] = {
        {notes, "Not a cartridge, snapshot or film: notes.txt"},
        {files.filePath("games.nes"), "Not a regular file: games.nes"},
        {"https://example.org/Quest.nes", "Only files on this computer can be opened: Quest.nes"},
    };
    QDir(files.path()).mkdir("games.nes");
    for (const auto& r : refused) {
        SCOPED_TRACE(r.dropped.toStdString());
        EXPECT_FALSE(drop({r.dropped}));
        EXPECT_EQ(window->statusBar()->currentMessage(), r.why);
        EXPECT_EQ(window->start_screen()->message(), r.why) << "no game: on the start screen";
        EXPECT_FALSE(desktop().game_loaded());
    }

    const QString cart = copy_of_spine("Quest.nes");
    ASSERT_TRUE(drop({notes, cart}));
    ASSERT_TRUE(desktop().game_loaded()) << window->status_text().toStdString();
    EXPECT_EQ(desktop().game_name(), "Quest");
    run_until(200);
    const QString film = files.filePath("play.film");
    answer_file_dialog(film);
    trigger(cmd_save_movie);
    ASSERT_TRUE(QFile::exists(film));
    run_until(260);

    ASSERT_TRUE(drop({film}));
    EXPECT_LT(position(), 50) << "plays from its start";
    QTRY_COMPARE_WITH_TIMEOUT(window->status_text(), QString("Playing"), 5000);
}

TEST_F(Desktop_Window, RecentCartridgesSurviveARestart) {
    EXPECT_EQ(recent_menu_texts(), QStringList{"(none) (disabled)"});
    const QString first = copy_of_spine("First & Last.nes");
    const QString second = copy_of_spine("Second.nes");
    window->open_file(first);
    window->open_file(second);
    run_until(3);
    restart();
    EXPECT_EQ(recent_menu_texts(), (QStringList{"&1 Second.nes", "&2 First && Last.nes"}));
    EXPECT_EQ(window->recent_menu()->actions()[1]->statusTip(), first);

    QFile::remove(second);
    EXPECT_EQ(recent_menu_texts(),
              (QStringList{"&1 Second.nes (disabled)", "&2 First && Last.nes"}));
    window->recent_menu()->actions()[1]->trigger();
    ASSERT_TRUE(desktop().game_loaded());
    EXPECT_EQ(desktop().game_name(), "First & Last");
    EXPECT_EQ(recent_menu_texts(),
              (QStringList{"&1 First && Last.nes", "&2 Second.nes (disabled)"}));
}

// Screenshots are the picture as the view shows it (rows twice as tall, at
// the view's size), and Ctrl+F12 puts them in $XDG_PICTURES_DIR/Vantarex.
TEST_F(Desktop_Window, ScreenshotsAreThePictureAsShown) {
    window->open_file(QString::fromStdString(spine_cartridge()));
    run_until(30);
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(session().run_state(), Session::paused);
    std::vector<uint16_t> filtered(602 * 240);
    session().picture().video_filter().convert_frame(*session().recorder().frame(), filtered.data(),
                                                     602 * 2);
    const std::vector<uint8_t> rows = widen_rgb565(filtered.data(), 602, 240, 602 * 2);
    std::vector<uint8_t> doubled;
    for (int y = 0; y < 480; y++)
        doubled.insert(doubled.end(), rows.begin() + (y / 2) * 602 * 3,
                       rows.begin() + (y / 2 + 1) * 602 * 3);
    auto check = [&](const QString& path, QSize size) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(read_png(path.toStdString(), &w, &h, &rgb)) << path.toStdString();
        EXPECT_EQ(QSize(w, h), size);
        if (size == QSize(602, 480)) {
            EXPECT_TRUE(rgb == doubled);
        }
    };

    // Through the dialog, which adds .png and asks before replacing a file.
    const QString chosen = files.filePath("moment");
    answer_file_dialog(chosen);
    trigger(cmd_save_screenshot);
    check(chosen + ".png", {602, 480});
    EXPECT_EQ(window->statusBar()->currentMessage(), "Screenshot saved to " + chosen + ".png");
    QFile::resize(chosen + ".png", 10);
    bool asked = false;
    answer_file_dialog(chosen + ".png");
    when_modal<QMessageBox>([&](QMessageBox* box) {
        asked = true;
        box->button(QMessageBox::Yes)->click();
    });
    trigger(cmd_save_screenshot);
    EXPECT_TRUE(asked);
    check(chosen + ".png", {602, 480});

    // A window sized by hand: the picture at the size it has there.
    window->resize(window->size() + QSize(60, -100));
    QTRY_COMPARE(window->centralWidget()->size(), QSize(662, 380));
    const QRect shown = window->view()->picture_rect(window->centralWidget()->size());
    EXPECT_EQ(shown.size(), QSize(476, 380));
    answer_file_dialog(chosen + "_small.png");
    trigger(cmd_save_screenshot);
    check(chosen + "_small.png", shown.size());

    // Ctrl+F12: at once, into the pictures folder.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F12, Qt::ControlModifier);
    const QDir shots(QString::fromUtf8(qgetenv("XDG_PICTURES_DIR")) + "/Vantarex");
    const QStringList made = shots.entryList({"spine_*.png"}, QDir::Files);
    ASSERT_EQ(made.size(), 1);
    check(shots.filePath(made[0]), shown.size());
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "Screenshot saved to " + shots.filePath(made[0]));
    EXPECT_EQ(window->view()->shown_message(), "Screenshot saved");
}

TEST_F(Desktop_Window, PreviewShowsTheKeyframeUnderThePointer) {
    window->open_file(QString::fromStdString(spine_cartridge()));
    trigger(cmd_fast_forward); // ten frames a tick
    run_until(1500);
    trigger(cmd_fast_forward);
    QTRY_COMPARE(session().speed(), 1);
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(session().run_state(), Session::paused);
    history_preview_qt* preview = window->history_preview();
    QSlider* s = window->slider();
    EXPECT_FALSE(preview->isVisible());

    for (int x : {s->width() / 3, s->width() - 30}) {
        SCOPED_TRACE(x);
        QTest::mouseMove(s, QPoint(x, s->height() / 2));
        QTRY_VERIFY(preview->isVisible());
        const int position = preview->position_at(x);
        const int32_t k = History_Preview::keyframe_for(session().recorder(), position);
        EXPECT_EQ(k, session().recorder().nearest_keyframe(position));
        EXPECT_EQ(preview->shown_frame(), k);
        EXPECT_EQ(preview->time_text().toStdString(), position_text(k));
        const uint32_t crc = desktop().preview(position)->crc();
        QImage expected(reinterpret_cast<const uchar*>(desktop().preview(position)->pixels()), 256,
                        240, 256 * 4, QImage::Format_RGB32);
        EXPECT_EQ(preview->picture(), expected);
        // Above the slider, or below it where the screen ends.
        const QRect bar(s->mapToGlobal(QPoint(0, 0)), s->size());
        EXPECT_TRUE(preview->geometry().bottom() < bar.top() ||
                    preview->geometry().top() > bar.bottom());

        // The picture is that of the frame a drag there shows, as played.
        s->setSliderDown(true);
        s->setSliderPosition(position);
        QTRY_COMPARE(session().run_state(), Session::paused);
        EXPECT_EQ(session().shown_frame(), k);
        EXPECT_EQ(picture_crc(*session().recorder().frame()), crc);
        EXPECT_EQ(preview->shown_frame(), k) << "the thumb's point while dragging";
        s->setSliderDown(false);
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(s, &leave);
    EXPECT_FALSE(preview->isVisible());
}

} // namespace
