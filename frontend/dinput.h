// The devices under the bindings: the keyboard and the joysticks, polled into
// a list of events. dinput_i_sdl reads the window's keys and SDL's joysticks;
// dinput_i_null has no devices and plays back events a test queues.
#pragma once

#include <string>
#include <vector>

#include "core/nes_types.h"
#include "frontend/guid_container.h"
#include "frontend/input_event.h"

// The one device failure left on this system: no joystick layer at all.
extern const char err_enumerating_joysticks[]; // "Enumerating joysticks"

class dinput {
public:
    virtual ~dinput() = default;

    // Opens the devices. Joysticks take their device ids (and a reference to
    // their GUIDs) from guids, which must outlive this object.
    virtual emu_error_t init(guid_container& guids) = 0;
    // The events since the last poll, oldest first; valid until the next poll.
    virtual const std::vector<input_event_t>& poll() = 0;
    // The keyboard is read only while active; becoming inactive releases
    // every key held, so that no button stays down after the focus left.
    virtual void set_active(bool active) = 0;
    // The name of an attached joystick, empty when no joystick has that id.
    virtual std::string joystick_name(int device_id) const = 0;
    // The events that sit at A, B, Select, Start, Up, Down, Left and Right
    // (joypad bit order) on the first attached joystick; an entry of kind -1
    // where the pad has nothing there. False when no joystick is attached.
    virtual bool first_joystick_pad(input_event_t pad[8]) const = 0;
};

// The layout of a pad that names nothing: A, B, Select and Start on its first
// four buttons, the directions on its first hat, or on axes 0 and 1 without a
// hat.
void generic_pad_events(int device_id, int buttons, int hats, int axes, input_event_t pad[8]);

class dinput_i_null : public dinput {
public:
    ~dinput_i_null() override;
    emu_error_t init(guid_container& guids) override;
    const std::vector<input_event_t>& poll() override;
    void set_active(bool active) override;
    std::string joystick_name(int device_id) const override;
    bool first_joystick_pad(input_event_t pad[8]) const override;

    // For tests: an event delivered by the next poll. Key events are kept
    // only while active, and held keys are released as on a real keyboard.
    void queue(const input_event_t& e);
    // For tests: a joystick with buttons, hats and axes, as the layout of
    // first_joystick_pad sees it; returns its device id.
    int attach_joystick(const guid_t& guid, const std::string& name, int buttons = 4, int hats = 1,
                        int axes = 2);
    void detach_joystick(int device_id);

private:
    struct joystick {
        int device_id;
        guid_t guid;
        std::string name;
        int buttons, hats, axes;
    };
    guid_container* guids_ = nullptr;
    std::vector<joystick> joysticks_;
    std::vector<input_event_t> queued_;
    std::vector<input_event_t> events_;
    std::vector<int32_t> held_keys_;
    bool active_ = true;
};
