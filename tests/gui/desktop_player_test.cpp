// The window as a player meets it: messages over the picture, a window sized
// at will with the picture in proportion, the title, sharp pixels, the
// sound's volume, the start screen, films opened with no game, stepping back
// a frame, the keys listed in Help > Controls, and Esc and full screen. On
// Qt's offscreen platform (one 800 x 800 screen).
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <zlib.h>

#include "core/nes_emu.h"
#include "frontend/commands.h"
#include "frontend/palette_picture.h"
#include "frontend/platform/display_i_qt.h"
#include "frontend/platform/game_view_qt.h"
#include "frontend/platform/start_screen_qt.h"
#include "frontend/platform/window_size_qt.h"
#include "frontend/sound_out_i_null.h"
#include "tests/gui/main_window_rig.h"
#include "tests/support/file_bytes.h"

namespace {

std::string demo_cartridge() {
    return std::string(VANTAREX_CARTS_DIR) + "/demo.nes";
}

class Desktop_Player : public Main_Window_Rig {
protected:
    void open_spine() {
        window->open_file(QString::fromStdString(spine_cartridge()));
        ASSERT_TRUE(desktop().game_loaded()) << window->status_text().toStdString();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(window.get(), k, m);
    }
    void pause() {
        key(Qt::Key_P, Qt::ControlModifier);
        ASSERT_EQ(session().run_state(), Session::paused);
    }
    game_view_qt* view() { return window->view(); }
    QImage grab() { return view()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QSize area() { return window->centralWidget()->size(); }
    // The view's picture as the display holds it, whichever kind it is.
    const QImage& shown_image() {
        auto* d = dynamic_cast<display_i_qt*>(session().screen());
        EXPECT_NE(d, nullptr);
        return d->shown_image();
    }
};

// A short line over the picture on quick save, quick load and the like, in
// a window and in full screen, gone after two seconds; the fast-forward and
// rewind signs while they last; none of it with View > On-screen messages
// off, which the next start remembers.
TEST_F(Desktop_Player, MessagesOverThePicture) {
    open_spine();
    run_until(60);
    key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(view()->shown_message(), "Saved slot 3");
    key(Qt::Key_F3);
    EXPECT_EQ(view()->shown_message(), "Loaded slot 3");
    key(Qt::Key_F7);
    EXPECT_EQ(view()->shown_message(), "Slot 7 is empty");

    trigger(cmd_fast_forward);
    QTRY_VERIFY(view()->shown_indicator().startsWith("Fast forward "));
    trigger(cmd_fast_forward);
    QTRY_COMPARE(view()->shown_indicator(), QString());

    // Drawn over the picture: with the game paused, a grab with the message
    // and one without differ only at the bottom left.
    pause();
    EXPECT_EQ(view()->shown_message(), "Paused");
    const QImage with = grab();
    trigger(cmd_on_screen_messages);
    EXPECT_FALSE(window->action(cmd_on_screen_messages)->isChecked());
    EXPECT_EQ(view()->shown_message(), QString());
    const QImage without = grab();
    int differ = 0, elsewhere = 0;
    for (int y = 0; y < with.height(); y++)
        for (int x = 0; x < with.width(); x++)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                differ++;
                if (x > with.width() / 2 || y < with.height() / 2) elsewhere++;
            }
    EXPECT_GT(differ, 500);
    EXPECT_EQ(elsewhere, 0);
    key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(view()->shown_message(), QString()) << "off: nothing shows";
    restart();
    EXPECT_FALSE(window->action(cmd_on_screen_messages)->isChecked());
    trigger(cmd_on_screen_messages);

    // Full screen, where no bar is left to say it.
    open_spine();
    run_until(30);
    key(Qt::Key_F11);
    ASSERT_TRUE(window->isFullScreen());
    EXPECT_FALSE(window->statusBar()->isVisible());
    key(Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(view()->shown_message(), "Saved slot 4");
    QTRY_COMPARE_WITH_TIMEOUT(view()->shown_message(), QString(), 3000);
    key(Qt::Key_F11);
}

// The window takes any size the player gives it, maximised too; the picture
// fills it in proportion (whole multiples with integer scaling), and Window
// size checks a size only while the view has it. The slider spans the
// window, and the next start has the same size.
TEST_F(Desktop_Player, WindowSizedAtWillKeepsThePictureInProportion) {
    open_spine();
    run_until(10);
    trigger(cmd_on_screen_messages);
    pause();
    window->resize(window->size() + QSize(120, -60));
    QTRY_COMPARE(area(), QSize(722, 420));
    EXPECT_EQ(window->window_size()->shown_scale(), 0);
    for (int scale = 1; scale <= 4; scale++)
        EXPECT_FALSE(window->action(cmd_window_scale_1 + scale - 1)->isChecked()) << scale;
    const QRect picture = view()->picture_rect(area());
    EXPECT_EQ(picture, QRect(98, 0, 526, 420)) << "602:480, centred";
    const QImage shown = grab();
    EXPECT_EQ(shown.pixelColor(40, 200), QColor(Qt::black)) << "a band at the left";
    EXPECT_EQ(shown.pixelColor(680, 200), QColor(Qt::black)) << "and at the right";
    EXPECT_GT(window->slider()->width(), window->width() * 8 / 10);

    trigger(cmd_integer_scaling);
    EXPECT_TRUE(window->action(cmd_integer_scaling)->isChecked());
    EXPECT_EQ(view()->picture_rect(area()), QRect(210, 90, 301, 240)) << "whole rows: 1 x 240";

    restart();
    EXPECT_EQ(area(), QSize(722, 420)) << "the size the player left it at";
    EXPECT_TRUE(window->action(cmd_integer_scaling)->isChecked());
    trigger(cmd_integer_scaling);

    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());
    QTRY_VERIFY(area().height() > 600);
    // The view's options change the picture, not the window.
    for (command_id id : {cmd_integer_scaling, cmd_composite_video, cmd_on_screen_messages}) {
        const QSize maximised = area();
        trigger(id);
        EXPECT_TRUE(window->isMaximized()) << id;
        EXPECT_EQ(area(), maximised) << id;
        trigger(id);
    }
    trigger(cmd_window_scale_1);
    QTRY_VERIFY(!window->isMaximized());
    EXPECT_EQ(area(), QSize(602, 480));
    EXPECT_TRUE(window->action(cmd_window_scale_1)->isChecked());
}

TEST_F(Desktop_Player, TitleNamesTheGame) {
    EXPECT_EQ(window->windowTitle(), "Vantarex");
    open_spine();
    EXPECT_EQ(window->windowTitle(), "spine - Vantarex");
    // A file that does not open changes nothing, the title neither; its error
    // names it, over the picture too.
    const QString junk = files.filePath("junk.nes");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(64, 'J'));
    f.close();
    window->open_file(junk);
    EXPECT_TRUE(desktop().game_loaded());
    EXPECT_EQ(window->windowTitle(), "spine - Vantarex");
    EXPECT_EQ(window->statusBar()->currentMessage(), "Not an iNES file: junk.nes");
    EXPECT_EQ(view()->shown_message(), "Not an iNES file: junk.nes");
}

// Composite video off: the view shows the console's 256 x 240 pixels through
// the palette, 8:7 wide, or square whole blocks with integer scaling.
TEST_F(Desktop_Player, SharpPixelsAreThePaletteLookupOfTheFrame) {
    open_spine();
    run_until(40);
    trigger(cmd_on_screen_messages);
    pause();
    EXPECT_TRUE(window->action(cmd_composite_video)->isChecked()) << "on by default";
    trigger(cmd_composite_video);
    EXPECT_FALSE(window->action(cmd_composite_video)->isChecked());
    const frame_report_t& frame = *session().recorder().frame();
    const Palette_Picture& palette = session().picture().palette();
    std::vector<uint32_t> looked_up;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 256; x++)
            looked_up.push_back(
                palette.color(frame.color_codes[frame.picture_start[y * frame.row_stride + x]]));
    const QImage& image = shown_image();
    ASSERT_EQ(image.size(), QSize(256, 240)) << "shown at once, while paused";
    auto crc = [](const void* p, size_t n) {
        return crc32(0, static_cast<const Bytef*>(p), uInt(n));
    };
    std::vector<uint32_t> shown_pixels;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 256; x++) shown_pixels.push_back(image.pixel(x, y));
    EXPECT_EQ(crc(shown_pixels.data(), shown_pixels.size() * 4),
              crc(looked_up.data(), looked_up.size() * 4));

    // 8:7 in the 602 x 480 view; with integer scaling 2 x 2 blocks.
    ASSERT_EQ(area(), QSize(602, 480));
    EXPECT_EQ(view()->picture_rect(area()), QRect(8, 0, 585, 480));
    trigger(cmd_integer_scaling);
    const QRect blocks = view()->picture_rect(area());
    ASSERT_EQ(blocks, QRect(45, 0, 512, 480));
    const QImage on_screen = grab();
    int wrong = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 512; x++)
            if (on_screen.pixel(blocks.x() + x, y) != looked_up[size_t(y / 2) * 256 + x / 2])
                wrong++;
    EXPECT_EQ(wrong, 0);

    // The next frame is drawn sharp too; composite again brings the filter back.
    key(Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(session().run_state(), Session::paused);
    trigger(cmd_composite_video);
    EXPECT_EQ(shown_image().size(), QSize(602, 240));
}

// Mute (Ctrl+U) and the volume in Configure sound reach the samples the
// output plays, at once; sound.cfg keeps both.
TEST_F(Desktop_Player, VolumeAndMuteReachTheSoundOutput) {
    devices.real_sound = false; // the silent output, whose samples we can see
    restart();
    window->open_file(QString::fromStdString(demo_cartridge()));
    run_until(30);
    auto* out = dynamic_cast<sound_out_i_null*>(session().sound());
    ASSERT_NE(out, nullptr);
    int loudest = 0;
    out->set_sink([&](const int16_t* s, long n) {
        for (long i = 0; i < n; i++) loudest = std::max(loudest, std::abs(int(s[i])));
    });
    auto loudest_over = [&](int frames) {
        loudest = 0;
        run_until(session().film().end() + frames);
        return loudest;
    };
    ASSERT_GT(loudest_over(60), 1000) << "the demo's music";

    key(Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(window->action(cmd_mute)->isChecked());
    EXPECT_EQ(view()->shown_message(), "Sound off");
    EXPECT_EQ(loudest_over(60), 0);
    key(Qt::Key_U, Qt::ControlModifier);
    EXPECT_GT(loudest_over(60), 1000);

    run_modal(cmd_configure_sound, [](QDialog* d) {
        auto* volume = d->findChild<QSlider*>("volume");
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->value(), 100);
        volume->setValue(0);
        QTest::mouseClick(d->findChild<QPushButton*>("ok"), Qt::LeftButton);
    });
    EXPECT_EQ(session().sound(), out) << "the output stays open";
    EXPECT_EQ(loudest_over(60), 0);
    restart();
    EXPECT_EQ(session().sound_settings().volume, 0);
    EXPECT_FALSE(window->action(cmd_mute)->isChecked());
}

// With no game the window says how to begin and offers the recent
// cartridges, and says why a file did not open.
TEST_F(Desktop_Player, StartScreenOffersTheRecentCartridges) {
    start_screen_qt* start = window->start_screen();
    EXPECT_TRUE(start->isVisible());
    EXPECT_FALSE(view()->isVisible());
    const QString how = start->findChild<QLabel*>("how_to_begin")->text();
    EXPECT_TRUE(how.contains("File > Open")) << how.toStdString();
    EXPECT_TRUE(how.contains("Ctrl+O"));
    EXPECT_TRUE(how.contains("drop"));
    EXPECT_TRUE(start->recent_buttons().empty());

    const QString first = files.filePath("First.nes"), second = files.filePath("Second.nes");
    for (const QString& p : {first, second}) {
        ASSERT_TRUE(QFile::copy(QString::fromStdString(spine_cartridge()), p));
        window->open_file(p);
        EXPECT_TRUE(view()->isVisible());
        EXPECT_FALSE(start->isVisible());
    }
    restart();
    start = window->start_screen();
    ASSERT_EQ(start->recent_buttons().size(), 2u);
    EXPECT_EQ(start->recent_buttons()[0]->text(), "&1 Second.nes");
    EXPECT_EQ(start->recent_buttons()[1]->toolTip(), first);
    QTest::mouseClick(start->recent_buttons()[1], Qt::LeftButton);
    ASSERT_TRUE(desktop().game_loaded());
    EXPECT_EQ(desktop().game_name(), "First");
    run_until(5);

    // With no game, an error shows on the start screen.
    restart();
    QFile::resize(second, 100);
    window->open_file(second);
    EXPECT_FALSE(desktop().game_loaded());
    EXPECT_TRUE(window->start_screen()->isVisible());
    EXPECT_EQ(window->start_screen()->message(), "Unexpected end-of-file: Second.nes");
    EXPECT_EQ(window->start_screen()->recent_buttons().size(), 2u);
}

// A film dropped on the empty window (or named on the command line) opens
// the recent cartridge it was made with and plays.
TEST_F(Desktop_Player, FilmOnAnEmptyWindowFindsItsCartridge) {
    const QString quest = files.filePath("Quest.nes");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(spine_cartridge()), quest));
    window->open_file(quest);
    run_until(150);
    const QString film = files.filePath("play.film");
    answer_file_dialog(film);
    trigger(cmd_save_movie);
    ASSERT_TRUE(QFile::exists(film));

    restart();
    ASSERT_FALSE(desktop().game_loaded());
    ASSERT_TRUE(drop({film}));
    ASSERT_TRUE(desktop().game_loaded()) << window->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(desktop().game_name(), "Quest");
    EXPECT_LT(position(), 50) << "plays from its start";
    QTRY_COMPARE_WITH_TIMEOUT(window->status_text(), QString("Playing"), 5000);

    restart();
    window->open_file(film);
    EXPECT_TRUE(desktop().game_loaded());
    EXPECT_EQ(window->windowTitle(), "Quest - Vantarex");
}

// Previous frame (Ctrl+Shift+N) shows the frame before as it was shown on
// the way forward; holding the rewind key while paused steps back the same
// way, and playing on takes over from the frame reached.
TEST_F(Desktop_Player, PreviousFrameAndRewindingWhilePaused) {
    open_spine();
    run_until(30);
    pause();
    std::map<int32_t, uint32_t> crc;
    for (int i = 0; i < 3; i++) {
        key(Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(session().run_state(), Session::paused);
        crc[session().shown_frame()] = picture_crc(*session().recorder().frame());
    }
    const int32_t last = session().shown_frame();
    for (int32_t back = 1; back <= 2; back++) {
        key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(session().run_state(), Session::paused);
        EXPECT_EQ(session().shown_frame(), last - back);
        EXPECT_EQ(picture_crc(*session().recorder().frame()), crc[last - back]);
    }
    std::vector<uint16_t> filtered(602 * 240);
    session().picture().video_filter().convert_frame(*session().recorder().frame(), filtered.data(),
                                                     602 * 2);
    const QImage& surface = shown_image();
    EXPECT_EQ(std::memcmp(surface.constBits(), filtered.data(), filtered.size() * 2), 0)
        << "the display shows it";

    const int32_t end = session().film().end();
    const int32_t from = session().shown_frame();
    QTest::keyPress(window.get(), Qt::Key_Backspace);
    QTRY_VERIFY(session().shown_frame() < from - 10);
    QTest::keyRelease(window.get(), Qt::Key_Backspace);
    QTest::qWait(100);
    EXPECT_EQ(session().run_state(), Session::paused);
    const int32_t reached = session().shown_frame();
    EXPECT_EQ(session().film().end(), end);
    key(Qt::Key_P, Qt::ControlModifier); // playing on
    EXPECT_EQ(session().film().end(), reached) << "the future after it is gone";
    QTRY_COMPARE(window->status_text(), QString("Recording"));
}

// Help > Controls lists every shortcut of the window.
TEST_F(Desktop_Player, ControlsListEveryShortcut) {
    std::set<QString> listed;
    run_modal(cmd_controls, [&](QDialog* d) {
        auto* list = d->findChild<QTreeWidget*>("shortcuts");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->topLevelItemCount(); i++) {
            const QString keys = list->topLevelItem(i)->text(1);
            for (const QString& k : keys.split(", ")) {
                const QStringList range = k.split(" to ");
                listed.insert(range[0]);
                if (range.size() != 2) continue;
                // "F1 to F10": each key between.
                const QString stem = range[0].left(range[0].size() - 1);
                for (int n = 1; n <= 10; n++) listed.insert(stem + QString::number(n));
            }
        }
        d->accept();
    });
    int shortcuts = 0;
    for (QAction* a : window->actions())
        for (const QKeySequence& k : a->shortcuts()) {
            shortcuts++;
            EXPECT_TRUE(listed.count(k.toString(QKeySequence::NativeText)))
                << k.toString().toStdString() << " (" << a->text().toStdString() << ")";
        }
    EXPECT_GT(shortcuts, 30);
    EXPECT_TRUE(listed.count("Esc"));
}

// Esc leaves full screen and never quits; in a window it does nothing.
// Leaving full screen puts the window back where it was, at its size.
TEST_F(Desktop_Player, EscLeavesFullScreenAndNeverQuits) {
    open_spine();
    window->setGeometry(60, 70, 700, 640);
    QTRY_COMPARE(window->geometry(), QRect(60, 70, 700, 640));
    key(Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(desktop().game_loaded());
    key(Qt::Key_F11);
    ASSERT_TRUE(window->isFullScreen());
    key(Qt::Key_Escape);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->menuBar()->isVisible());
    QTRY_COMPARE(window->geometry(), QRect(60, 70, 700, 640));
    key(Qt::Key_F11);
    key(Qt::Key_F11);
    QTRY_COMPARE(window->geometry(), QRect(60, 70, 700, 640));

    key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible()) << "Ctrl+Q still quits";
}

} // namespace
