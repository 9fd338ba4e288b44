// The input configuration dialog driven as a user would: keys and a virtual
// pad captured, actions picked with the mouse, rows added and removed.
#include "frontend/platform/input_dialog.h"

#include <functional>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <SDL.h>
#include <gtest/gtest.h>

#include "frontend/input_i.h"
#include "frontend/platform/input_qt.h"
#include "tests/gui/input_dialog_driver.h"

namespace {

class InputDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both rows are in the list before the dialog exists. Later counts build on these two, for
        // example 2 + 2 = 4 after two adds.
        list.add(key_event(0x2D, true), action_pad1_a + pad_a); // X
        list.add(key_event(0x1C, true), action_pad1_a + pad_start);
    }

    // Can be called again within a test, since it builds a new dialog on the same list and looks
    // the widgets up afresh. The widget pointers belong to the current dialog and dangle once it
    // is reset. A failed ASSERT here leaves only open(), not the calling test.
    void open() {
        dialog = std::make_unique<input_dialog>(nullptr, list, guids);
        ASSERT_TRUE(dialog->start());
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // Without a window manager the dialog may never become active; its
        // focus widget is what counts.
        (void)QTest::qWaitForWindowActive(dialog.get(), 500);
        tree = dialog->findChild<QTreeWidget*>(QStringLiteral("actions"));
        rows = dialog->findChild<QTreeWidget*>(QStringLiteral("bindings"));
        event_box = dialog->findChild<QLineEdit*>(QStringLiteral("event"));
        ASSERT_TRUE(tree && rows && event_box);
    }
    void click(const char* button) {
        auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Item views take mouse events on their viewport, and visualItemRect() is in viewport
    // coordinates, so the click goes there. Scrolling comes first because the centre of an item
    // out of view would lie outside the viewport.
    void pick(QTreeWidget* view, QTreeWidgetItem* item) {
        view->scrollToItem(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualItemRect(item).center());
    }
    // Looks up a child by the texts of both levels, because the two pads have children of the same
    // name, such as "B". A null name gives the group's root itself, and nullptr means nothing
    // matched.
    QTreeWidgetItem* action_item(const char* group, const char* name) {
        for (int g = 0; g < tree->topLevelItemCount(); g++) {
            QTreeWidgetItem* root = tree->topLevelItem(g);
            if (root->text(0) != QLatin1String(group)) continue;
            if (!name) return root;
            for (int k = 0; k < root->childCount(); k++)
                if (root->child(k)->text(0) == QLatin1String(name)) return root->child(k);
        }
        return nullptr;
    }
    // Waits for the capture timer to show text in the event box.
    bool shows(const char* text) {
        // qWaitFor keeps the event loop running, so timers fire while it waits. It returns as soon
        // as the text matches, or false after two seconds.
        return QTest::qWaitFor([&] { return event_box->text() == QString::fromUtf8(text); }, 2000);
    }
    std::vector<std::pair<QString, QString>> row_texts() const {
        std::vector<std::pair<QString, QString>> out;
        for (int i = 0; i < rows->topLevelItemCount(); i++)
            out.push_back({rows->topLevelItem(i)->text(0), rows->topLevelItem(i)->text(1)});
        return out;
    }
    // Reads the list itself, not the widgets. Only the code and the action are compared, so a test
    // that cares about the kind, index or id has to call list.get().
    std::vector<std::pair<int32_t, int32_t>> bound() const {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int i = 0; i < list.count(); i++) {
            input_event_t e;
            int32_t action;
            list.get(i, e, action);
            out.push_back({e.code, action});
        }
        return out;
    }

    guid_container guids;
    bind_list list{guids};
    std::unique_ptr<input_dialog> dialog;
    QTreeWidget* tree = nullptr;
    QTreeWidget* rows = nullptr;
    QLineEdit* event_box = nullptr;
};

TEST_F(InputDialogTest, ShowsTheBindingsAndTheActions) {
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Input configuration"));
    EXPECT_EQ(row_texts(), (std::vector<std::pair<QString, QString>>{{"X", "Pad 1 A"},
                                                                     {"Enter", "Pad 1 Start"}}));
    // An ASSERT, since the loop below dereferences topLevelItem(g), which is null past the last
    // root.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    const char* const groups[] = {"Pad 1", "Pad 2", "Commands"};
    const int children[] = {8, 8, 6};
    for (int g = 0; g < 3; g++) {
        EXPECT_EQ(tree->topLevelItem(g)->text(0), QLatin1String(groups[g]));
        EXPECT_EQ(tree->topLevelItem(g)->childCount(), children[g]);
    }
    EXPECT_EQ(tree->topLevelItem(1)->child(2)->text(0), QStringLiteral("Select"));
    EXPECT_EQ(tree->topLevelItem(2)->child(5)->text(0), QStringLiteral("Toggle pad 2 rapid fire"));
    EXPECT_TRUE(event_box->isReadOnly());
    EXPECT_EQ(dialog->focusWidget(), event_box);
}

// Keys that would move the focus, press a default button or open a menu are
// captured instead.
TEST_F(InputDialogTest, CapturesNavigationKeys) {
    open();
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_Tab, "Tab"},     {Qt::Key_Return, "Enter"}, {Qt::Key_F10, "F10"},
        {Qt::Key_Up, "Up"},       {Qt::Key_Down, "Down"},    {Qt::Key_Left, "Left"},
        {Qt::Key_Right, "Right"}, {Qt::Key_Alt, "Left Alt"}, {Qt::Key_Space, "Space"},
    };
    for (auto [key, name] : keys) {
        SCOPED_TRACE(name);
        QTest::keyClick(event_box, key);
        EXPECT_TRUE(shows(name));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->focusWidget(), event_box) << "the focus stayed";
    }
    EXPECT_EQ(dialog->result(), 0) << "Enter did not end it";
}

TEST_F(InputDialogTest, AddBindsTheCapturedEventToEachSelectedAction) {
    open();
    pick(tree, action_item("Pad 2", "B"));
    click("add");
    EXPECT_EQ(list.count(), 2) << "nothing captured yet";

    QTest::keyClick(event_box, Qt::Key_Z);
    ASSERT_TRUE(shows("Z"));
    click("add");
    // No new key is pressed here: the captured Z stays in force after "Add", so one event ends up
    // bound to two actions.
    pick(tree, action_item("Commands", "Rewind (hold)"));
    click("add");
    pick(tree, action_item("Commands", nullptr));
    click("add"); // a group is no action
    // clearSelection() leaves the tree's current item in place, so this "Add" shows that the
    // selection decides and not the current item.
    tree->clearSelection();
    click("add");
    EXPECT_EQ(bound(), (std::vector<std::pair<int32_t, int32_t>>{{0x2D, action_pad1_a + pad_a},
                                                                 {0x1C, action_pad1_a + pad_start},
                                                                 {0x2C, action_pad2_a + pad_b},
                                                                 {0x2C, action_rewind_hold}}));
    EXPECT_EQ(
        row_texts(),
        (std::vector<std::pair<QString, QString>>{
            {"X", "Pad 1 A"}, {"Enter", "Pad 1 Start"}, {"Z", "Pad 2 B"}, {"Z", "Rewind (hold)"}}));
}

TEST_F(InputDialogTest, RemoveDropsTheSelectedRow) {
    open();
    click("remove");
    EXPECT_EQ(list.count(), 2) << "no row selected";
    pick(rows, rows->topLevelItem(0));
    click("remove");
    EXPECT_EQ(bound(),
              (std::vector<std::pair<int32_t, int32_t>>{{0x1C, action_pad1_a + pad_start}}));
    EXPECT_EQ(row_texts(), (std::vector<std::pair<QString, QString>>{{"Enter", "Pad 1 Start"}}));
}

// "OK" accepts the dialog; "Cancel", Esc and the close button reject it (the
// input then drops the copy it edited). Esc is no key to capture.
TEST_F(InputDialogTest, OkAcceptsCancelEscAndCloseReject) {
    enum ending { ok, cancel, esc, close };
    struct Case {
        const char* name;
        ending end;
        int result;
    } cases[] = {
        {"OK", ok, QDialog::Accepted},
        {"Cancel", cancel, QDialog::Rejected},
        {"Esc", esc, QDialog::Rejected},
        {"the close button", close, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        QTest::keyClick(event_box, Qt::Key_Z);
        ASSERT_TRUE(shows("Z"));
        switch (c.end) {
        case ok: click("ok"); break;
        case cancel: click("cancel"); break;
        case esc: QTest::keyClick(event_box, Qt::Key_Escape); break;
        case close: dialog->close(); break;
        }
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), c.result);
        EXPECT_EQ(event_box->text(), QStringLiteral("Z")) << "Esc was not captured";
        dialog.reset();
    }
}

// A device layer that does nothing except report an error from init(), which makes start() fail
// without any hardware.
class Failing_Devices : public dinput_i_null {
public:
    emu_error_t init(guid_container&) override { return err_enumerating_joysticks; }
};

TEST_F(InputDialogTest, DevicesThatCannotStartEndItAtOnce) {
    // Built directly because open() asserts that start() succeeds. The fourth argument supplies
    // the devices the dialog will use.
    input_dialog d(nullptr, list, guids,
                   [](QWidget*) { return std::make_unique<Failing_Devices>(); });
    EXPECT_FALSE(d.start());
    EXPECT_EQ(list.count(), 2);
}

// The last press before "Add" wins, whether key or pad; letting go of either
// changes nothing.
TEST_F(InputDialogTest, TheLastPressWins) {
    // Must precede SDL's initialisation, which would otherwise install its own handlers for SIGINT
    // and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL counts initialisations per subsystem, so this one keeps the joysticks alive after the
    // dialog has gone.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.nbuttons = 4;
    desc.naxes = 2;
    desc.name = "Dialog pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0);
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr);

    // Opened after the pad is attached, so the pad already exists when the dialog starts its
    // devices.
    open();
    // Pressed without a release: Z is still held when the pad button goes down, and the later
    // press has to win.
    QTest::keyPress(event_box, Qt::Key_Z);
    ASSERT_TRUE(shows("Z"));
    SDL_JoystickSetVirtualButton(pad, 1, 1);
    EXPECT_TRUE(shows("Dialog pad button 1"));
    QTest::keyRelease(event_box, Qt::Key_Z);
    SDL_JoystickSetVirtualButton(pad, 1, 0);
    // Nothing should change here, so there is no text to wait for. The pause gives a wrong capture
    // time to appear before the comparison.
    QTest::qWait(50);
    EXPECT_EQ(event_box->text(), QStringLiteral("Dialog pad button 1"));
    pick(tree, action_item("Pad 1", "B"));
    click("add");
    // The lowest value of a signed 16-bit axis, a full push to the negative side, hence the "-" in
    // the name.
    SDL_JoystickSetVirtualAxis(pad, 0, -32768);
    EXPECT_TRUE(shows("Dialog pad axis 0 -"));
    pick(tree, action_item("Pad 1", "Left"));
    click("add");
    EXPECT_EQ(row_texts().back(),
              std::make_pair(QStringLiteral("Dialog pad axis 0 -"), QStringLiteral("Pad 1 Left")));
    dialog.reset();

    ASSERT_EQ(list.count(), 4);
    input_event_t e;
    int32_t action;
    // Rows 0 and 1 come from SetUp(), so row 2 is the pad button and row 3 the axis.
    list.get(2, e, action);
    EXPECT_EQ(e.kind, event_joystick);
    EXPECT_EQ(e.code, control_button);
    EXPECT_EQ(e.index, 1);
    EXPECT_EQ(action, action_pad1_a + pad_b);
    guid_t g;
    EXPECT_TRUE(guids.lookup(e.id, g)) << "the binding holds the pad's GUID after the dialog";

    // Reverse order of the setup: close the handle, detach the device, then give up the subsystem.
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// configure() of the desktop input opens the dialog over the main window and
// keeps what it made.
TEST(InputQt, ConfigureRunsTheDialogOverTheMainWindow) {
    QWidget main_window;
    main_window.show();
    std::unique_ptr<input> in = make_input_qt(&main_window);
    ASSERT_EQ(in->init(), nullptr);
    in->set_default_bindings();
    // Counted after the defaults are set, so the one extra row at the end can only come from the
    // dialog.
    const size_t before = in->binding_texts().size();
    bool ran = false;
    // configure() blocks until the dialog ends, so the answer is queued first and runs inside the
    // dialog's own event loop. If it never ran, ran would stay false.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        ran = true;
        EXPECT_EQ(d->parentWidget(), &main_window);
        // Root 1 is "Pad 2". pad_start serves as the child's index, as the children stand in the
        // order of the pad_ values.
        bind_in_dialog(d, Qt::Key_Q, "Q", 1, pad_start, "ok");
    });
    EXPECT_TRUE(in->configure());
    EXPECT_TRUE(ran);
    std::vector<binding_text_t> rows = in->binding_texts();
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(rows.back().event, "Q");
    EXPECT_EQ(rows.back().action, "Pad 2 Start");
}

// Every change made in a dialog that does not end with "OK" goes: a binding
// removed and one added.
TEST(InputQt, ConfigureKeepsNothingUnlessOk) {
    QWidget main_window;
    main_window.show();
    std::unique_ptr<input> in = make_input_qt(&main_window);
    ASSERT_EQ(in->init(), nullptr);
    in->set_default_bindings();
    auto texts = [&] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const binding_text_t& r : in->binding_texts()) out.push_back({r.event, r.action});
        return out;
    };
    const auto before = texts();
    for (const auto& [name, end] : endings_without_ok) {
        SCOPED_TRACE(name);
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            edit_in_dialog(d);
            end(d);
        });
        EXPECT_FALSE(in->configure());
        EXPECT_EQ(texts(), before);
    }
}

} // namespace
