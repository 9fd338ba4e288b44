/*
 * Implements the input source that plays back queued events, and the generic pad layout used for
 * its joysticks. Events gather in queued_ through queue and set_active until poll hands them out
 * in events_. Keys pressed are remembered in held_keys_, so that losing the focus can release
 * them. Joysticks hold references in the container given to init.
 */
#include "frontend/dinput.h"

#include <algorithm>

const char err_enumerating_joysticks[] = "Enumerating joysticks";

void generic_pad_events(int device_id, int buttons, int hats, int axes, input_event_t pad[8]) {
    for (int i = 0; i < 8; i++) pad[i] = input_event_t{-1, 0, 0, 0, 0};
    // A pad with two buttons fills only A and B; Select and Start keep kind -1.
    for (int b = 0; b < 4 && b < buttons && b < joystick_buttons; b++)
        pad[pad_a + b] = joystick_event(device_id, control_button, b, 1);
    if (hats > 0) {
        // Hat positions are angles in degrees, clockwise from up.
        pad[pad_up] = joystick_event(device_id, control_hat, 0, 0);
        pad[pad_down] = joystick_event(device_id, control_hat, 0, 180);
        pad[pad_left] = joystick_event(device_id, control_hat, 0, 270);
        pad[pad_right] = joystick_event(device_id, control_hat, 0, 90);
    } else if (axes >= 2) {
        // Axis 1 is the vertical one, with its minimum at the top.
        pad[pad_up] = joystick_event(device_id, control_axis, 1, axis_minimum);
        pad[pad_down] = joystick_event(device_id, control_axis, 1, axis_maximum);
        pad[pad_left] = joystick_event(device_id, control_axis, 0, axis_minimum);
        pad[pad_right] = joystick_event(device_id, control_axis, 0, axis_maximum);
    }
}

dinput_i_null::~dinput_i_null() {
    // guids_ is null if init was never called.
    if (guids_)
        for (const joystick& j : joysticks_) guids_->release(j.guid);
}

emu_error_t dinput_i_null::init(guid_container& guids) {
    guids_ = &guids;
    return nullptr;
}

const std::vector<input_event_t>& dinput_i_null::poll() {
    // Swapping before clearing hands over the new events and discards those of the previous poll,
    // whose reference now shows the new list.
    events_.swap(queued_);
    queued_.clear();
    return events_;
}

void dinput_i_null::set_active(bool active) {
    active_ = active;
    if (!active) {
        // Goes straight into queued_, because queue would drop a key event now that active_ is
        // false.
        for (int32_t key : held_keys_) queued_.push_back(key_event(key, false));
        held_keys_.clear();
    }
}

void dinput_i_null::queue(const input_event_t& e) {
    if (e.kind == event_keyboard) {
        if (!active_) return;
        auto held = std::find(held_keys_.begin(), held_keys_.end(), e.code);
        // A repeated press is still queued but remembered once, so deactivation releases the key
        // once.
        if (e.id && held == held_keys_.end()) held_keys_.push_back(e.code);
        if (!e.id && held != held_keys_.end()) held_keys_.erase(held);
    }
    queued_.push_back(e);
}

std::string dinput_i_null::joystick_name(int device_id) const {
    for (const joystick& j : joysticks_)
        if (j.device_id == device_id) return j.name;
    return std::string();
}

bool dinput_i_null::first_joystick_pad(input_event_t pad[8]) const {
    if (joysticks_.empty()) return false;
    const joystick& j = joysticks_.front();
    generic_pad_events(j.device_id, j.buttons, j.hats, j.axes, pad);
    return true;
}

int dinput_i_null::attach_joystick(const guid_t& guid, const std::string& name, int buttons,
                                   int hats, int axes) {
    // Without a container there is nothing to number the device, so it gets -1.
    int id = guids_ ? guids_->add(guid) : -1;
    joysticks_.push_back({id, guid, name, buttons, hats, axes});
    return id;
}

void dinput_i_null::detach_joystick(int device_id) {
    for (size_t i = 0; i < joysticks_.size(); i++) {
        if (joysticks_[i].device_id == device_id) {
            // Must precede the erase, which destroys the GUID being passed.
            if (guids_) guids_->release(joysticks_[i].guid);
            joysticks_.erase(joysticks_.begin() + long(i));
            return;
        }
    }
}
