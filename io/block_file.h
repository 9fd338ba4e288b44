// Tagged block files: a tree of data blocks and groups, each starting with an
// 8-byte header (a four-character tag, then a signed 32-bit little-endian
// size; -1 starts a group, and the tag "gend" ends one). Readers skip what
// they do not know and accept blocks of other sizes than they expect, which
// keeps films readable across versions.
#pragma once

#include <cstdint>

#include "io/data_reader.h"

// A four-character tag as a number formed big-endian from its characters, so
// "NESS" is 0x4E455353. On disk the characters are stored in reading order.
typedef uint32_t nes_tag_t;

constexpr nes_tag_t nes_tag(const char (&s)[5]) {
    return nes_tag_t(uint8_t(s[0])) << 24 | nes_tag_t(uint8_t(s[1])) << 16 |
           nes_tag_t(uint8_t(s[2])) << 8 | nes_tag_t(uint8_t(s[3]));
}

constexpr nes_tag_t group_end_tag = nes_tag("gend");

class Nes_File_Writer : public Data_Writer {
public:
    // Attaches out (which stays the caller's) and starts the file's top group.
    emu_error_t begin(Data_Writer& out, nes_tag_t file_type);
    emu_error_t open_group(nes_tag_t tag);
    // Ends the innermost group; for the top group this ends the file.
    emu_error_t close_group();
    // Writes a data block header; the caller then writes exactly size bytes.
    emu_error_t begin_block(nes_tag_t tag, int32_t size);
    emu_error_t put_block(nes_tag_t tag, const void* data, int32_t size);
    emu_error_t write(const void* in, int32_t n) override;

    int32_t depth() const { return depth_; }

private:
    emu_error_t write_header(nes_tag_t tag, int32_t size);

    Data_Writer* out_ = nullptr;
    int32_t depth_ = 0;
};

class Nes_File_Reader : public Data_Reader {
public:
    enum block_kind_t {
        data_block = 0,
        group_begin = 1,
        group_end = 2,
        none = 3, // at the start of a group's contents, no header read yet
    };

    // Work one file may ask for. Our films hold about 15 headers per
    // keyframe and skip nothing, and a newer version's extra blocks are
    // small; past either limit the file is garbage or a decompression bomb
    // (gigabytes of zeros read as empty blocks), refused as "Corrupt file".
    static constexpr int32_t max_headers = 1 << 22;
    static constexpr int64_t max_skipped_bytes = 64 << 20;

    // Attaches in (which stays the caller's) and reads the first header:
    // "File is wrong type" unless it starts a group. The caller then checks
    // current_tag() against the file type it expects.
    emu_error_t begin(Data_Reader& in);

    // Moves to the next header of the current group, skipping the rest of a
    // data block or a whole group that was not entered. "Tried to go past end
    // of blocks" at a group end.
    emu_error_t advance_block();
    // Enters the group that the current header opens.
    void descend_group();
    // Data bytes read (not skipped) since a group was last entered or left,
    // for readers that know how much a group of theirs can hold.
    int32_t group_bytes_read() const { return group_read_; }
    // Skips the rest of the current group, its end included, and steps out.
    emu_error_t ascend_group();

    // Tag of the current header; 0 at a group end.
    nes_tag_t current_tag() const { return tag_; }
    block_kind_t block_kind() const { return kind_; }
    // -1 before begin, 0 inside the top group, one more per nested group.
    int32_t depth() const { return depth_; }

    // A tag means something only with the kind it is defined for; a data
    // block with a group's tag, or a group with a block's tag, is unknown.
    bool at_data_block(nes_tag_t tag) const { return kind_ == data_block && tag_ == tag; }
    bool at_group(nes_tag_t tag) const { return kind_ == group_begin && tag_ == tag; }

    // Reads the current block into a structure of n bytes: a shorter block
    // leaves the rest of it untouched, the excess of a longer one is skipped.
    emu_error_t read_block_data(void* out, int32_t n);

    // Reading within the current data block.
    int32_t read_some(void* out, int32_t n) override;
    int32_t remain() const override { return remain_; }
    // "Tried to skip past end of data" for more than the block has left,
    // "Corrupt file" past max_skipped_bytes in all.
    emu_error_t skip(int32_t n) override;

private:
    emu_error_t read_header();

    Data_Reader* in_ = nullptr;
    nes_tag_t tag_ = 0;
    int32_t remain_ = 0;
    block_kind_t kind_ = none;
    int32_t depth_ = -1;
    int32_t headers_ = 0;
    int64_t skipped_ = 0;
    int32_t group_read_ = 0;
};
