// The input as the real main window wires it: its keys drive the joypads,
// Configure input edits the bindings that input.cfg then keeps, and the Help
// menu shows the bindings and the About box.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "frontend/commands.h"
#include "frontend/platform/game_view_qt.h"
#include "frontend/platform/main_window_qt.h"
#include "tests/gui/input_dialog_driver.h"
#include "tests/gui/main_window_rig.h"
#include "tests/support/file_bytes.h"

namespace {

class Main_Window_Input : public Main_Window_Rig {
protected:
    input& controls() { return *window->session().controls(); }
    std::vector<std::pair<std::string, std::string>> rows() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const binding_text_t& r : controls().binding_texts())
            out.push_back({r.event, r.action});
        return out;
    }
};

TEST_F(Main_Window_Input, TheWindowsKeysDriveJoypadOne) {
    ASSERT_NE(window->session().controls(), nullptr);
    QTest::keyPress(window->view(), Qt::Key_X);
    QTest::keyPress(window->view(), Qt::Key_Right);
    controls().poll();
    EXPECT_EQ(controls().joypads().bits, 0x81);
    QTest::keyRelease(window->view(), Qt::Key_X);
    QTest::keyRelease(window->view(), Qt::Key_Right);
    controls().poll();
    EXPECT_EQ(controls().joypads().bits, 0);
    QTest::keyPress(window->view(), Qt::Key_Backspace);
    controls().poll();
    EXPECT_EQ(controls().rewind_direction(), -1);
    QTest::keyRelease(window->view(), Qt::Key_Backspace);
}

// A press and release that both arrive between two ticks (a quick tap of a
// key) still reaches the game, in the next frame only.
TEST_F(Main_Window_Input, AKeyTappedBetweenTwoTicksReachesTheGame) {
    window->open_file(QString::fromStdString(spine_cartridge()));
    run_until(10);
    const int32_t tapped = session().recorder().tell();
    QTest::keyPress(window->view(), Qt::Key_X);
    QTest::keyRelease(window->view(), Qt::Key_X);
    run_until(tapped + 2);
    EXPECT_EQ(session().film().joypad_at(tapped).pad(0), joypad_a);
    EXPECT_EQ(session().film().joypad_at(tapped + 1).pad(0), 0);
}

TEST_F(Main_Window_Input, ConfiguredBindingsOutliveTheWindow) {
    const std::string cfg = config.filePath("Vantarex/input.cfg").toStdString();
    run_modal(cmd_configure_input, [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Input configuration"));
        bind_in_dialog(d, Qt::Key_Q, "Q", 1, pad_start, "ok");
    });
    std::vector<std::pair<std::string, std::string>> before = rows();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), std::make_pair(std::string("Q"), std::string("Pad 2 Start")));
    ASSERT_TRUE(file_exists(cfg)) << "written once OK kept the bindings";

    restart();
    EXPECT_EQ(rows(), before) << "input.cfg kept them";
    QTest::keyPress(window->view(), Qt::Key_Q);
    controls().poll();
    EXPECT_EQ(controls().joypads().bits, 0x0800);
    QTest::keyRelease(window->view(), Qt::Key_Q);
}

// Cancel, Esc and the close button leave the bindings and input.cfg as they
// were: a binding removed and one added in the dialog are both forgotten.
TEST_F(Main_Window_Input, DialogEndedWithoutOkChangesNothing) {
    const std::string cfg = config.filePath("Vantarex/input.cfg").toStdString();
    run_modal(cmd_configure_input,
              [](QDialog* d) { bind_in_dialog(d, Qt::Key_Z, "Z", 1, 3, "ok"); });
    const std::vector<uint8_t> file = read_bytes(cfg);
    const auto before = rows();
    for (const auto& [name, end] : endings_without_ok) {
        SCOPED_TRACE(name);
        run_modal(cmd_configure_input, [&end](QDialog* d) {
            edit_in_dialog(d);
            end(d);
            EXPECT_FALSE(d->isVisible());
        });
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(read_bytes(cfg), file);
    }
    restart();
    EXPECT_EQ(rows(), before) << "shutdown wrote no other bindings";
}

TEST_F(Main_Window_Input, HelpShowsTheBindingsAndTheAboutBox) {
    run_modal(cmd_controls, [this](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Controls"));
        EXPECT_EQ(d->parentWidget(), window.get());
        auto* list = d->findChild<QTreeWidget*>(QStringLiteral("bindings"));
        ASSERT_NE(list, nullptr);
        // One row for each binding, with no rows for unbound actions.
        EXPECT_EQ(list->topLevelItemCount(), int(controls().binding_texts().size()));
        // Ends the modal loop, so that the trigger() in run_modal returns.
        d->accept();
    });
    run_modal(cmd_about, [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("About"));
        d->accept();
    });
}

} // namespace
