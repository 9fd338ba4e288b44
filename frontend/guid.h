// A GUID in its 16-byte memory form (data1, data2 and data3 little-endian,
// data4 as written), the form our files keep it in. Joysticks are told
// apart by one; each settings file begins with one.
#pragma once

#include <cstdint>
#include <cstring>

struct guid_t {
    uint8_t bytes[16];

    bool operator==(const guid_t& o) const { return std::memcmp(bytes, o.bytes, 16) == 0; }
};
static_assert(sizeof(guid_t) == 16);
