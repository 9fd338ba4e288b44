// A 16-byte GUID as it lies in memory and in our files: the first 32-bit
// field, then two 16-bit fields, all little-endian, then eight bytes as they
// stand. Joysticks are told apart by one; each settings file begins with one.
#pragma once

#include <cstdint>
#include <cstring>

struct guid_t {
    uint8_t bytes[16];

    bool operator==(const guid_t& o) const { return std::memcmp(bytes, o.bytes, 16) == 0; }
};
static_assert(sizeof(guid_t) == 16);
