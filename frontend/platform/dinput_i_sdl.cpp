#include "frontend/platform/dinput_i_sdl.h"

#include <algorithm>

#include <SDL.h>

struct dinput_i_sdl::joystick {
    SDL_Joystick* handle;
    SDL_JoystickID instance;
    int device_id;
    guid_t guid;
    std::string name;
    int axes, buttons, hats; // as many as events can name
    int32_t centre[joystick_axes];
    int32_t axis_value[joystick_axes]; // the values last reported
    uint32_t buttons_down;
    int32_t hat_value[joystick_hats];
};

namespace {

// SDL's hat bits (up 1, right 2, down 4, left 8) as degrees clockwise from
// up; opposite bits together cannot happen on a real hat and count as centred.
constexpr int16_t hat_degrees[16] = {-1,  0,   90, 45, 180, -1, 135, -1,
                                     270, 315, -1, -1, 225, -1, -1,  -1};

// The axis dead zone: 8192 of 10000 parts of the half range, measured from
// the centre the axis had when its pad was opened.
int32_t axis_value_of(int32_t position, int32_t centre) {
    int64_t d = int64_t(position) - centre;
    if ((d < 0 ? -d : d) * 10000 <= int64_t(8192) * 32767) return axis_centred;
    return d < 0 ? axis_minimum : axis_maximum;
}

int device_index_of(SDL_JoystickID instance) {
    for (int i = 0, n = SDL_NumJoysticks(); i < n; i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) return i;
    return -1;
}

// SDL's GUID names a model (bus, vendor, product, version), so two pads of
// one model would share a device id and every binding. Each pad's GUID is
// its model's with the pad's occurrence among the attached pads of that
// model added into bytes 6-7 (little-endian), which SDL's layout leaves zero:
// the first pad of a model keeps SDL's GUID, the second has 1 there, and so
// on. A pad keeps its occurrence while attached, and one plugged in takes the
// lowest free; so a pad that comes back gets its GUID, and its bindings,
// again. The table is process-wide, so every reader of the pads agrees.
struct occurrence_t {
    SDL_JoystickID instance;
    guid_t model;
    int occurrence;
};

guid_t instance_guid(SDL_Joystick* handle) {
    static std::vector<occurrence_t> table;
    SDL_JoystickID instance = SDL_JoystickInstanceID(handle);
    SDL_JoystickGUID sdl = SDL_JoystickGetGUID(handle);
    guid_t model;
    static_assert(sizeof(sdl.data) == sizeof(model.bytes));
    std::copy(std::begin(sdl.data), std::end(sdl.data), model.bytes);

    std::erase_if(table, [](const occurrence_t& o) { return device_index_of(o.instance) < 0; });
    int occurrence = -1;
    for (const occurrence_t& o : table)
        if (o.instance == instance) occurrence = o.occurrence;
    for (int k = 0; occurrence < 0; k++) {
        bool used = std::any_of(table.begin(), table.end(), [&](const occurrence_t& o) {
            return o.model == model && o.occurrence == k;
        });
        if (!used) {
            occurrence = k;
            table.push_back({instance, model, k});
        }
    }
    guid_t g = model;
    uint32_t n = uint32_t(g.bytes[6] | (g.bytes[7] << 8)) + uint32_t(occurrence);
    g.bytes[6] = uint8_t(n);
    g.bytes[7] = uint8_t(n >> 8);
    return g;
}

// The event a game-controller binding stands for; kind -1 for none.
input_event_t event_of_bind(int device_id, const SDL_GameControllerButtonBind& b,
                            int32_t axis_value) {
    switch (b.bindType) {
    case SDL_CONTROLLER_BINDTYPE_BUTTON:
        if (b.value.button >= 0 && b.value.button < joystick_buttons)
            return joystick_event(device_id, control_button, b.value.button, 1);
        break;
    case SDL_CONTROLLER_BINDTYPE_HAT:
        if (b.value.hat.hat >= 0 && b.value.hat.hat < joystick_hats &&
            hat_degrees[b.value.hat.hat_mask & 15] >= 0)
            return joystick_event(device_id, control_hat, b.value.hat.hat,
                                  hat_degrees[b.value.hat.hat_mask & 15]);
        break;
    case SDL_CONTROLLER_BINDTYPE_AXIS:
        if (b.value.axis >= 0 && b.value.axis < joystick_axes)
            return joystick_event(device_id, control_axis, b.value.axis, axis_value);
        break;
    default: break;
    }
    return input_event_t{-1, 0, 0, 0, 0};
}

} // namespace

dinput_i_sdl::dinput_i_sdl(QWidget* window, bool swallow_keys) : keyboard_(window, swallow_keys) {}

dinput_i_sdl::~dinput_i_sdl() {
    for (joystick& j : joysticks_) {
        SDL_JoystickClose(j.handle);
        guids_->release(j.guid);
    }
    if (sdl_ready_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

emu_error_t dinput_i_sdl::init(guid_container& guids) {
    guids_ = &guids;
    if (!sdl_ready_) {
        // Qt owns the window and the signals; SDL only reads the pads.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return err_enumerating_joysticks;
        sdl_ready_ = true;
        // Button events are queued so that a press and release between two
        // polls is not lost; axes and hats are read by their state, and the
        // rest of the queue is dropped at each poll.
        SDL_JoystickEventState(SDL_ENABLE);
    }
    SDL_JoystickUpdate();
    open_new_joysticks();
    return nullptr;
}

void dinput_i_sdl::set_active(bool active) {
    keyboard_.set_active(active);
}

const std::vector<input_event_t>& dinput_i_sdl::poll() {
    events_.clear();
    keyboard_.take_events(events_);

    if (sdl_ready_) {
        SDL_JoystickUpdate();
        read_button_events();
        drop_detached_joysticks();
        open_new_joysticks();
        for (joystick& j : joysticks_) read_joystick(j);
    }
    return events_;
}

void dinput_i_sdl::open_new_joysticks() {
    size_t first_new = joysticks_.size();
    for (int i = 0, n = SDL_NumJoysticks(); i < n; i++) {
        SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
        if (instance < 0) continue;
        auto same = [instance](const joystick& j) { return j.instance == instance; };
        if (std::any_of(joysticks_.begin(), joysticks_.end(), same)) continue;
        if (std::find(unopenable_.begin(), unopenable_.end(), instance) != unopenable_.end())
            continue;
        SDL_Joystick* handle = SDL_JoystickOpen(i);
        if (!handle) {
            unopenable_.push_back(instance); // left out, and not tried on every poll
            continue;
        }
        joystick j{};
        j.handle = handle;
        j.instance = instance;
        j.guid = instance_guid(handle);
        j.device_id = guids_->add(j.guid);
        const char* name = SDL_JoystickName(handle);
        j.name = name ? name : "";
        j.axes = std::clamp(SDL_JoystickNumAxes(handle), 0, joystick_axes);
        j.buttons = std::clamp(SDL_JoystickNumButtons(handle), 0, joystick_buttons);
        j.hats = std::clamp(SDL_JoystickNumHats(handle), 0, joystick_hats);
        for (int32_t& v : j.hat_value) v = hat_centred;
        joysticks_.push_back(j);
    }
    if (first_new == joysticks_.size()) return;
    // Each axis is centred where it rests when its pad is opened, once SDL has
    // read the new pads: triggers rest at one end of their range.
    SDL_JoystickUpdate();
    for (size_t k = first_new; k < joysticks_.size(); k++) {
        joystick& j = joysticks_[k];
        for (int a = 0; a < j.axes; a++) j.centre[a] = SDL_JoystickGetAxis(j.handle, a);
    }
}

void dinput_i_sdl::read_button_events() {
    SDL_Event queued[64];
    int n;
    while ((n = SDL_PeepEvents(queued, 64, SDL_GETEVENT, SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP)) > 0) {
        for (int i = 0; i < n; i++) {
            const SDL_JoyButtonEvent& e = queued[i].jbutton;
            auto same = [&e](const joystick& j) { return j.instance == e.which; };
            auto j = std::find_if(joysticks_.begin(), joysticks_.end(), same);
            if (j == joysticks_.end() || e.button >= j->buttons) continue;
            const bool down = e.state == SDL_PRESSED;
            if (down == ((j->buttons_down >> e.button) & 1)) continue;
            j->buttons_down ^= 1u << e.button;
            events_.push_back(joystick_event(j->device_id, control_button, e.button, down));
        }
    }
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYDEVICEREMOVED);
}

void dinput_i_sdl::drop_detached_joysticks() {
    std::erase_if(unopenable_, [](int32_t instance) { return device_index_of(instance) < 0; });
    for (size_t k = 0; k < joysticks_.size();) {
        joystick& j = joysticks_[k];
        if (SDL_JoystickGetAttached(j.handle)) {
            k++;
            continue;
        }
        // What the pad held when it was pulled is let go.
        for (int a = 0; a < j.axes; a++)
            if (j.axis_value[a] != axis_centred)
                events_.push_back(joystick_event(j.device_id, control_axis, a, axis_centred));
        for (int b = 0; b < j.buttons; b++)
            if (j.buttons_down & (1u << b))
                events_.push_back(joystick_event(j.device_id, control_button, b, 0));
        for (int h = 0; h < j.hats; h++)
            if (j.hat_value[h] != hat_centred)
                events_.push_back(joystick_event(j.device_id, control_hat, h, hat_centred));
        SDL_JoystickClose(j.handle);
        guids_->release(j.guid);
        joysticks_.erase(joysticks_.begin() + long(k));
    }
}

void dinput_i_sdl::read_joystick(joystick& j) {
    for (int a = 0; a < j.axes; a++) {
        int32_t v = axis_value_of(SDL_JoystickGetAxis(j.handle, a), j.centre[a]);
        if (v == j.axis_value[a]) continue;
        j.axis_value[a] = v;
        events_.push_back(joystick_event(j.device_id, control_axis, a, v));
    }
    // Buttons mostly change through their events; this catches up a pad
    // opened during this poll, whose earlier presses were never queued.
    for (int b = 0; b < j.buttons; b++) {
        bool down = SDL_JoystickGetButton(j.handle, b) != 0;
        if (down == ((j.buttons_down >> b) & 1)) continue;
        j.buttons_down ^= 1u << b;
        events_.push_back(joystick_event(j.device_id, control_button, b, down ? 1 : 0));
    }
    for (int h = 0; h < j.hats; h++) {
        int32_t v = hat_degrees[SDL_JoystickGetHat(j.handle, h) & 15];
        if (v == j.hat_value[h]) continue;
        j.hat_value[h] = v;
        events_.push_back(joystick_event(j.device_id, control_hat, h, v));
    }
}

std::string dinput_i_sdl::joystick_name(int device_id) const {
    for (const joystick& j : joysticks_)
        if (j.device_id == device_id) return j.name;
    return std::string();
}

bool dinput_i_sdl::first_joystick_pad(input_event_t pad[8]) const {
    if (joysticks_.empty()) return false;
    const joystick& j = joysticks_.front();
    // Where SDL's controller database knows the pad, the buttons that sit at
    // A, B, Back and Start and the d-pad, so that the pad plays as labelled.
    bool mapped = false;
    int index = device_index_of(j.instance);
    if (index >= 0 && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        SDL_GameControllerEventState(SDL_IGNORE);
        if (SDL_IsGameController(index)) {
            if (SDL_GameController* c = SDL_GameControllerOpen(index)) {
                static constexpr SDL_GameControllerButton buttons[8] = {
                    SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,
                    SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,
                    SDL_CONTROLLER_BUTTON_DPAD_UP,   SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                    SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
                for (int b = 0; b < 8; b++) {
                    // Up and left lie towards an axis's minimum.
                    int32_t axis = (b == pad_up || b == pad_left) ? axis_minimum : axis_maximum;
                    pad[b] = event_of_bind(j.device_id,
                                           SDL_GameControllerGetBindForButton(c, buttons[b]), axis);
                    mapped |= pad[b].kind == event_joystick;
                }
                SDL_GameControllerClose(c);
            }
        }
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    if (!mapped) generic_pad_events(j.device_id, j.buttons, j.hats, j.axes, pad);
    return true;
}
