// The plain state records that each unit saves into a snapshot. They are
// written to files as they lie in memory, so each has a fixed size and
// little-endian fields.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "state records are stored as they lie in memory, little-endian");

// CPU registers between runs (snapshot block "CPUR" stores a repacked 8-byte form).
struct cpu_state_t {
    uint32_t pc; // 0-$FFFF (up to $10002 just after running past $FFFF)
    uint8_t a;
    uint8_t x;
    uint8_t y;
    uint8_t status; // N V - B D I Z C; bits 4 and 5 stored as 0
    uint32_t sp;    // stack pointer in the low byte; upper bytes carried along
};
static_assert(sizeof(cpu_state_t) == 12);

// Joypad ports (block "CTRL").
struct pad_ports_t {
    uint32_t shift[2]; // what each port shifts out, one bit per read
    uint32_t strobe;   // last value written to $4016 (bit 0 matters)
};
static_assert(sizeof(pad_ports_t) == 12);

// Picture unit registers (block "PPUR").
struct ppu_regs_t {
    uint8_t control;      // $2000
    uint8_t mask;         // $2001
    uint8_t status;       // $2002: bit 7 vblank, 6 sprite-0 hit, 5 overflow
    uint8_t oam_addr;     // $2003
    uint8_t read_buffer;  // $2007 read buffer
    uint8_t write_toggle; // $2005/$2006: 0 = first write next
    uint16_t vram_addr;   // v: coarse X 0-4, coarse Y 5-9, nametable 10-11, fine Y 12-14
    uint16_t vram_temp;   // t, same layout
    uint8_t fine_x;       // 0-7
    uint8_t spare;        // always 0
    uint8_t palette[32];  // each entry 0-63
};
static_assert(sizeof(ppu_regs_t) == 44);
static_assert(offsetof(ppu_regs_t, vram_addr) == 6 && offsetof(ppu_regs_t, palette) == 12);

// Sound unit (block "APUR").
struct apu_square_state_t {
    uint16_t delay;      // CPU clocks to the next timer event
    uint8_t env_delay;   // envelope divider count
    uint8_t env_level;   // 0-15
    uint8_t env_restart; // reg_dirty[3]
    uint8_t length_counter;
    uint8_t phase; // 0-7
    uint8_t sweep_delay;
    uint8_t sweep_reload; // reg_dirty[1]
    uint8_t reserved;
};
static_assert(sizeof(apu_square_state_t) == 10);

struct apu_regs_t {
    uint8_t regs[20];      // $4000-$4013 as last written; [17] holds the DMC dac
    uint8_t voice_enables; // $4015
    uint8_t frame_mode;    // $4017
    uint16_t frame_delay;  // CPU clocks to the next frame-sequencer step
    uint8_t frame_step;
    uint8_t frame_irq_flag;
    apu_square_state_t square[2];
    uint16_t tri_delay; // CPU clocks
    uint8_t tri_length_counter;
    uint8_t tri_reserved; // the triangle phase is not stored
    uint8_t tri_linear_counter;
    uint8_t tri_linear_reload;
    uint16_t noise_delay; // CPU clocks
    uint8_t noise_env_delay;
    uint8_t noise_env_level;
    uint8_t noise_env_restart;
    uint8_t noise_length_counter;
    uint16_t noise_lfsr;
    uint16_t dmc_delay;          // CPU clocks
    uint16_t dmc_length_counter; // bytes left
    uint16_t dmc_address;        // CPU address of the next fetch (bit 15 set)
    uint8_t dmc_sample_byte;
    uint8_t dmc_bits_left;
    uint8_t dmc_shift_bits;
    uint8_t dmc_byte_ready;
    uint8_t dmc_silent;
    uint8_t dmc_irq_flag;
};
static_assert(sizeof(apu_regs_t) == 72);
static_assert(offsetof(apu_regs_t, square) == 26 && offsetof(apu_regs_t, tri_delay) == 46);
static_assert(offsetof(apu_regs_t, noise_delay) == 52 && offsetof(apu_regs_t, dmc_delay) == 60);
static_assert(offsetof(apu_regs_t, dmc_irq_flag) == 71);

// Mapper registers (block "MAPR": only the state bytes are written).
struct mapper_regs_t {
    enum { max_size = 256 };
    uint32_t count; // bytes of data that count
    uint8_t data[max_size];
};
static_assert(sizeof(mapper_regs_t) == 260);

// The codes of the cheat device between the cartridge and the console, in
// force from the start of a frame (block "CHTS": each code as its 6 bytes,
// address little-endian). A code at $8000-$FFFF replaces what the CPU reads
// from the cartridge at that address; one at $0000-$1FFF or $6000-$7FFF holds
// that RAM byte at its value, written at the start of every frame. With
// cheat_compare set, the code applies only while the byte there (what the
// cartridge shows, or what the RAM holds) equals compare.
enum { cheat_compare = 0x01, cheat_known_flags = cheat_compare };
struct cheat_code_t {
    uint16_t address;
    uint8_t value;
    uint8_t compare;
    uint8_t flags;
    uint8_t reserved; // 0
    bool operator==(const cheat_code_t&) const = default;
};
static_assert(sizeof(cheat_code_t) == 6);

struct cheat_set_t {
    enum { max_codes = 64 };
    uint32_t count;
    cheat_code_t codes[max_codes];
};
static_assert(sizeof(cheat_set_t) == 388);

// Whether the console can apply the code: an address in RAM or in the
// cartridge's ROM space, and no flag this build does not know.
constexpr bool cheat_code_valid(const cheat_code_t& c) {
    const bool ram = c.address < 0x2000 || (c.address >= 0x6000 && c.address < 0x8000);
    return (ram || c.address >= 0x8000) && (c.flags & ~cheat_known_flags) == 0;
}
