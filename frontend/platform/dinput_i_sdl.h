// The keyboard of one Qt window (keyboard_qt) and the joysticks through SDL's
// joystick layer, as events for the bindings.
//
// Joysticks are read from SDL's state on every poll, which also picks up pads
// plugged in or pulled since the last one. Nothing here reads SDL's event
// queue, so any number of these (the main window's, the configuration
// dialog's) share the pads without taking events from each other.
#pragma once

#include <vector>

#include "frontend/dinput.h"
#include "frontend/platform/keyboard_qt.h"

class QWidget;

class dinput_i_sdl : public dinput {
public:
    // Reads the keys of window and its children; swallow_keys as for
    // keyboard_qt.
    dinput_i_sdl(QWidget* window, bool swallow_keys);
    ~dinput_i_sdl() override;

    // "Enumerating joysticks" when SDL's joystick layer cannot start.
    emu_error_t init(guid_container& guids) override;
    const std::vector<input_event_t>& poll() override;
    void set_active(bool active) override;
    std::string joystick_name(int device_id) const override;
    bool first_joystick_pad(input_event_t pad[8]) const override;

private:
    struct joystick;

    void open_new_joysticks();
    void read_button_events();
    void drop_detached_joysticks();
    void read_joystick(joystick& j);

    keyboard_qt keyboard_;
    guid_container* guids_ = nullptr;
    bool sdl_ready_ = false;

    std::vector<joystick> joysticks_;
    std::vector<int32_t> unopenable_; // SDL instance ids that failed to open
    std::vector<input_event_t> events_;
};
