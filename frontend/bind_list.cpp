#include "frontend/bind_list.h"

#include "io/data_reader.h"

const char err_guid_missing[] = "GUID missing";

namespace {

// Left and Up start disabled, so the first press of either swaps the pair and
// gets through.
constexpr rapid_fire_t rapid_fire_start = {0, 0xFFFFFFAF, 0, 0, 192, 192};

// Where pad() moves A and B (bits 0-1) while rapid fire is on.
constexpr uint32_t turbo_bits = 0x300;

bool valid_control(int32_t control) {
    return control >= control_axis && control <= control_hat;
}

bool valid_event(const input_event_t& e) {
    if (e.kind == event_keyboard) return true;
    return e.kind == event_joystick && valid_control(e.code);
}

// load() and save() both ask this, so that they agree on whether a value word follows the index.
bool has_value(int32_t control) {
    return control == control_axis || control == control_hat;
}

emu_error_t read_word(Data_Reader& in, int32_t& out) {
    uint8_t b[4];
    if (emu_error_t err = in.read(b, 4)) return err;
    out = int32_t(get_le32(b));
    return nullptr;
}

emu_error_t write_word(Data_Writer& out, int32_t v) {
    uint8_t b[4];
    set_le32(b, uint32_t(v));
    return out.write(b, 4);
}

} // namespace

bind_list::bind_list(guid_container& guids) : guids_(guids) {
    rapid_[0] = rapid_fire_start;
    rapid_[1] = rapid_fire_start;
}

bind_list::~bind_list() {
    clear();
}

std::unique_ptr<bind_list> bind_list::clone() const {
    auto copy = std::make_unique<bind_list>(guids_);
    for (const binding_t& b : bindings_) copy->add(b.event, b.action);
    return copy;
}

bool bind_list::add(const input_event_t& event, int32_t action) {
    if (action < 0 || action >= action_count || !valid_event(event)) return false;
    if (count() >= max_bindings) return false;
    if (event.kind == event_joystick) {
        guid_t guid;
        if (!guids_.lookup(event.id, guid)) return false;
        guids_.add(guid);
    }
    bindings_.push_back({action, event});
    return true;
}

void bind_list::get(int i, input_event_t& event, int32_t& action) const {
    event = bindings_[size_t(i)].event;
    action = bindings_[size_t(i)].action;
}

void bind_list::release_guid(const binding_t& b) {
    guid_t guid;
    if (b.event.kind == event_joystick && guids_.lookup(b.event.id, guid)) guids_.release(guid);
}

void bind_list::remove(int i) {
    if (i < 0 || i >= count()) return;
    release_guid(bindings_[size_t(i)]);
    bindings_.erase(bindings_.begin() + i);
}

void bind_list::clear() {
    for (const binding_t& b : bindings_) release_guid(b);
    bindings_.clear();
}

emu_error_t bind_list::load(Data_Reader& in) {
    clear();
    reset_controls();
    int32_t count;
    if (emu_error_t err = read_word(in, count)) return err;
    // The count is only an upper bound: nothing is reserved from it, and a
    // file that ends before it keeps what it had.
    uint32_t entries = uint32_t(count) < uint32_t(max_bindings) ? uint32_t(count) : max_bindings;
    for (uint32_t n = 0; n < entries; n++) {
        int32_t action, kind;
        if (read_word(in, action) || read_word(in, kind)) break;
        if (kind == event_keyboard) {
            int32_t key;
            if (read_word(in, key)) break;
            add(key_event(key, true), action); // an action outside 0-21 is left out
        } else if (kind == event_joystick) {
            guid_t guid;
            int32_t control, index, value = 1;
            if (in.read(guid.bytes, 16) || read_word(in, control) || read_word(in, index)) break;
            if (!valid_control(control)) break;
            if (has_value(control) && read_word(in, value)) break;
            // This reference only names the pad, attached or not; the binding
            // takes its own.
            int device_id = guids_.add(guid);
            add(joystick_event(device_id, control, index, value), action);
            guids_.release(guid);
        }
        // Nothing says how long an entry of another kind is, so none of it is
        // read; the loop goes on with the next entry's kind.
    }
    return nullptr;
}

emu_error_t bind_list::save(Data_Writer& out) const {
    if (emu_error_t err = write_word(out, count())) return err;
    for (const binding_t& b : bindings_) {
        const input_event_t& e = b.event;
        if (emu_error_t err = write_word(out, b.action)) return err;
        if (emu_error_t err = write_word(out, e.kind)) return err;
        if (e.kind == event_keyboard) {
            if (emu_error_t err = write_word(out, e.code)) return err;
            continue;
        }
        guid_t guid;
        if (!guids_.lookup(e.id, guid)) return err_guid_missing;
        if (emu_error_t err = out.write(guid.bytes, 16)) return err;
        if (emu_error_t err = write_word(out, e.code)) return err;
        if (emu_error_t err = write_word(out, e.index)) return err;
        if (has_value(e.code))
            if (emu_error_t err = write_word(out, e.value)) return err;
    }
    return nullptr;
}

void bind_list::process_events(const std::vector<input_event_t>& events) {
    for (const input_event_t& e : events) {
        if (e.kind == event_keyboard) {
            for (const binding_t& b : bindings_)
                if (b.event.kind == event_keyboard && b.event.code == e.code)
                    e.id ? press(b.action) : release(b.action);
            continue;
        }
        if (e.kind != event_joystick) continue;
        auto same_control = [&e](const binding_t& b) {
            return b.event.kind == event_joystick && b.event.id == e.id && b.event.code == e.code &&
                   b.event.index == e.index;
        };
        if (e.code == control_button) {
            for (const binding_t& b : bindings_)
                if (same_control(b)) e.value == 1 ? press(b.action) : release(b.action);
            continue;
        }
        // An axis or hat moving from one position to another lets go of the
        // old position before the new one is pressed.
        for (const binding_t& b : bindings_)
            if (same_control(b) && b.event.value != e.value) release(b.action);
        for (const binding_t& b : bindings_)
            if (same_control(b) && b.event.value == e.value) press(b.action);
    }
}

void bind_list::press(int32_t action) {
    if (action >= 0 && action < 16) {
        held_.bits |= uint16_t(1u << action);
        pressed_.bits |= uint16_t(1u << action);
        return;
    }
    switch (action) {
    case action_rewind_toggle: rewind_direction_ = -rewind_direction_; break;
    case action_rewind_hold: rewind_direction_ = -1; break;
    case action_fast_forward_toggle: fast_forward_ = !fast_forward_; break;
    case action_fast_forward_hold: fast_forward_ = true; break;
    case action_rapid_fire_1: rapid_fire_[0] = !rapid_fire_[0]; break;
    case action_rapid_fire_2: rapid_fire_[1] = !rapid_fire_[1]; break;
    }
}

void bind_list::release(int32_t action) {
    if (action >= 0 && action < 16) {
        held_.bits &= uint16_t(~(1u << action));
        return;
    }
    if (action == action_rewind_hold) rewind_direction_ = 1;
    if (action == action_fast_forward_hold) fast_forward_ = false;
}

joypads_t bind_list::joypads() {
    // A tap shorter than a frame still reaches the game: a button let go
    // before this frame's read counts as pressed in it, and as let go in the
    // next.
    const joypads_t buttons{uint16_t(held_.bits | pressed_.bits)};
    pressed_ = {};
    joypads_t out;
    out.set_pad(0, pad(0, buttons.pad(0)));
    out.set_pad(1, pad(1, buttons.pad(1)));
    return out;
}

uint8_t bind_list::pad(int i, uint32_t buttons) {
    uint32_t a = buttons;
    if (rapid_fire_[i & 1]) a = ((a & 3) << 8) | (a & ~3u);
    rapid_fire_t& r = rapid_[i & 1];
    uint32_t changed = a ^ r.last;
    r.last = a;
    // A direction pressed or let go while its opposite is let through swaps
    // the pair, so the one pressed last wins and the other comes back when it
    // is let go.
    if ((changed & 0xC0) && (a & 0xC0 & ~r.mask)) r.mask ^= 0xC0;
    if ((changed & 0x30) && (a & 0x30 & ~r.mask)) r.mask ^= 0x30;
    if (changed & 0x100) r.phase_a = 0;
    if (changed & 0x200) r.phase_b = 0;
    r.mask |= changed & a & turbo_bits; // a turbo button starts on when pressed
    uint32_t out = a & r.mask;
    return uint8_t(out | ((out >> 8) & 3));
}

void bind_list::clock_rapid_fire(int i) {
    rapid_fire_t& r = rapid_[i & 1];
    r.phase_a += r.rate_a;
    if (r.phase_a >= 256) r.mask ^= 0x100;
    r.phase_a &= 0xFF;
    r.phase_b += r.rate_b;
    if (r.phase_b >= 256) r.mask ^= 0x200;
    r.phase_b &= 0xFF;
}

void bind_list::reset_controls() {
    held_ = {};
    pressed_ = {};
    rewind_direction_ = 1;
    fast_forward_ = false;
    rapid_fire_[0] = rapid_fire_[1] = false;
}
