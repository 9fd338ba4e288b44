#include "frontend/platform/key_codes.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {

struct code_pair_t {
    int from;
    uint8_t code;
};

// evdev codes 1-88 are the set-1 codes themselves (84 and 85 name no key of a
// PC keyboard); the keys past them are the E0-prefixed ones and a few others.
constexpr code_pair_t evdev_codes[] = {
    {89, 0x73},  // Ro
    {92, 0x79},  // Henkan
    {93, 0x70},  // Katakana/Hiragana
    {94, 0x7B},  // Muhenkan
    {96, 0x9C},  // KP Enter
    {97, 0x9D},  // Right Ctrl
    {98, 0xB5},  // KP /
    {99, 0xB7},  // Print Screen
    {100, 0xB8}, // Right Alt
    {102, 0xC7}, // Home
    {103, 0xC8}, // Up
    {104, 0xC9}, // Page Up
    {105, 0xCB}, // Left
    {106, 0xCD}, // Right
    {107, 0xCF}, // End
    {108, 0xD0}, // Down
    {109, 0xD1}, // Page Down
    {110, 0xD2}, // Insert
    {111, 0xD3}, // Delete
    {113, 0xA0}, // Mute
    {114, 0xAE}, // Volume Down
    {115, 0xB0}, // Volume Up
    {117, 0x8D}, // KP =
    {119, 0xC5}, // Pause
    {124, 0x7D}, // Yen
    {125, 0xDB}, // Left Windows
    {126, 0xDC}, // Right Windows
    {127, 0xDD}, // Application (menu)
    {183, 0x64}, // F13
    {184, 0x65}, // F14
    {185, 0x66}, // F15
};

// Keys Qt names the same whether or not they came from the keypad. Left and
// right Shift, Ctrl and Alt cannot be told apart from the Qt key: they give
// the left ones.
constexpr code_pair_t qt_codes[] = {
    {Qt::Key_Escape, 0x01},
    {Qt::Key_1, 0x02},
    {Qt::Key_Exclam, 0x02},
    {Qt::Key_2, 0x03},
    {Qt::Key_At, 0x03},
    {Qt::Key_3, 0x04},
    {Qt::Key_NumberSign, 0x04},
    {Qt::Key_4, 0x05},
    {Qt::Key_Dollar, 0x05},
    {Qt::Key_5, 0x06},
    {Qt::Key_Percent, 0x06},
    {Qt::Key_6, 0x07},
    {Qt::Key_AsciiCircum, 0x07},
    {Qt::Key_7, 0x08},
    {Qt::Key_Ampersand, 0x08},
    {Qt::Key_8, 0x09},
    {Qt::Key_Asterisk, 0x09},
    {Qt::Key_9, 0x0A},
    {Qt::Key_ParenLeft, 0x0A},
    {Qt::Key_0, 0x0B},
    {Qt::Key_ParenRight, 0x0B},
    {Qt::Key_Minus, 0x0C},
    {Qt::Key_Underscore, 0x0C},
    {Qt::Key_Equal, 0x0D},
    {Qt::Key_Plus, 0x0D},
    {Qt::Key_Backspace, 0x0E},
    {Qt::Key_Tab, 0x0F},
    {Qt::Key_Backtab, 0x0F},
    {Qt::Key_Q, 0x10},
    {Qt::Key_W, 0x11},
    {Qt::Key_E, 0x12},
    {Qt::Key_R, 0x13},
    {Qt::Key_T, 0x14},
    {Qt::Key_Y, 0x15},
    {Qt::Key_U, 0x16},
    {Qt::Key_I, 0x17},
    {Qt::Key_O, 0x18},
    {Qt::Key_P, 0x19},
    {Qt::Key_BracketLeft, 0x1A},
    {Qt::Key_BraceLeft, 0x1A},
    {Qt::Key_BracketRight, 0x1B},
    {Qt::Key_BraceRight, 0x1B},
    {Qt::Key_Return, 0x1C},
    {Qt::Key_Control, 0x1D},
    {Qt::Key_A, 0x1E},
    {Qt::Key_S, 0x1F},
    {Qt::Key_D, 0x20},
    {Qt::Key_F, 0x21},
    {Qt::Key_G, 0x22},
    {Qt::Key_H, 0x23},
    {Qt::Key_J, 0x24},
    {Qt::Key_K, 0x25},
    {Qt::Key_L, 0x26},
    {Qt::Key_Semicolon, 0x27},
    {Qt::Key_Colon, 0x27},
    {Qt::Key_Apostrophe, 0x28},
    {Qt::Key_QuoteDbl, 0x28},
    {Qt::Key_QuoteLeft, 0x29},
    {Qt::Key_AsciiTilde, 0x29},
    {Qt::Key_Shift, 0x2A},
    {Qt::Key_Backslash, 0x2B},
    {Qt::Key_Bar, 0x2B},
    {Qt::Key_Z, 0x2C},
    {Qt::Key_X, 0x2D},
    {Qt::Key_C, 0x2E},
    {Qt::Key_V, 0x2F},
    {Qt::Key_B, 0x30},
    {Qt::Key_N, 0x31},
    {Qt::Key_M, 0x32},
    {Qt::Key_Comma, 0x33},
    {Qt::Key_Less, 0x33},
    {Qt::Key_Period, 0x34},
    {Qt::Key_Greater, 0x34},
    {Qt::Key_Slash, 0x35},
    {Qt::Key_Question, 0x35},
    {Qt::Key_Alt, 0x38},
    {Qt::Key_Space, 0x39},
    {Qt::Key_CapsLock, 0x3A},
    {Qt::Key_F1, 0x3B},
    {Qt::Key_F2, 0x3C},
    {Qt::Key_F3, 0x3D},
    {Qt::Key_F4, 0x3E},
    {Qt::Key_F5, 0x3F},
    {Qt::Key_F6, 0x40},
    {Qt::Key_F7, 0x41},
    {Qt::Key_F8, 0x42},
    {Qt::Key_F9, 0x43},
    {Qt::Key_F10, 0x44},
    {Qt::Key_NumLock, 0x45},
    {Qt::Key_ScrollLock, 0x46},
    {Qt::Key_F11, 0x57},
    {Qt::Key_F12, 0x58},
    {Qt::Key_F13, 0x64},
    {Qt::Key_F14, 0x65},
    {Qt::Key_F15, 0x66},
    {Qt::Key_VolumeMute, 0xA0},
    {Qt::Key_VolumeDown, 0xAE},
    {Qt::Key_VolumeUp, 0xB0},
    {Qt::Key_Print, 0xB7},
    {Qt::Key_SysReq, 0xB7},
    {Qt::Key_AltGr, 0xB8},
    {Qt::Key_Pause, 0xC5},
    {Qt::Key_Home, 0xC7},
    {Qt::Key_Up, 0xC8},
    {Qt::Key_PageUp, 0xC9},
    {Qt::Key_Left, 0xCB},
    {Qt::Key_Right, 0xCD},
    {Qt::Key_End, 0xCF},
    {Qt::Key_Down, 0xD0},
    {Qt::Key_PageDown, 0xD1},
    {Qt::Key_Insert, 0xD2},
    {Qt::Key_Delete, 0xD3},
    {Qt::Key_Meta, 0xDB},
    {Qt::Key_Super_L, 0xDB},
    {Qt::Key_Super_R, 0xDC},
    {Qt::Key_Menu, 0xDD},
};

// Keys from the keypad: with Num Lock on they are digits and signs, with it
// off the cursor keys they double as.
constexpr code_pair_t qt_keypad_codes[] = {
    {Qt::Key_7, 0x47},      {Qt::Key_Home, 0x47},     {Qt::Key_8, 0x48},
    {Qt::Key_Up, 0x48},     {Qt::Key_9, 0x49},        {Qt::Key_PageUp, 0x49},
    {Qt::Key_Minus, 0x4A},  {Qt::Key_4, 0x4B},        {Qt::Key_Left, 0x4B},
    {Qt::Key_5, 0x4C},      {Qt::Key_Clear, 0x4C},    {Qt::Key_6, 0x4D},
    {Qt::Key_Right, 0x4D},  {Qt::Key_Plus, 0x4E},     {Qt::Key_1, 0x4F},
    {Qt::Key_End, 0x4F},    {Qt::Key_2, 0x50},        {Qt::Key_Down, 0x50},
    {Qt::Key_3, 0x51},      {Qt::Key_PageDown, 0x51}, {Qt::Key_0, 0x52},
    {Qt::Key_Insert, 0x52}, {Qt::Key_Period, 0x53},   {Qt::Key_Comma, 0x53},
    {Qt::Key_Delete, 0x53}, {Qt::Key_Asterisk, 0x37}, {Qt::Key_Enter, 0x9C},
    {Qt::Key_Slash, 0xB5},  {Qt::Key_Equal, 0x8D},
};

int32_t look_up(const code_pair_t* table, size_t n, int from) {
    for (size_t i = 0; i < n; i++)
        if (table[i].from == from) return table[i].code;
    return 0;
}

// xcb and Wayland report the XKB key code, which is the evdev code plus 8;
// other platforms (and synthetic events) give nothing usable.
bool native_codes_are_xkb() {
    static const bool xkb = [] {
        QString name = QGuiApplication::platformName();
        return name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
    }();
    return xkb;
}

} // namespace

int32_t key_code_from_evdev(uint32_t evdev) {
    if (evdev >= 1 && evdev <= 88 && evdev != 84 && evdev != 85) return int32_t(evdev);
    return look_up(evdev_codes, std::size(evdev_codes), int(evdev));
}

int32_t key_code_from_qt(int qt_key, bool keypad) {
    if (keypad)
        if (int32_t code = look_up(qt_keypad_codes, std::size(qt_keypad_codes), qt_key))
            return code;
    if (qt_key == Qt::Key_Enter) return 0x9C; // Enter is the keypad's, Return the main one
    return look_up(qt_codes, std::size(qt_codes), qt_key);
}

int32_t key_code_of(const QKeyEvent& e) {
    if (native_codes_are_xkb() && e.nativeScanCode() > 8)
        if (int32_t code = key_code_from_evdev(e.nativeScanCode() - 8)) return code;
    return key_code_from_qt(e.key(), e.modifiers() & Qt::KeypadModifier);
}
