// Joystick GUIDs and the small device ids that events and bindings carry
// instead of them. Every attached joystick and every joystick binding holds a
// reference to its GUID, so a binding keeps its id while its pad is unplugged
// and the pad gets the same id back when it returns.
#pragma once

#include <vector>

#include "frontend/guid.h"

// Ids count up from 0 and are never handed out twice, so an id that a pulled
// pad had can never come to mean another pad.
class guid_container {
public:
    // Takes a reference to guid; returns its device id.
    int add(const guid_t& guid);
    // Drops a reference; the GUID is forgotten when none is left.
    void release(const guid_t& guid);
    // The GUID of device id, false when no GUID has that id.
    bool lookup(int device_id, guid_t& guid) const;

private:
    struct entry {
        int references;
        int device_id;
        guid_t guid;
    };
    std::vector<entry> entries_;
    int next_id_ = 0;
};
