// Key codes for input.cfg from the window system's key events. input.cfg
// stores PC set-1 scan codes (bit 7 for the E0-prefixed keys), so a file
// moves between systems; the evdev code under the key is translated where
// the platform gives it, the Qt key otherwise.
#pragma once

#include <cstdint>

class QKeyEvent;

// The set-1 code of a Linux evdev key code; 0 for a key that has none.
int32_t key_code_from_evdev(uint32_t evdev);
// The set-1 code of a Qt key, keypad set when the key came from the keypad;
// 0 for a key that has none. Shifted symbols give their key's code, as on a
// US layout.
int32_t key_code_from_qt(int qt_key, bool keypad);
// The set-1 code of a key event; 0 when it names no key.
int32_t key_code_of(const QKeyEvent& e);
