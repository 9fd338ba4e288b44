/*
 * Checks the translation of keyboard input into the one-byte codes that bindings store, with 0 for
 * no key. Two tests feed tables of plain numbers to key_code_from_evdev and key_code_from_qt, and
 * the last passes whole QKeyEvents to key_code_of, which has to choose between the native code and
 * the Qt key. Keys that share a base code are told apart by the top bit: Enter is 0x1C and keypad
 * Enter 0x1C + 0x80 = 0x9C.
 */
#include "frontend/platform/key_codes.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include "frontend/input_names.h"

namespace {

// Up to 88 the keys listed keep their number, as 44 is 0x2C for Z. From 96 on the two numberings
// part, so 103 becomes 0xC8. Gaps such as 84 and numbers beyond the table must give 0, not read
// out of bounds.
TEST(KeyCodes, EvdevCodesBecomeSetOneCodes) {
    struct Case {
        const char* name;
        uint32_t evdev;
        int32_t code;
    };
    const Case cases[] = {
        {"Esc", 1, 0x01},
        {"Tab", 15, 0x0F},
        {"Enter", 28, 0x1C},
        {"Left Ctrl", 29, 0x1D},
        {"Left Shift", 42, 0x2A},
        {"Z", 44, 0x2C},
        {"Right Shift", 54, 0x36},
        {"F10", 68, 0x44},
        {"Num Lock", 69, 0x45},
        {"keypad 7", 71, 0x47},
        {"keypad .", 83, 0x53},
        {"102nd key", 86, 0x56},
        {"F11", 87, 0x57},
        {"F12", 88, 0x58},
        {"keypad Enter", 96, 0x9C},
        {"Right Ctrl", 97, 0x9D},
        {"keypad /", 98, 0xB5},
        {"Print Screen", 99, 0xB7},
        {"Right Alt", 100, 0xB8},
        {"Home", 102, 0xC7},
        {"Up", 103, 0xC8},
        {"Page Up", 104, 0xC9},
        {"Left", 105, 0xCB},
        {"Right", 106, 0xCD},
        {"End", 107, 0xCF},
        {"Down", 108, 0xD0},
        {"Page Down", 109, 0xD1},
        {"Insert", 110, 0xD2},
        {"Delete", 111, 0xD3},
        {"Pause", 119, 0xC5},
        {"Left Windows", 125, 0xDB},
        {"Right Windows", 126, 0xDC},
        {"Menu", 127, 0xDD},
        {"no key", 0, 0},
        {"unused code", 84, 0},
        {"past the table", 240, 0},
        {"far past", 100000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key_code_from_evdev(c.evdev), c.code);
    }
    // Every key that translates has a name in the dialog.
    for (uint32_t evdev = 0; evdev < 256; evdev++) {
        int32_t code = key_code_from_evdev(evdev);
        if (code) {
            EXPECT_STRNE(key_name(code), "") << "evdev " << evdev;
        }
    }
}

// The keypad flag matters only where two keys share a Qt key. Up is 0xC8 without it and 0x48 with
// it, and an asterisk is the 8 key (0x09) or keypad * (0x37). X gives 0x2D either way, and
// Key_Enter gives 0x9C even without the flag.
TEST(KeyCodes, QtKeysBecomeSetOneCodes) {
    struct Case {
        const char* name;
        int key;
        bool keypad;
        int32_t code;
    };
    const Case cases[] = {
        {"Tab", Qt::Key_Tab, false, 0x0F},
        {"Shift+Tab", Qt::Key_Backtab, false, 0x0F},
        {"Return", Qt::Key_Return, false, 0x1C},
        {"keypad Enter", Qt::Key_Enter, true, 0x9C},
        {"Enter without the keypad flag", Qt::Key_Enter, false, 0x9C},
        {"Esc", Qt::Key_Escape, false, 0x01},
        {"F10", Qt::Key_F10, false, 0x44},
        {"Up", Qt::Key_Up, false, 0xC8},
        {"Left", Qt::Key_Left, false, 0xCB},
        {"keypad Up (Num Lock off)", Qt::Key_Up, true, 0x48},
        {"keypad 8", Qt::Key_8, true, 0x48},
        {"8", Qt::Key_8, false, 0x09},
        {"shifted 8", Qt::Key_Asterisk, false, 0x09},
        {"keypad *", Qt::Key_Asterisk, true, 0x37},
        {"keypad /", Qt::Key_Slash, true, 0xB5},
        {"X", Qt::Key_X, false, 0x2D},
        {"Space", Qt::Key_Space, false, 0x39},
        {"Backspace", Qt::Key_Backspace, false, 0x0E},
        {"Shift", Qt::Key_Shift, false, 0x2A},
        {"AltGr", Qt::Key_AltGr, false, 0xB8},
        {"a key of the keypad only by the flag", Qt::Key_X, true, 0x2D},
        {"unknown", Qt::Key_unknown, false, 0},
        {"a key no PC keyboard has", Qt::Key_LaunchMail, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key_code_from_qt(c.key, c.keypad), c.code);
    }
}

// xcb and Wayland give the key's XKB code (evdev + 8), which wins over the Qt
// key; other platforms' native codes mean nothing, and the Qt key decides.
// Events without a native code always go by the Qt key.
TEST(KeyCodes, NativeCodesOnlyWhereThePlatformHasXkbCodes) {
    const QString platform = QGuiApplication::platformName();
    const bool xkb =
        platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
    // The native code and the Qt key disagree on purpose, so the result shows which was used: 17 -
    // 8 = 9 gives 0x09, while Key_5 with the keypad flag gives 0x4C.
    QKeyEvent native(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, 9 + 8, 0, 0);
    EXPECT_EQ(key_code_of(native), xkb ? 0x09 : 0x4C) << platform.toStdString();
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(key_code_of(plain), 0x1C);
    // 92 - 8 = 84, which translates to 0, so Up must come from the Qt key. The expected value is
    // the same on every platform.
    QKeyEvent unknown_native(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, 84 + 8, 0, 0);
    EXPECT_EQ(key_code_of(unknown_native), 0xC8) << "a native code with no key falls back";
}

} // namespace
