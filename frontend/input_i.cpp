#include "frontend/input_i.h"

#include "frontend/input_names.h"
#include "frontend/settings.h"
#include "io/data_reader.h"

input_i::input_i(std::unique_ptr<dinput> devices, dialog_runner run_dialog)
    : devices_(std::move(devices)), bindings_(std::make_unique<bind_list>(guids_)),
      run_dialog_(std::move(run_dialog)) {}

input_i::~input_i() = default;

emu_error_t input_i::init() {
    return devices_->init(guids_);
}

emu_error_t input_i::load(Data_Reader& in) {
    if (emu_error_t err = read_signature(in, input_cfg)) {
        bindings_->clear();
        return err;
    }
    return bindings_->load(in);
}

emu_error_t input_i::save(Data_Writer& out) {
    if (emu_error_t err = write_signature(out, input_cfg)) return err;
    return bindings_->save(out);
}

void input_i::set_default_bindings() {
    bindings_->clear();
    bindings_->reset_controls();
    static constexpr int32_t keys[][2] = {
        {default_key_a, action_pad1_a + pad_a},
        {default_key_b, action_pad1_a + pad_b},
        {default_key_select, action_pad1_a + pad_select},
        {default_key_start, action_pad1_a + pad_start},
        {default_key_up, action_pad1_a + pad_up},
        {default_key_down, action_pad1_a + pad_down},
        {default_key_left, action_pad1_a + pad_left},
        {default_key_right, action_pad1_a + pad_right},
        {default_key_rewind, action_rewind_hold},
        {default_key_fast_forward, action_fast_forward_hold},
    };
    // Each key is bound by its press event.
    for (const auto& k : keys) bindings_->add(key_event(k[0], true), k[1]);
    input_event_t pad[8];
    if (!devices_->first_joystick_pad(pad)) return;
    for (int b = 0; b < 8; b++)
        if (pad[b].kind == event_joystick) bindings_->add(pad[b], action_pad1_a + b);
    // A hat between two directions reports the angle between them, which
    // presses neither binding: without these a d-pad on a hat could not jump
    // to the right.
    const input_event_t& up = pad[pad_up];
    // Diagonals are added only when up is a hat at 0 degrees; the other three directions must then
    // sit on the same hat of the same device.
    if (up.kind != event_joystick || up.code != control_hat || up.value != 0) return;
    static constexpr int32_t around[4] = {pad_up, pad_right, pad_down, pad_left};
    // The value must match the clockwise order: k = 1 is right at 90, k = 3 is left at 270.
    for (int k = 0; k < 4; k++) {
        const input_event_t& e = pad[around[k]];
        if (e.kind != event_joystick || e.code != control_hat || e.id != up.id ||
            e.index != up.index || e.value != 90 * k)
            return;
    }
    // Each diagonal presses both neighbours: k = 0 binds 45 to up and right, k = 3 binds 315 to
    // left and, through the wrap to 0, up.
    for (int k = 0; k < 4; k++) {
        input_event_t diagonal = joystick_event(up.id, control_hat, up.index, 90 * k + 45);
        bindings_->add(diagonal, action_pad1_a + around[k]);
        bindings_->add(diagonal, action_pad1_a + around[(k + 1) & 3]);
    }
}

bool input_i::configure() {
    // The dialog edits a clone, so a cancelled or missing dialog leaves the bindings untouched.
    std::unique_ptr<bind_list> copy = bindings_->clone();
    bool kept = run_dialog_ && run_dialog_(*copy, guids_);
    if (kept) bindings_ = std::move(copy);
    // Whatever was pressed to reach or leave the dialog must not stay held.
    bindings_->reset_controls();
    return kept;
}

std::vector<binding_text_t> input_i::binding_texts() const {
    return ::binding_texts(*bindings_, *devices_);
}

void input_i::poll() {
    bindings_->process_events(devices_->poll());
}

void input_i::clock_rapid_fire() {
    bindings_->clock_rapid_fire(0);
    bindings_->clock_rapid_fire(1);
}
