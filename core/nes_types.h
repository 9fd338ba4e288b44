// Types and helpers shared by every part of the emulator.
#pragma once

#include <cstdint>

// A fallible operation returns null for success, or a static message that is
// shown to the user unchanged.
typedef const char* emu_error_t;

// CPU clocks from the start of the current frame (the vertical-blank flag).
typedef int32_t cpu_time_t;

// No event pending.
constexpr cpu_time_t never = 0x40000000;
// What a mapper without a pending IRQ answers.
constexpr cpu_time_t no_irq = 0x3FFFFFFF;

constexpr long cpu_clock_rate = 1789773;

// Messages. One constant per text, so that callers and tests compare pointers
// or strings without retyping them.
extern const char err_out_of_memory[];      // "Out of memory"
extern const char err_unsupported_mapper[]; // "Unsupported mapper"
extern const char err_no_prg_rom[];         // "Cartridge has no PRG ROM"
extern const char err_not_ines[];           // "Not an iNES file"
extern const char err_not_ips[];            // "Not an IPS patch file"
extern const char err_ips_past_end[];       // "IPS tried to patch past end of file"
extern const char err_corrupt_file[];       // "Corrupt file"
extern const char err_nothing_to_save[];    // "Nothing to save"
extern const char err_read_error[];         // "Read error"
extern const char err_unexpected_eof[];     // "Unexpected end-of-file"
extern const char err_past_end_of_file[];   // "Tried to go past end of file"
extern const char err_seek_error[];         // "Error seeking in file"
extern const char err_write_error[];        // "Couldn't write to file"
extern const char err_open_error[];         // "Couldn't open file"
extern const char err_open_write_error[];   // "Couldn't open file for writing"
extern const char err_read_from_file[];     // "Couldn't read from file"
extern const char err_seek_in_file[];       // "Couldn't seek in file"
extern const char err_wrong_file_type[];    // "File is wrong type"
extern const char err_past_end_of_blocks[]; // "Tried to go past end of blocks"
extern const char err_skip_past_end[];      // "Tried to skip past end of data"
extern const char err_not_a_movie[];        // "Not a movie file"

// Floor division and modulo: the result of floor_mod has the sign of m (m > 0),
// unlike C++'s %, so negative frame numbers, bank numbers and DMC bit counts
// land where the hardware rule says.
constexpr int32_t floor_div(int32_t a, int32_t m) {
    int32_t q = a / m;
    return (a % m != 0 && ((a < 0) != (m < 0))) ? q - 1 : q;
}
constexpr int32_t floor_mod(int32_t a, int32_t m) {
    int32_t r = a % m;
    return (r != 0 && ((r < 0) != (m < 0))) ? r + m : r;
}

// Little-endian access for records that are written to files.
inline uint16_t get_le16(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return uint16_t(b[0] | (b[1] << 8));
}
inline uint32_t get_le32(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline void set_le16(void* p, uint32_t v) {
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
inline void set_le32(void* p, uint32_t v) {
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}
