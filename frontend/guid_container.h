// Joystick GUIDs and the small device ids that events and bindings carry
// instead of them. Every attached joystick and every joystick binding holds a
// reference to its GUID, so a binding keeps its id while its pad is unplugged
// and the pad gets the same id back when it returns.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct guid_t {
    uint8_t bytes[16];

    bool operator==(const guid_t& o) const { return std::memcmp(bytes, o.bytes, 16) == 0; }
};
static_assert(sizeof(guid_t) == 16);

class guid_container {
public:
    virtual ~guid_container() = default;

    // Takes a reference to guid; returns its device id.
    virtual int add(const guid_t& guid) = 0;
    // Drops a reference; the GUID is forgotten when none is left.
    virtual void release(const guid_t& guid) = 0;
    // The GUID of device id, false when no GUID has that id.
    virtual bool lookup(int device_id, guid_t& guid) const = 0;
};

// Ids count up from 0 and are never handed out twice, so an id that a pulled
// pad had can never come to mean another pad.
class guid_container_i : public guid_container {
public:
    int add(const guid_t& guid) override;
    void release(const guid_t& guid) override;
    bool lookup(int device_id, guid_t& guid) const override;

private:
    struct entry {
        int references;
        int device_id;
        guid_t guid;
    };
    std::vector<entry> entries_;
    int next_id_ = 0;
};
