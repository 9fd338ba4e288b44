// The window's keys as the bindings get them.
#include "frontend/platform/keyboard_qt.h"

#include <vector>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

std::vector<input_event_t> taken(keyboard_qt& keys) {
    std::vector<input_event_t> events;
    keys.take_events(events);
    return events;
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        layout->addWidget(edit);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
    }
    // A window shortcut on key, as the main window's commands have.
    void add_shortcut(Qt::Key key) {
        shortcut.setShortcut(key);
        shortcut.setShortcutContext(Qt::ApplicationShortcut);
        window.addAction(&shortcut);
        QObject::connect(&shortcut, &QAction::triggered, [this] { triggered++; });
    }

    QWidget window;
    QLineEdit* edit;
    QAction shortcut{&window};
    int triggered = 0;
};

TEST_F(KeyboardTest, KeysOfTheWindowAndItsChildrenOnce) {
    keyboard_qt keys(&window, false);
    QWidget elsewhere;
    QTest::keyPress(edit, Qt::Key_X);
    QTest::keyPress(&window, Qt::Key_X); // still held: no second press
    QTest::keyPress(&elsewhere, Qt::Key_Z);
    QTest::keyRelease(edit, Qt::Key_X);
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(taken(keys),
              (std::vector<input_event_t>{key_event(0x2D, true), key_event(0x2D, false),
                                          key_event(0xCB, true), key_event(0xCB, false)}));
    EXPECT_TRUE(taken(keys).empty());
    EXPECT_EQ(edit->text(), QStringLiteral("x")) << "the window's widgets still get their keys";
}

TEST_F(KeyboardTest, AutoRepeatIsDropped) {
    keyboard_qt keys(&window, false);
    QTest::keyPress(edit, Qt::Key_Z);
    for (int i = 0; i < 3; i++) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(edit, &release);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"), true);
        QApplication::sendEvent(edit, &repeat);
    }
    EXPECT_EQ(taken(keys), (std::vector<input_event_t>{key_event(0x2C, true)}));
    QTest::keyRelease(edit, Qt::Key_Z);
    EXPECT_EQ(taken(keys), (std::vector<input_event_t>{key_event(0x2C, false)}));
}

// Leaving the window lets go of every key held, or a button would stay down
// after Alt+Tab; keys pressed while inactive are not read.
TEST_F(KeyboardTest, FocusLossReleasesHeldKeys) {
    for (bool by_window_event : {false, true}) {
        SCOPED_TRACE(by_window_event ? "window deactivated" : "set_active(false)");
        keyboard_qt keys(&window, false);
        QTest::keyPress(edit, Qt::Key_Up);
        QTest::keyPress(edit, Qt::Key_X);
        taken(keys);
        if (by_window_event) {
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(&window, &deactivate);
        } else {
            keys.set_active(false);
            QTest::keyPress(edit, Qt::Key_Z);
        }
        std::vector<input_event_t> released = taken(keys);
        EXPECT_EQ(released.size(), 2u);
        for (const input_event_t& e : released) EXPECT_EQ(e.id, 0) << "key " << e.code;
        keys.set_active(true);
        QTest::keyRelease(edit, Qt::Key_Up);
        QTest::keyRelease(edit, Qt::Key_X);
        QTest::keyRelease(edit, Qt::Key_Z);
        EXPECT_TRUE(taken(keys).empty());
    }
}

// A key that a shortcut takes still reaches the bindings.
TEST_F(KeyboardTest, ShortcutKeysStillCount) {
    keyboard_qt keys(&window, false);
    add_shortcut(Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(taken(keys),
              (std::vector<input_event_t>{key_event(0x01, true), key_event(0x01, false)}));
}

TEST_F(KeyboardTest, SwallowingKeepsKeysFromWidgetsAndShortcuts) {
    keyboard_qt keys(&window, true);
    add_shortcut(Qt::Key_F10);
    QTest::keyClick(edit, Qt::Key_Q);
    QTest::keyClick(edit, Qt::Key_F10);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(triggered, 0);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(window.focusWidget(), edit) << "Tab moved no focus";
    EXPECT_EQ(taken(keys).size(), 6u);
}

// A long pause with no poll keeps what the keys ended as.
TEST_F(KeyboardTest, ManyChangesBetweenPollsKeepTheFinalState) {
    keyboard_qt keys(&window, false);
    QTest::keyPress(edit, Qt::Key_Left);
    for (int i = 0; i < 200; i++) QTest::keyClick(edit, Qt::Key_A);
    QTest::keyPress(edit, Qt::Key_X);
    QTest::keyRelease(edit, Qt::Key_Left);
    EXPECT_EQ(taken(keys), (std::vector<input_event_t>{key_event(0x2D, true)}));
}

} // namespace
