#include "io/block_file.h"

#include <algorithm>
#include <climits>

#include "io/byte_order.h"

namespace {

constexpr int32_t group_size = -1; // the size field of a group-start header

} // namespace

// Nes_File_Writer

emu_error_t Nes_File_Writer::write_header(nes_tag_t tag, int32_t size) {
    uint8_t h[8];
    h[0] = uint8_t(tag >> 24);
    h[1] = uint8_t(tag >> 16);
    h[2] = uint8_t(tag >> 8);
    h[3] = uint8_t(tag);
    set_le32(h + 4, uint32_t(size));
    return write(h, sizeof h);
}

emu_error_t Nes_File_Writer::begin(Data_Writer& out, nes_tag_t file_type) {
    out_ = &out;
    depth_ = 0;
    return open_group(file_type);
}

emu_error_t Nes_File_Writer::open_group(nes_tag_t tag) {
    if (emu_error_t err = write_header(tag, group_size)) return err;
    depth_++;
    return nullptr;
}

emu_error_t Nes_File_Writer::close_group() {
    if (emu_error_t err = write_header(group_end_tag, 0)) return err;
    depth_--;
    return nullptr;
}

emu_error_t Nes_File_Writer::begin_block(nes_tag_t tag, int32_t size) {
    // A negative size would read back as a group or as a corrupt header.
    if (size < 0) return err_write_error;
    return write_header(tag, size);
}

emu_error_t Nes_File_Writer::put_block(nes_tag_t tag, const void* data, int32_t size) {
    if (emu_error_t err = begin_block(tag, size)) return err;
    return write(data, size);
}

emu_error_t Nes_File_Writer::write(const void* in, int32_t n) {
    if (!out_) return err_write_error;
    return out_->write(in, n);
}

// Nes_File_Reader

emu_error_t Nes_File_Reader::read_header() {
    // Counted over the whole file, not per group, so the loops in advance_block and ascend_group
    // stop after at most 4,194,304 headers, however deep the nesting.
    if (++headers_ > max_headers) return err_corrupt_file;
    uint8_t h[8];
    if (emu_error_t err = in_->read(h, sizeof h)) return err;
    nes_tag_t tag = nes_tag_t(h[0]) << 24 | nes_tag_t(h[1]) << 16 | nes_tag_t(h[2]) << 8 | h[3];
    int32_t size = int32_t(get_le32(h + 4));
    if (tag == group_end_tag) {
        // Whatever size a group end carries, nothing of the group follows it.
        tag_ = 0;
        kind_ = group_end;
        remain_ = 0;
    } else if (size == group_size) {
        tag_ = tag;
        kind_ = group_begin;
        remain_ = 0;
    } else if (size < 0) {
        return err_corrupt_file;
    } else {
        tag_ = tag;
        kind_ = data_block;
        remain_ = size;
    }
    return nullptr;
}

emu_error_t Nes_File_Reader::begin(Data_Reader& in) {
    in_ = &in;
    depth_ = -1;
    kind_ = none;
    remain_ = 0;
    tag_ = 0;
    headers_ = 0;
    skipped_ = 0;
    group_read_ = 0;
    if (emu_error_t err = read_header()) return err;
    if (kind_ != group_begin) return err_wrong_file_type;
    depth_ = 0;
    // The top group counts as entered: with kind_ at none, the next advance_block reads the first
    // header inside it instead of skipping the group.
    kind_ = none;
    return nullptr;
}

emu_error_t Nes_File_Reader::advance_block() {
    if (!in_) return err_past_end_of_blocks;
    switch (kind_) {
    case data_block:
        if (emu_error_t err = skip(remain_)) return err;
        break;
    case group_begin: {
        // Skip the group that was not entered, with all groups inside it.
        int32_t level = 1;
        // Ends on the skipped group's own end header; the read after the switch then fetches what
        // follows. An inner group takes level from 1 to 2 and back, so its end does not stop the
        // loop.
        while (level > 0) {
            if (emu_error_t err = skip(remain_)) return err;
            if (emu_error_t err = read_header()) return err;
            if (kind_ == group_end) level--;
            if (kind_ == group_begin) level++;
        }
        break;
    }
    case group_end: return err_past_end_of_blocks;
    case none: break;
    }
    return read_header();
}

void Nes_File_Reader::descend_group() {
    group_read_ = 0;
    depth_++;
    kind_ = none;
    remain_ = 0;
}

emu_error_t Nes_File_Reader::ascend_group() {
    if (!in_) return err_past_end_of_blocks;
    int32_t level = 1;
    for (;;) {
        // The current header is judged before another is read: a group end that advance_block
        // already reached finishes at once, while a group start not entered raises level to 2 and
        // needs its own end first.
        if (kind_ == group_end) level--;
        if (kind_ == group_begin) level++;
        if (level == 0) break;
        if (emu_error_t err = skip(remain_)) return err;
        if (emu_error_t err = read_header()) return err;
    }
    depth_--;
    kind_ = none;
    group_read_ = 0;
    return nullptr;
}

emu_error_t Nes_File_Reader::read_block_data(void* out, int32_t n) {
    if (n < 0) return err_read_error;
    int32_t r = remain_;
    n = std::min(n, r);
    if (emu_error_t err = read(out, n)) return err;
    // A 12-byte block read into 8 bytes skips 4; a 4-byte block has cut n to 4 and skips nothing.
    if (r - n != 0) return skip(r - n);
    return nullptr;
}

int32_t Nes_File_Reader::read_some(void* out, int32_t n) {
    if (n < 0 || !in_) return -1;
    n = std::min(n, remain_);
    remain_ -= n;
    int32_t r = in_->read_some(out, n);
    if (r > 0) group_read_ = int32_t(std::min<int64_t>(int64_t(group_read_) + r, INT32_MAX));
    return r;
}

emu_error_t Nes_File_Reader::skip(int32_t n) {
    if (n < 0) return err_read_error;
    if (n > remain_) return err_skip_past_end;
    if (n == 0) return nullptr;
    if (!in_) return err_read_error;
    skipped_ += n;
    // Tested before remain_ or the source moves, so a refused skip leaves the position alone.
    if (skipped_ > max_skipped_bytes) return err_corrupt_file;
    remain_ -= n;
    return in_->skip(n);
}
