// A game's history in memory: the joypad bytes of a run of frames without
// gaps, and a keyframe snapshot in every keyframe period, so that any frame
// of the run is the nearest earlier keyframe emulated forward.
//
// It is kept in blocks of eight keyframe periods. The block in use lies
// uncompressed in the working block; all others stay compressed with the word
// coder. A block's keyframe data lies array by array
// (eight RAMs together, eight nametables together ...) so that the same piece
// of consecutive keyframes lies within the coder's window. Each keyframe has
// room for as much CHR RAM and cartridge RAM as its owner says the loaded
// board has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/joypads.h"
#include "core/nes_types.h"
#include "io/snapshot.h"
class Data_Reader;
class Data_Writer;
class Film_Branches;

// Room for reading a film's blocks beside the working block: see
// Nes_Film::peek_keyframe. It keeps the last block it was given, so what it
// holds is only good until the film changes.
// "Too many code changes in this history"
extern const char err_too_many_cheat_changes[];

struct Nes_Film_Scratch {
    std::vector<uint8_t> bytes;
    int32_t block = -1; // the block held in bytes, -1 for none
    void forget() { block = -1; }
};

class Nes_Film {
public:
    // Frame number of both ends of an empty film (negative, so end < 0 tests
    // for an empty film), and the frame of an empty keyframe slot.
    static constexpr int32_t empty_range = int32_t(0xC0000000u);
    static constexpr int32_t empty_slot = 0x40000000;
    // Frames beyond this are refused: they would meet the empty-slot marker,
    // and callers add a few thousand frames to positions.
    static constexpr int32_t max_frame = 0x3FFF0000;
    enum { slots_per_block = 8, default_period = 3600, max_period = 65536 };

    Nes_Film();
    ~Nes_Film();
    Nes_Film(const Nes_Film&) = delete;
    Nes_Film& operator=(const Nes_Film&) = delete;

    // Exchanges everything two films hold.
    void swap(Nes_Film& other);
    // Makes `out` a copy of this film that shares its stored blocks: a block
    // either of them changes later is stored anew for that one alone, so a
    // copy costs the block list and, as the two go apart, the blocks that
    // differ. The copy has no working block until it opens one. "Out of
    // memory" leaves `out` empty.
    emu_error_t share_into(Nes_Film& out);
    // This film keeps its frames before `at` and takes src's from `at` to
    // src's end, keyframes with them (the two lines are the same before
    // `at`). When this film has nothing before `at`, it becomes a copy of
    // src. "Corrupt file" when `at` lies outside src or after this film's
    // end; "Out of memory".
    emu_error_t graft(Nes_Film& src, int32_t at);
    // Stores the open block and lets the working block and the coder's table
    // go, for a film kept aside; the next block opened makes them again.
    void release_work_block();

    // Empties the film and sets the keyframe period (frames, at least 1). The
    // rooms stay.
    void clear(int32_t period);
    void clear() { clear(period_); }

    // Bytes of CHR RAM and of cartridge RAM each keyframe has room for: the
    // loaded board's (Nes_Snapshot::rooms_for: from 8 KB, the room most
    // boards need, up to the most any has; the largest until the owner
    // says). Blocks already stored are laid out anew, keyframes keeping their
    // RAM up to the new rooms; a film file read later has its RAM cut to
    // them. "Out of memory" leaves the film as it was.
    emu_error_t set_rooms(snapshot_rooms_t rooms);
    snapshot_rooms_t rooms() const { return rooms_; }

    // Records frame f with its joypads. A frame inside the range drops every
    // frame after it; one outside the range starts a new range. A non-null
    // *slot means f needs a keyframe: fill it with the machine's state at the
    // start of f before opening another block. "Out of memory"; "Corrupt
    // file" for f below 0 or past max_frame, where no machine gets to.
    emu_error_t record_frame(int32_t f, joypads_t joypads, Nes_Snapshot** slot);

    // Frames outside the blocks read as no button held and are not stored.
    // Each joypad's bytes lie in a stream of their own, as films keep them.
    joypads_t joypad_at(int32_t f);
    emu_error_t set_joypad(int32_t f, joypads_t joypads); // "Out of memory"

    // The keyframe with the latest frame not after f (limited to end), or
    // null. Points into the working block: valid until another block opens.
    const Nes_Snapshot* find_snapshot(int32_t f);

    // Reading beside the recorder, which keeps its block open in the working
    // block and changes it frame by frame: these open no block, compress
    // nothing and change nothing in the film. A block that is not open is
    // decompressed into the scratch space instead (forget() it whenever the
    // film may have changed since its last use).
    //
    // The frame of the keyframe find_snapshot(f) gives, or empty_slot.
    int32_t keyframe_frame(int32_t f) const;
    // That keyframe, in the working block or the scratch space; valid until
    // either changes. Null when there is none.
    const Nes_Snapshot* peek_keyframe(int32_t f, Nes_Film_Scratch& scratch) const;
    // The joypads joypad_at(f) gives.
    joypads_t peek_joypad(int32_t f, Nes_Film_Scratch& scratch) const;
    // The keyframe slot of f's period, for reading or for changing; null if
    // f lies outside the blocks (or, for editing, when out of memory).
    const Nes_Snapshot* snapshot_slot(int32_t f);
    Nes_Snapshot* edit_snapshot_slot(int32_t f);

    // empty_slot stays as it is, and so does any frame of an empty film;
    // otherwise f is limited to begin .. end (end included).
    int32_t clamp(int32_t f) const;

    // Shrinks the range to new_begin .. new_end (each only applied when it
    // shrinks the range) and frees whole blocks that are no longer needed.
    void trim(int32_t new_begin, int32_t new_end);

    int32_t begin() const { return begin_; }
    int32_t end() const { return end_; }
    bool empty() const { return end_ < 0; }
    int32_t period() const { return period_; }
    int32_t frames_per_block() const { return frames_per_block_; }
    int32_t base() const { return base_; }
    int32_t block_count() const { return block_count_; }

    // While marks_unpolled is set, a frame without a joypad read holds this
    // as joypad 1 and nothing as joypad 2.
    static constexpr uint8_t unpolled_mark = 0xFF;
    bool marks_unpolled = true;
    bool has_joypad2 = false; // joypad-2 bytes stored since the last clear
    // The cartridge the history was made on (zlib's CRC-32 of its PRG ROM
    // continued over its CHR ROM, as Open takes it), set by the owner when it
    // opens one and kept by clear(): save writes it, a successful load takes
    // the file's, absent in files written without it.
    std::optional<uint32_t> cartridge_crc;

    // Changes of the cheat codes in force (core/cheat_device.h), each by the
    // frame from whose start on it applies: recorded where the player
    // switched codes, applied again wherever that frame is replayed. A
    // keyframe carries the codes in force when it was taken, so a change
    // matters from its keyframe on; those before the first block go with it,
    // and those after the range with the frames cut off.
    struct cheat_change_t {
        int32_t frame;
        cheat_set_t codes;
    };
    enum { max_cheat_changes = 65536 };
    // The codes in force from frame f on: replaces a change at f and drops
    // every later one (what followed was played with other codes).
    // err_too_many_cheat_changes past max_cheat_changes; "Corrupt file" for a
    // frame outside 0 .. max_frame.
    emu_error_t set_cheats(int32_t f, const cheat_set_t& codes);
    // The change at exactly frame f, or null.
    const cheat_set_t* cheats_at(int32_t f) const;
    const std::vector<cheat_change_t>& cheat_changes() const { return cheat_changes_; }

    // Block access for the film files. open_block and edit_block return the
    // working block (null if i is not a block, or when out of memory), whose
    // joypad bytes joypad_bytes() points at. A count below 0 counts as 0.
    emu_error_t resize_blocks(int32_t n);
    uint8_t* open_block(int32_t i);
    uint8_t* edit_block(int32_t i);
    uint8_t* joypad_bytes(int stream); // of the open block; stream 0 or 1
    // While set, blocks made dirty keep only their joypad bytes when stored.
    void set_joypad_only(bool joypad_only);
    int32_t open_index() const { return open_index_; }

    // For the film reader: clears the film (keeping its period) and makes
    // it cover first .. end - 1 with empty blocks, base at the start of
    // first's period. "Corrupt file" unless 0 <= first <= end <= max_frame.
    emu_error_t prepare_range(int32_t first, int32_t end);

    // Writing and reading film files, defined with the film file format.
    // With branches, the lines kept aside go into the file too (save), or
    // come back from it in place of those branches held (load; cleared
    // when the load fails).
    emu_error_t save(Data_Writer& out, int32_t first, int32_t end, int32_t spacing,
                     const Film_Branches* branches = nullptr);
    emu_error_t load(Data_Reader& in, Film_Branches* branches = nullptr);

    // Bytes held: stored blocks, the working block, the coder's table and
    // the block list.
    size_t memory_used() const;
    size_t work_block_size() const { return work_size; }

private:
    struct Block_Entry {
        // Null: never written. Else word 0 is the compressed length in bytes,
        // word 1 the offset in the working block where the stored form
        // starts, then the compressed words.
        uint32_t* stored;
        size_t capacity; // bytes allocated for it
        // Frames of its keyframe slots as last stored, so that searching for
        // a keyframe does not have to decompress every block on the way.
        int32_t slot_frames[slots_per_block];
    };

    int32_t begin_ = empty_range;
    int32_t end_ = empty_range;
    int32_t period_ = default_period;
    int32_t frames_per_block_ = slots_per_block * default_period;
    int32_t base_ = 0;
    snapshot_rooms_t rooms_ = Nes_Snapshot::largest_rooms;
    std::vector<cheat_change_t> cheat_changes_; // by frame

    Block_Entry* blocks = nullptr;
    int32_t block_count_ = 0;
    int32_t block_capacity = 0;

    uint8_t* work_block = nullptr;
    size_t work_size = 0;
    int32_t open_index_ = -1;
    bool dirty = false;
    size_t store_from = 0;
    uint32_t* hash_table = nullptr;

    // Byte offsets of the working block's regions (they follow the period
    // and the rooms), and each slot's rooms.
    struct Layout {
        size_t headers, cpu, joypad, apu, ppu, mapper, cheats, sprite_memory, ram, nametable;
        size_t word1, chr, word2, sram, word3, joypad1, joypad2, size;
        snapshot_rooms_t rooms;
    };
    Layout layout{};
    static Layout layout_for(int32_t frames_per_block, snapshot_rooms_t rooms);
    static Nes_Snapshot* slot_in(uint8_t* block, const Layout& l, int i);
    static void set_up_empty_slots(uint8_t* block, const Layout& l);
    static void point_slots(uint8_t* block, const Layout& l);
    static void point_slot(Nes_Snapshot* s, uint8_t* block, const Layout& l, int i);

    bool make_work_block();
    void flush();
    void drop_cheat_changes_outside(int32_t first, int32_t last);
    void discard_open_block();
    void free_block(int32_t i);
    void set_up_empty_slots() { set_up_empty_slots(work_block, layout); }
    void point_slots() { point_slots(work_block, layout); }
    Nes_Snapshot* slot(int i) { return slot_in(work_block, layout, i); }
    const Nes_Snapshot* slot(int i) const { return slot_in(work_block, layout, i); }
    const uint8_t* peek_block(int32_t i, Nes_Film_Scratch& scratch) const;
    int32_t stored_slot_frame(int32_t d) const;
    int32_t find_keyframe_slot(int32_t f) const;
    int32_t block_of(int32_t f) const;
    int32_t index_in_block(int32_t f) const;
};
