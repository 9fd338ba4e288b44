// The keyboard of one Qt window and the joysticks through SDL's joystick
// layer, as events for the bindings.
//
// Keys come from an application-wide event filter that keeps the key events
// of the window's widgets, so that keys the window's shortcuts take still
// reach the bindings. Auto-repeat is dropped; a key counts once however many
// widgets the event passes on its way up.
//
// Joysticks are read from SDL's state on every poll, which also picks up pads
// plugged in or pulled since the last one. Nothing here reads SDL's event
// queue, so any number of these (the main window's, the configuration
// dialog's) share the pads without taking events from each other.
#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "frontend/dinput.h"

class dinput_i_sdl : public dinput {
public:
    // Reads the keys of window and its children. With swallow_keys, no widget
    // of the window sees a key event, nor does any shortcut fire: the input
    // dialog captures Tab, Enter and Esc instead of acting on them.
    dinput_i_sdl(QWidget* window, bool swallow_keys);
    ~dinput_i_sdl() override;

    // "Enumerating joysticks" when SDL's joystick layer cannot start.
    emu_error_t init(guid_container& guids) override;
    const std::vector<input_event_t>& poll() override;
    void set_active(bool active) override;
    std::string joystick_name(int device_id) const override;
    bool first_joystick_pad(input_event_t pad[8]) const override;

    // A key of the window went down or up (from the event filter).
    void key_changed(int32_t key, bool pressed);
    // Lets go of every key held, as if each were released.
    void release_keys();

private:
    struct joystick;
    class key_filter;

    void open_new_joysticks();
    void drop_detached_joysticks();
    void read_joystick(joystick& j);

    QPointer<QWidget> window_;
    std::unique_ptr<key_filter> filter_;
    guid_container* guids_ = nullptr;
    bool sdl_ready_ = false;
    bool active_ = true;

    // Key changes since the last poll. Past the limit (a long pause with no
    // poll) only the keys' final states are reported.
    static constexpr size_t max_pending_keys = 128;
    std::vector<input_event_t> pending_keys_;
    bool keys_overflowed_ = false;
    bool held_[256] = {};
    bool reported_[256] = {};

    std::vector<joystick> joysticks_;
    std::vector<int32_t> unopenable_; // SDL instance ids that failed to open
    std::vector<input_event_t> events_;
};
