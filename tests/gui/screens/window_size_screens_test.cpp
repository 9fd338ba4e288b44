// View > Window size and Full screen on a screen large enough for 4x, and the
// picture on a high-density screen.
#include <QImage>
#include <QMenuBar>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "frontend/platform/display_i_qt.h"
#include "frontend/platform/game_view_qt.h"
#include "frontend/platform/window_size_qt.h"
#include "tests/gui/main_window_rig.h"

namespace {

using Window_Sizes = Main_Window_Rig;

TEST_F(Window_Sizes, EachSizeGivesTheViewItsSizeAndFullScreenTheScreen) {
    ASSERT_EQ(window->screen()->name(), "large");
    EXPECT_EQ(window->centralWidget()->size(), QSize(602, 480)) << "1x is the default";
    EXPECT_TRUE(window->action(cmd_window_scale_1)->isChecked());
    const QSize bars = window->size() - window->centralWidget()->size();
    for (int scale = 1; scale <= 4; scale++) {
        SCOPED_TRACE(scale);
        trigger(cmd_window_scale_1 + scale - 1);
        EXPECT_EQ(window->centralWidget()->size(), QSize(602 * scale, 480 * scale));
        EXPECT_EQ(window->size(), window->centralWidget()->size() + bars)
            << "the window fits the view";
        EXPECT_TRUE(window->action(cmd_window_scale_1 + scale - 1)->isChecked());
        EXPECT_EQ(window->window_size()->shown_scale(), scale);
    }
    trigger(cmd_window_scale_1 + 1);

    // F11: the whole screen for the picture, the bars hidden and the
    // shortcuts still working.
    window->open_file(QString::fromStdString(spine_cartridge()));
    run_until(5);
    QTest::keyClick(window.get(), Qt::Key_F11);
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_TRUE(window->action(cmd_full_screen)->isChecked());
    QTRY_COMPARE(window->centralWidget()->size(), QSize(3840, 2400));
    EXPECT_FALSE(window->menuBar()->isVisible());
    EXPECT_FALSE(window->statusBar()->isVisible());
    EXPECT_FALSE(window->slider()->isVisible());
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(session().run_state(), Session::paused);
    // The picture keeps its proportions, centred: 2400 rows high.
    const QImage shown = window->view()->grab().toImage();
    EXPECT_EQ(game_view_qt::picture_rect(shown.size(), {602, 240}), QRect(415, 0, 3010, 2400));
    EXPECT_EQ(shown.pixelColor(200, 1200), QColor(Qt::black));

    // The choice is kept for the next start.
    restart();
    EXPECT_TRUE(window->isFullScreen());
    QTest::keyClick(window.get(), Qt::Key_F11);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_TRUE(window->menuBar()->isVisible());
    EXPECT_TRUE(window->statusBar()->isVisible());
    EXPECT_EQ(window->centralWidget()->size(), QSize(1204, 960)) << "back at 2x";
    restart();
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_EQ(window->centralWidget()->size(), QSize(1204, 960));
}

// At two device pixels per pixel the 1x view is 1204 x 960 device pixels, and
// every picture pixel is a sharp 2 x 4 block of them.
TEST_F(Window_Sizes, HighDensityScreenShowsWholeDevicePixels) {
    window->move(3840 + 100, 100);
    QTRY_COMPARE(window->screen()->name(), QString("dense"));
    EXPECT_EQ(window->centralWidget()->size(), QSize(602, 480));
    window->open_file(QString::fromStdString(spine_cartridge()));
    run_until(20);
    trigger(cmd_on_screen_messages); // nothing over the picture
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(session().run_state(), Session::paused);
    QTest::qWait(50);

    auto* screen = dynamic_cast<display_i_qt*>(session().screen());
    ASSERT_NE(screen, nullptr);
    const QImage picture = screen->image().convertToFormat(QImage::Format_RGB32);
    const QImage shown = window->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(1204, 960));
    int wrong = 0;
    for (int y = 0; y < 960; y++)
        for (int x = 0; x < 1204; x++)
            if (shown.pixel(x, y) != picture.pixel(x / 2, y / 4)) wrong++;
    EXPECT_EQ(wrong, 0);
}

} // namespace
