// The texts the dialogs show for events and actions.
#pragma once

#include <string>
#include <vector>

#include "frontend/input_event.h"

class bind_list;
class dinput;

// The name of a key code, empty for a code that names no key.
const char* key_name(int32_t key);
// "Pad 1 A", ..., "Toggle pad 2 rapid fire"; empty outside 0-21.
std::string action_name(int32_t action);
// A key's name, or the joystick's name (devices know it, "Unknown joystick"
// when it is not attached) and the control: "button 3", "pov 0 90°", "axis 1 -".
std::string event_name(const input_event_t& e, const dinput& devices);

struct binding_text_t {
    std::string event;
    std::string action;
};
// One row per binding, in binding order.
std::vector<binding_text_t> binding_texts(const bind_list& bindings, const dinput& devices);

// The button names in joypad bit order, and the command names of actions 16-21.
extern const char* const pad_button_names[8];
extern const char* const command_names[6];
