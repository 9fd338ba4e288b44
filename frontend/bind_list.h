// The bindings and what they hold down: both joypads, the rewind and
// fast-forward requests and rapid fire. Events come in from the devices; the
// tick reads the joypads once per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/joypads.h"
#include "core/nes_types.h"
#include "frontend/guid_container.h"
#include "frontend/input_event.h"

class Data_Reader;
class Data_Writer;

// More bindings than anyone makes by hand; input.cfg is read no further.
constexpr int max_bindings = 4096;

// What a pad's output went through last: the opposite-direction filter and the
// rapid-fire phases.
struct rapid_fire_t {
    uint32_t last;    // the pad byte of the last frame, turbo A and B in bits 8-9
    uint32_t mask;    // buttons let through: one of each pair of opposite directions
    uint32_t phase_a; // 0-255; turbo A flips each time it passes 256
    uint32_t phase_b;
    uint32_t rate_a; // added per clock
    uint32_t rate_b;
};
static_assert(sizeof(rapid_fire_t) == 24);

class bind_list {
public:
    // guids is shared with the devices and must outlive the list.
    explicit bind_list(guid_container& guids);
    ~bind_list();
    bind_list(const bind_list&) = delete;
    bind_list& operator=(const bind_list&) = delete;

    // A new list on the same GUID container with the same bindings and
    // nothing held.
    std::unique_ptr<bind_list> clone() const;
    // Appends a binding. Refused (false) for an action outside 0-21, an
    // unknown kind or control, a joystick whose device id has no GUID, or a
    // full list.
    bool add(const input_event_t& event, int32_t action);
    int count() const { return int(bindings_.size()); }
    void get(int i, input_event_t& event, int32_t& action) const;
    // Nothing happens for an index out of range.
    void remove(int i);
    void clear();
    // The bindings after input.cfg's signature. An entry of an unknown kind or
    // an action outside 0-21 is skipped; a file that ends early, or an unknown
    // control, keeps what was read before. Only a missing count is an error.
    emu_error_t load(Data_Reader& in);
    // "GUID missing", or the writer's error.
    emu_error_t save(Data_Writer& out) const;

    void process_events(const std::vector<input_event_t>& events);
    // Both joypads for this frame: the buttons held, and those pressed since
    // the last call even if already let go, through the opposite-direction
    // filter and rapid fire.
    joypads_t joypads();
    // Rapid fire alternates once for every frame the game polled its
    // joypads in, so that a game that polls rarely still sees it change.
    void clock_rapid_fire(int i);
    int rewind_direction() const { return rewind_direction_; }
    void set_rewind_direction(int direction) { rewind_direction_ = direction; }
    bool fast_forward() const { return fast_forward_; }
    void set_fast_forward(bool on) { fast_forward_ = on; }
    // Releases the pads, stops rewinding and fast forward, turns rapid fire
    // off.
    void reset_controls();

private:
    void press(int32_t action);
    void release(int32_t action);
    void release_guid(const binding_t& b);
    uint8_t pad(int i, uint32_t buttons);

    guid_container& guids_;
    joypads_t held_;    // action n held sets bit n
    joypads_t pressed_; // pressed since the frame last read the pads
    int rewind_direction_ = 1;
    bool fast_forward_ = false;
    bool rapid_fire_[2] = {false, false};
    rapid_fire_t rapid_[2];
    std::vector<binding_t> bindings_;
};

extern const char err_guid_missing[]; // "GUID missing"
