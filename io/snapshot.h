// The complete state of the machine at the start of one frame, and its form
// on disk: the blocks of a "NESS" group inside a film.
//
// Nes_Snapshot is only a header: pointers to where each piece lies, flags for
// which pieces are present, and sizes. The film store points the headers of a
// block's eight keyframes into arrays the block shares between them;
// Nes_Free_Snapshot is a snapshot with storage of its own. Copying a
// Nes_Snapshot copies the pointers, not the state: use copy_from for that.
//
// CHR RAM and cartridge RAM are the pieces whose size depends on the board (8 KB
// on most, up to 32 KB of CHR RAM and 64 KB of cartridge RAM), so the header
// says how much room their pointers have.
// Stores that keep many snapshots give each only the room the loaded board
// needs.
#pragma once

#include <cstdint>
#include <type_traits>

#include "io/emu_error.h"
#include "io/nes_state.h"

class Nes_File_Reader;
class Nes_File_Writer;

// Storage for every piece of one snapshot but its CHR RAM and cartridge RAM.
struct Nes_Snapshot_Parts {
    cpu_state_t cpu;
    pad_ports_t joypad;
    apu_regs_t apu;
    ppu_regs_t ppu;
    mapper_regs_t mapper;
    uint8_t ram[2048];
    uint8_t sprite_memory[256];
    uint8_t nametable[4096]; // pages 0-3; pages 2-3 only for four-screen boards and MMC5
    cheat_set_t cheats;
};

// Storage for every piece of one snapshot of any board.
struct Nes_Snapshot_Storage : Nes_Snapshot_Parts {
    uint8_t chr[32768];  // CHR RAM: 8 KB on most boards, up to 32 KB
    uint8_t sram[65536]; // cartridge RAM: 8 KB on most boards, up to 64 KB (MMC5)
};

// Bytes of room a snapshot has for its CHR RAM and its cartridge RAM.
struct snapshot_rooms_t {
    int32_t chr;
    int32_t sram;
    bool operator==(const snapshot_rooms_t&) const = default;
};

class Nes_Snapshot {
public:
    enum {
        ram_size = 2048,
        sprite_memory_size = 256,
        nametable_max = 4096, // nametable_size is 0, 2048 or 4096
        chr_max = 32768,      // chr_size is 0 or the board's CHR RAM size
        sram_max = 65536,     // sram_size is 0 or the board's cartridge RAM size
        // The CHR RAM and cartridge RAM most boards have: the least room a
        // store of many snapshots gives each, so that their layout is the
        // same for every board with at most this much (or none).
        chr_common = 8192,
        sram_common = 8192,
    };
    static constexpr snapshot_rooms_t common_rooms = {chr_common, sram_common};
    static constexpr snapshot_rooms_t largest_rooms = {chr_max, sram_max};
    // The frame of an empty slot that holds no snapshot.
    static constexpr int32_t empty_frame = 0x40000000;

    // All pointers null: point them at storage before use.
    Nes_Snapshot() = default;
    explicit Nes_Snapshot(Nes_Snapshot_Storage& storage) { point_to(storage); }

    // The rooms a store of snapshots gives each for a board whose snapshots
    // carry chr_size bytes of CHR RAM and sram_size bytes of cartridge RAM:
    // whole kilobytes, from the common amounts up to the largest.
    static snapshot_rooms_t rooms_for(int32_t chr_size, int32_t sram_size);

    void point_to(Nes_Snapshot_Storage& storage);
    // Every piece but the two RAMs in parts; rooms.chr bytes of CHR RAM at
    // chr_room and rooms.sram bytes of cartridge RAM at sram_room.
    void point_to(Nes_Snapshot_Parts& parts, uint8_t* chr_room, uint8_t* sram_room,
                  snapshot_rooms_t rooms);

    // No time, no pieces; the storage is left as it is.
    void clear();
    // From the two words of a "TIME" block: the stored timestamp carries
    // five times its value in the low 16 bits.
    void set_time(uint32_t timestamp_word, int32_t frame_word);
    // Copies the header values and everything the pointers lead to. CHR RAM
    // and cartridge RAM beyond this snapshot's room are cut off, and room
    // beyond the other's is cleared.
    void copy_from(const Nes_Snapshot& other);

    uint8_t* ram = nullptr;           // CPU internal RAM, 2048 bytes ("LRAM")
    uint8_t* sram = nullptr;          // cartridge RAM, sram_capacity bytes ("SRAM")
    uint8_t* sprite_memory = nullptr; // 256 bytes ("SPRT")
    uint8_t* nametable = nullptr;     // 4096 bytes ("NTAB")
    uint8_t* chr = nullptr;           // CHR RAM, chr_capacity bytes ("CHRR")

    uint32_t timestamp = 0;      // PPU clocks carried into the next frame (0-0xFFFF)
    int32_t frame = empty_frame; // number of the frame that starts at this state

    cpu_state_t* cpu = nullptr;      // "CPUR"
    pad_ports_t* joypad = nullptr;   // "CTRL"
    apu_regs_t* apu = nullptr;       // "APUR"
    ppu_regs_t* ppu = nullptr;       // "PPUR"
    mapper_regs_t* mapper = nullptr; // "MAPR"
    cheat_set_t* cheats = nullptr;   // "CHTS": the cheat codes in force, when has_cheats

    bool has_timestamp = false;
    bool has_cpu = false;
    bool has_joypad = false;
    bool has_apu = false;
    bool has_ppu = false;
    bool has_mapper = false;
    bool has_ram = false;
    bool has_sprite_memory = false;
    bool has_cheats = false; // absent: no codes

    // Bytes present, 0 for absent. Limited when read: sram_size to
    // sram_capacity, chr_size to chr_capacity, nametable_size to 2048 or 4096.
    int32_t sram_size = 0;
    int32_t nametable_size = 0;
    int32_t chr_size = 0;

    // Bytes the chr and sram pointers have room for (at most chr_max and
    // sram_max): properties of the storage, so clear and copy_from leave them
    // as they are.
    int32_t chr_capacity = 0;
    int32_t sram_capacity = 0;
};
static_assert(std::is_trivially_copyable_v<Nes_Snapshot>);

// A snapshot that points into storage of its own. Copies get their own copy
// of the state.
class Nes_Free_Snapshot : public Nes_Snapshot {
public:
    Nes_Free_Snapshot() : storage{} { point_to(storage); }
    Nes_Free_Snapshot(const Nes_Free_Snapshot& other) : Nes_Free_Snapshot() { copy_from(other); }
    Nes_Free_Snapshot& operator=(const Nes_Free_Snapshot& other) {
        if (this != &other) copy_from(other);
        return *this;
    }

    Nes_Snapshot_Storage storage;
};

// Cheat codes as the "CHTS" block holds them, six bytes each: the address
// (little-endian), the value, the compare value, the flags and a zero byte.
constexpr int32_t cheat_code_bytes = 6;
constexpr int32_t max_cheat_bytes = cheat_set_t::max_codes * cheat_code_bytes;
// Writes the codes' bytes into out (room for max_cheat_bytes); their count.
int32_t encode_cheats(const cheat_set_t& codes, uint8_t* out);
// The codes of the whole entries in size bytes, the invalid ones (an
// address outside RAM and ROM, a flag we do not know) and those past
// max_codes left out.
void decode_cheats(const uint8_t* in, int32_t size, cheat_set_t* out);

// Writes the snapshot's blocks into the group the caller has opened (a "NESS"
// group inside a film).
emu_error_t write_snapshot(const Nes_Snapshot& snapshot, Nes_File_Writer& out);

// Data a snapshot group may hold: every block once, and room for a few more
// of a newer version. A group of repeated blocks (a megabyte of gzip can
// repeat an 8 KB block a thousand times) is refused as "Corrupt file".
constexpr int32_t max_snapshot_bytes = int32_t(sizeof(Nes_Snapshot_Storage)) + 8 + 4096;

// Reads blocks of the current group into the snapshot until an unknown block
// or the group end. The caller repeats it until in.block_kind() is the group
// end; each call first moves past the block the previous one stopped at.
// "Unexpected end-of-file" for a "NTAB" block that holds neither 2048 nor at
// least 4096 bytes.
emu_error_t read_snapshot(Nes_Snapshot& snapshot, Nes_File_Reader& in);
