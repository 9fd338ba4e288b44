/*
 * Turns key codes, events and actions into the texts of the binding lists. Each row pairs an
 * event's name with its action's name, the event coming from the key table or from the attached
 * devices. Unknown keys and actions give empty text, so a row is still made for them.
 */
#include "frontend/input_names.h"

#include "frontend/bind_list.h"
#include "frontend/dinput.h"

// Indexed by the low three bits of an action, so the order has to stay that of the joypad bits.
const char* const pad_button_names[8] = {"A",  "B",    "Select", "Start",
                                         "Up", "Down", "Left",   "Right"};
// Indexed by the action less action_rewind_toggle; a new command action needs its name at the
// matching place.
const char* const command_names[6] = {"Rewind (toggle)",         "Rewind (hold)",
                                      "Fast forward (toggle)",   "Fast forward (hold)",
                                      "Toggle pad 1 rapid fire", "Toggle pad 2 rapid fire"};

namespace {

// Codes are compared as full values below, so extended keys keep bit 7: 0x1C is Enter and 0x9C is
// Num Enter.
struct key_name_t {
    uint8_t code;
    const char* name;
};

// Set-1 scan codes; 0x80 and up are the E0-prefixed keys.
constexpr key_name_t key_names[] = {
    {0x01, "Esc"},
    {0x02, "1"},
    {0x03, "2"},
    {0x04, "3"},
    {0x05, "4"},
    {0x06, "5"},
    {0x07, "6"},
    {0x08, "7"},
    {0x09, "8"},
    {0x0A, "9"},
    {0x0B, "0"},
    {0x0C, "-"},
    {0x0D, "="},
    {0x0E, "Backspace"},
    {0x0F, "Tab"},
    {0x10, "Q"},
    {0x11, "W"},
    {0x12, "E"},
    {0x13, "R"},
    {0x14, "T"},
    {0x15, "Y"},
    {0x16, "U"},
    {0x17, "I"},
    {0x18, "O"},
    {0x19, "P"},
    {0x1A, "["},
    {0x1B, "]"},
    {0x1C, "Enter"},
    {0x1D, "Left Ctrl"},
    {0x1E, "A"},
    {0x1F, "S"},
    {0x20, "D"},
    {0x21, "F"},
    {0x22, "G"},
    {0x23, "H"},
    {0x24, "J"},
    {0x25, "K"},
    {0x26, "L"},
    {0x27, ";"},
    {0x28, "'"},
    {0x29, "`"},
    {0x2A, "Left Shift"},
    {0x2B, "\\"},
    {0x2C, "Z"},
    {0x2D, "X"},
    {0x2E, "C"},
    {0x2F, "V"},
    {0x30, "B"},
    {0x31, "N"},
    {0x32, "M"},
    {0x33, ","},
    {0x34, "."},
    {0x35, "/"},
    {0x36, "Right Shift"},
    {0x37, "Num *"},
    {0x38, "Left Alt"},
    {0x39, "Space"},
    {0x3A, "Caps Lock"},
    {0x3B, "F1"},
    {0x3C, "F2"},
    {0x3D, "F3"},
    {0x3E, "F4"},
    {0x3F, "F5"},
    {0x40, "F6"},
    {0x41, "F7"},
    {0x42, "F8"},
    {0x43, "F9"},
    {0x44, "F10"},
    {0x45, "Num Lock"},
    {0x46, "Scroll Lock"},
    {0x47, "Num 7"},
    {0x48, "Num 8"},
    {0x49, "Num 9"},
    {0x4A, "Num -"},
    {0x4B, "Num 4"},
    {0x4C, "Num 5"},
    {0x4D, "Num 6"},
    {0x4E, "Num +"},
    {0x4F, "Num 1"},
    {0x50, "Num 2"},
    {0x51, "Num 3"},
    {0x52, "Num 0"},
    {0x53, "Num Del"},
    {0x56, "102nd key"},
    {0x57, "F11"},
    {0x58, "F12"},
    {0x64, "F13"},
    {0x65, "F14"},
    {0x66, "F15"},
    {0x70, "Kana"},
    {0x73, "Ro"},
    {0x79, "Convert"},
    {0x7B, "No Convert"},
    {0x7D, "Yen"},
    {0x8D, "Num ="},
    {0x9C, "Num Enter"},
    {0x9D, "Right Ctrl"},
    {0xA0, "Mute"},
    {0xAE, "Volume Down"},
    {0xB0, "Volume Up"},
    {0xB5, "Num /"},
    {0xB7, "Print Screen"},
    {0xB8, "Right Alt"},
    {0xC5, "Pause"},
    {0xC7, "Home"},
    {0xC8, "Up"},
    {0xC9, "Page Up"},
    {0xCB, "Left"},
    {0xCD, "Right"},
    {0xCF, "End"},
    {0xD0, "Down"},
    {0xD1, "Page Down"},
    {0xD2, "Insert"},
    {0xD3, "Delete"},
    {0xDB, "Left Windows"},
    {0xDC, "Right Windows"},
    {0xDD, "Application"},
};

} // namespace

// A linear search is enough for a table this small. An unlisted code gives an empty string and not
// null, because event_name builds a std::string from the result.
const char* key_name(int32_t key) {
    for (const key_name_t& k : key_names)
        if (k.code == key) return k.name;
    return "";
}

// Action 10 is "Pad 2 Select": it is not below 8, and 10 & 7 is 2.
std::string action_name(int32_t action) {
    if (action >= 0 && action < 16)
        return std::string(action < 8 ? "Pad 1 " : "Pad 2 ") + pad_button_names[action & 7];
    // Action 18 takes entry 2, "Fast forward (toggle)".
    if (action >= action_rewind_toggle && action < action_count)
        return command_names[action - action_rewind_toggle];
    return std::string();
}

// For a key the pressed state in id is ignored, so press and release have the same name.
std::string event_name(const input_event_t& e, const dinput& devices) {
    if (e.kind == event_keyboard) return key_name(e.code);
    std::string name = devices.joystick_name(e.id);
    // Bindings outlive an unplugged pad, so a device without a name still needs a readable row.
    if (name.empty()) name = "Unknown joystick";
    switch (e.code) {
    case control_button: return name + " button " + std::to_string(e.index);
    case control_hat:
        // The escape is the degree sign; a hat at 90 on index 0 reads "pov 0 90°" after the device
        // name.
        return name + " pov " + std::to_string(e.index) + " " + std::to_string(e.value) + "\u00B0";
    case control_axis:
        // Value 1 is axis_minimum and shows as "-"; other values show as "+".
        return name + " axis " + std::to_string(e.index) + " " + (e.value == 1 ? "-" : "+");
    }
    // A control of no known kind is shown by its device name alone.
    return name;
}

// Row i belongs to binding i, so a dialog can use a row's number as the binding's index.
std::vector<binding_text_t> binding_texts(const bind_list& bindings, const dinput& devices) {
    std::vector<binding_text_t> rows;
    for (int i = 0; i < bindings.count(); i++) {
        input_event_t e;
        int32_t action;
        bindings.get(i, e, action);
        rows.push_back({event_name(e, devices), action_name(action)});
    }
    return rows;
}
