// Key, button, hat and axis events, and the bindings that turn them into the
// joypad buttons and commands. Both are plain records of 32-bit words, as the
// configuration dialog captures them and input.cfg stores them.
#pragma once

#include <cstdint>

constexpr int32_t event_keyboard = 0, event_joystick = 1;
// Joystick controls.
constexpr int32_t control_axis = 0, control_button = 1, control_hat = 2;
// Axis values: centred, or pushed past the dead zone towards either end.
constexpr int32_t axis_centred = 0, axis_minimum = 1, axis_maximum = 2;
constexpr int32_t hat_centred = -1; // other hat values are degrees, 0 up, 90 right

constexpr int joystick_axes = 8; // X, Y, Z, Rx, Ry, Rz, slider 0, slider 1
constexpr int joystick_buttons = 32;
constexpr int joystick_hats = 4;

struct input_event_t {
    int32_t kind;  // event_keyboard or event_joystick
    int32_t id;    // keyboard: 1 pressed, 0 released; joystick: its device id
    int32_t code;  // keyboard: the key code; joystick: the control
    int32_t index; // joystick: which axis, button or hat; keyboard: 0
    int32_t value; // joystick: axis value, button 1 pressed / 0 released, hat
                   // degrees or hat_centred; keyboard: 0
    bool operator==(const input_event_t&) const = default;
};
static_assert(sizeof(input_event_t) == 20);

// Key codes are the PC keyboard's set-1 scan codes with bit 7 set for the
// extended (E0-prefixed) keys, so input.cfg means the same keys on every
// system.
constexpr input_event_t key_event(int32_t key, bool pressed) {
    return {event_keyboard, pressed ? 1 : 0, key, 0, 0};
}
constexpr input_event_t joystick_event(int32_t device_id, int32_t control, int32_t index,
                                       int32_t value) {
    return {event_joystick, device_id, control, index, value};
}

// A press rather than a letting go: what the configuration dialog captures.
constexpr bool is_press(const input_event_t& e) {
    if (e.kind == event_keyboard) return e.id != 0;
    switch (e.code) {
    case control_axis: return e.value != axis_centred;
    case control_button: return e.value == 1;
    case control_hat: return e.value != hat_centred;
    }
    return false;
}

// Actions 0-7 are pad 1's buttons in joypad bit order, 8-15 pad 2's.
constexpr int32_t action_pad1_a = 0, action_pad2_a = 8, action_rewind_toggle = 16,
                  action_rewind_hold = 17, action_fast_forward_toggle = 18,
                  action_fast_forward_hold = 19, action_rapid_fire_1 = 20, action_rapid_fire_2 = 21,
                  action_count = 22;
// Joypad bits (and the offsets of a pad's actions from its first).
constexpr int32_t pad_a = 0, pad_b = 1, pad_select = 2, pad_start = 3, pad_up = 4, pad_down = 5,
                  pad_left = 6, pad_right = 7;

struct binding_t {
    int32_t action;
    input_event_t event;
};
static_assert(sizeof(binding_t) == 24);
