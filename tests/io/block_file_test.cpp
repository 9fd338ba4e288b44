#include "io/block_file.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/write_faults.h"

namespace {

typedef std::vector<uint8_t> bytes;

// Raw headers, for files the writer would never produce.
bytes hdr(const char (&tag)[5], int32_t size) {
    bytes h(tag, tag + 4);
    for (int i = 0; i < 4; i++) h.push_back(uint8_t(uint32_t(size) >> (8 * i)));
    return h;
}

bytes cat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

bytes data(int n, uint8_t first = 1) {
    bytes d;
    for (int i = 0; i < n; i++) d.push_back(uint8_t(first + i));
    return d;
}

// Owns the bytes and a reader over them, begun.
struct Reading {
    explicit Reading(bytes file)
        : file(std::move(file)), mem(this->file.data(), int32_t(this->file.size())) {}
    emu_error_t begin() { return in.begin(mem); }
    bytes file;
    Mem_File_Reader mem;
    Nes_File_Reader in;
};

} // namespace

TEST(BlockFile, WriterBytes) {
    Mem_File_Writer mem;
    Nes_File_Writer out;
    ASSERT_EQ(out.begin(mem, nes_tag("NMOV")), nullptr);
    EXPECT_EQ(out.depth(), 1);
    const uint8_t info[] = {1, 2, 3, 4};
    ASSERT_EQ(out.put_block(nes_tag("INFO"), info, 4), nullptr);
    ASSERT_EQ(out.close_group(), nullptr);
    EXPECT_EQ(out.depth(), 0);
    bytes expected = {0x4E, 0x4D, 0x4F, 0x56, 0xFF, 0xFF, 0xFF, 0xFF, 0x49, 0x4E,
                      0x46, 0x4F, 0x04, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04,
                      0x67, 0x65, 0x6E, 0x64, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(mem.bytes(), expected);
    EXPECT_EQ(nes_tag("NESS"), 0x4E455353u);
    EXPECT_EQ(group_end_tag, 0x67656E64u);
}

TEST(BlockFile, WriterPassesErrorsOn) {
    Failing_Writer bad(0);
    Nes_File_Writer out;
    EXPECT_STREQ(out.begin(bad, nes_tag("NMOV")), err_write_error);
    EXPECT_STREQ(out.put_block(nes_tag("INFO"), "x", 1), err_write_error);
    Mem_File_Writer mem;
    Nes_File_Writer ok;
    ASSERT_EQ(ok.begin(mem, nes_tag("NMOV")), nullptr);
    EXPECT_STREQ(ok.begin_block(nes_tag("INFO"), -1), err_write_error);
    EXPECT_EQ(mem.size(), 8) << "no header written for a negative size";
}

TEST(BlockFile, EmptyGroup) {
    Reading r(cat({hdr("NMOV", -1), hdr("gend", 0)}));
    ASSERT_EQ(r.in.depth(), -1);
    ASSERT_EQ(r.begin(), nullptr);
    EXPECT_EQ(r.in.current_tag(), nes_tag("NMOV"));
    EXPECT_EQ(r.in.depth(), 0);
    EXPECT_EQ(r.in.block_kind(), Nes_File_Reader::none);
    ASSERT_EQ(r.in.advance_block(), nullptr);
    EXPECT_EQ(r.in.block_kind(), Nes_File_Reader::group_end);
    EXPECT_EQ(r.in.current_tag(), 0u);
    EXPECT_EQ(r.in.depth(), 0);
    EXPECT_STREQ(r.in.advance_block(), err_past_end_of_blocks);
}

TEST(BlockFile, BeginErrors) {
    struct Case {
        const char* name;
        bytes file;
        emu_error_t expected;
    } cases[] = {
        {"data block first", cat({hdr("NMOV", 16), data(16)}), err_wrong_file_type},
        {"group end first", hdr("gend", -1), err_wrong_file_type},
        {"short header", bytes{'N', 'M', 'O', 'V', 0xFF}, err_unexpected_eof},
        {"empty file", {}, err_unexpected_eof},
        {"negative size", hdr("NMOV", -2), err_corrupt_file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r(c.file);
        EXPECT_STREQ(r.begin(), c.expected);
    }
}

// A size below -1 would leave a negative count of bytes to skip, which seeks
// backwards onto the same header forever, or to read, which copies a huge
// amount.
TEST(BlockFile, NegativeSizesAreCorrupt) {
    for (int32_t size : {-2, -8, -1000, INT32_MIN}) {
        SCOPED_TRACE(size);
        Reading r(cat({hdr("NMOV", -1), hdr("INFO", size), data(16), hdr("gend", 0)}));
        ASSERT_EQ(r.begin(), nullptr);
        EXPECT_STREQ(r.in.advance_block(), err_corrupt_file);

        // Inside a group that is skipped without being entered.
        Reading g(cat(
            {hdr("NMOV", -1), hdr("NESS", -1), hdr("LRAM", size), hdr("gend", 0), hdr("gend", 0)}));
        ASSERT_EQ(g.begin(), nullptr);
        ASSERT_EQ(g.in.advance_block(), nullptr);
        EXPECT_STREQ(g.in.advance_block(), err_corrupt_file);
    }
}

// The same through a seeking stdio reader, where a backward skip would loop.
TEST(BlockFile, NegativeSizeThroughAFileReader) {
    bytes file = cat({hdr("NMOV", -1), hdr("INFO", -8), hdr("gend", 0)});
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
    std::rewind(f);
    Std_File_Reader stdio(f);
    Nes_File_Reader in;
    ASSERT_EQ(in.begin(stdio), nullptr);
    EXPECT_STREQ(in.advance_block(), err_corrupt_file);
}

TEST(BlockFile, GroupEndIgnoresItsStoredSize) {
    for (int32_t size : {-1, 12, -5}) {
        SCOPED_TRACE(size);
        // The group end's "size" is followed directly by the next header.
        Reading r(cat({hdr("NMOV", -1), hdr("NESS", -1), hdr("TIME", 0), hdr("gend", size),
                       hdr("INFO", 2), data(2), hdr("gend", 0)}));
        ASSERT_EQ(r.begin(), nullptr);
        ASSERT_EQ(r.in.advance_block(), nullptr);
        ASSERT_TRUE(r.in.at_group(nes_tag("NESS")));
        r.in.descend_group();
        EXPECT_EQ(r.in.depth(), 1);
        ASSERT_EQ(r.in.advance_block(), nullptr);
        ASSERT_EQ(r.in.advance_block(), nullptr);
        EXPECT_EQ(r.in.block_kind(), Nes_File_Reader::group_end);
        EXPECT_EQ(r.in.remain(), 0);
        ASSERT_EQ(r.in.ascend_group(), nullptr);
        EXPECT_EQ(r.in.depth(), 0);
        ASSERT_EQ(r.in.advance_block(), nullptr);
        EXPECT_TRUE(r.in.at_data_block(nes_tag("INFO")));
        EXPECT_EQ(r.in.remain(), 2);
    }
}

TEST(BlockFile, SkipsNestedGroupsNotEntered) {
    Reading r(cat({hdr("NMOV", -1), hdr("NESS", -1), hdr("LRAM", 3), data(3), hdr("DEEP", -1),
                   hdr("DEEP", -1), hdr("gend", 0), hdr("XXXX", 1), data(1), hdr("gend", 0),
                   hdr("gend", 0), hdr("JOYP", 4), data(4, 0x10), hdr("gend", 0)}));
    ASSERT_EQ(r.begin(), nullptr);
    ASSERT_EQ(r.in.advance_block(), nullptr);
    ASSERT_TRUE(r.in.at_group(nes_tag("NESS")));
    ASSERT_EQ(r.in.advance_block(), nullptr);
    ASSERT_TRUE(r.in.at_data_block(nes_tag("JOYP")));
    EXPECT_EQ(r.in.depth(), 0);
    uint8_t buf[4];
    ASSERT_EQ(r.in.read(buf, 4), nullptr);
    EXPECT_EQ(buf[3], 0x13);
    ASSERT_EQ(r.in.advance_block(), nullptr);
    EXPECT_EQ(r.in.block_kind(), Nes_File_Reader::group_end);
}

TEST(BlockFile, AscendSkipsTheRestOfTheGroup) {
    Reading r(cat({hdr("NMOV", -1), hdr("NESS", -1), hdr("LRAM", 3), data(3), hdr("DEEP", -1),
                   hdr("SPRT", 2), data(2), hdr("gend", 0), hdr("XXXX", 1), data(1), hdr("gend", 0),
                   hdr("JOYP", 1), data(1), hdr("gend", 0)}));
    ASSERT_EQ(r.begin(), nullptr);
    ASSERT_EQ(r.in.advance_block(), nullptr);
    r.in.descend_group();
    ASSERT_EQ(r.in.advance_block(), nullptr);
    ASSERT_TRUE(r.in.at_data_block(nes_tag("LRAM")));
    uint8_t b;
    ASSERT_EQ(r.in.read(&b, 1), nullptr); // partly read
    ASSERT_EQ(r.in.ascend_group(), nullptr);
    EXPECT_EQ(r.in.depth(), 0);
    ASSERT_EQ(r.in.advance_block(), nullptr);
    EXPECT_TRUE(r.in.at_data_block(nes_tag("JOYP")));
}

TEST(BlockFile, KindsAreChecked) {
    Reading r(
        cat({hdr("NMOV", -1), hdr("INFO", -1), hdr("gend", 0), hdr("NESS", 0), hdr("gend", 0)}));
    ASSERT_EQ(r.begin(), nullptr);
    ASSERT_EQ(r.in.advance_block(), nullptr);
    EXPECT_EQ(r.in.current_tag(), nes_tag("INFO"));
    EXPECT_FALSE(r.in.at_data_block(nes_tag("INFO"))) << "a group named like a data block";
    EXPECT_TRUE(r.in.at_group(nes_tag("INFO")));
    ASSERT_EQ(r.in.advance_block(), nullptr);
    EXPECT_FALSE(r.in.at_group(nes_tag("NESS"))) << "a data block named like a group";
    EXPECT_TRUE(r.in.at_data_block(nes_tag("NESS")));
}

TEST(BlockFile, ReadBlockDataToleratesOtherSizes) {
    bytes file = cat({hdr("NMOV", -1), hdr("INFO", 12), data(12), hdr("JOYP", 1), data(1, 0x77),
                      hdr("gend", 0)});
    struct Case {
        const char* name;
        int32_t n;
        int filled;
    } cases[] = {{"smaller structure", 8, 8}, {"larger structure", 16, 12}, {"same", 12, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r(file);
        ASSERT_EQ(r.begin(), nullptr);
        ASSERT_EQ(r.in.advance_block(), nullptr);
        uint8_t buf[16];
        std::memset(buf, 0xAA, sizeof buf);
        ASSERT_EQ(r.in.read_block_data(buf, c.n), nullptr);
        EXPECT_EQ(r.in.remain(), 0);
        for (int i = 0; i < 16; i++) EXPECT_EQ(buf[i], i < c.filled ? i + 1 : 0xAA) << i;
        ASSERT_EQ(r.in.advance_block(), nullptr);
        EXPECT_TRUE(r.in.at_data_block(nes_tag("JOYP")));
        uint8_t b;
        ASSERT_EQ(r.in.read(&b, 1), nullptr);
        EXPECT_EQ(b, 0x77);
    }
}

TEST(BlockFile, ReadsStayInsideTheBlock) {
    Reading r(cat({hdr("NMOV", -1), hdr("INFO", 6), data(6), hdr("gend", 0)}));
    ASSERT_EQ(r.begin(), nullptr);
    ASSERT_EQ(r.in.advance_block(), nullptr);
    uint8_t buf[10] = {};
    EXPECT_STREQ(r.in.read(buf, 10), err_unexpected_eof);
    EXPECT_EQ(buf[5], 6);
    EXPECT_EQ(buf[6], 0) << "nothing of the next header";
    EXPECT_EQ(r.in.remain(), 0);
    EXPECT_STREQ(r.in.skip(1), err_skip_past_end);
    EXPECT_STREQ(r.in.skip(-1), err_read_error);
    EXPECT_STREQ(r.in.read_block_data(buf, -1), err_read_error);
    EXPECT_LT(r.in.read_some(buf, -1), 0);
    ASSERT_EQ(r.in.advance_block(), nullptr);
    EXPECT_EQ(r.in.block_kind(), Nes_File_Reader::group_end);
}

TEST(BlockFile, TruncatedFiles) {
    bytes whole = cat({hdr("NMOV", -1), hdr("INFO", 6), data(6), hdr("gend", 0)});
    for (size_t n = 8; n < whole.size(); n++) {
        SCOPED_TRACE(n);
        bytes part(whole.begin(), whole.begin() + long(n));
        Reading r(part);
        ASSERT_EQ(r.begin(), nullptr);
        emu_error_t err = r.in.advance_block();
        if (!err) err = r.in.advance_block();
        EXPECT_NE(err, nullptr);
    }
}

TEST(BlockFile, RoundTrip) {
    Mem_File_Writer mem;
    Nes_File_Writer out;
    ASSERT_EQ(out.begin(mem, nes_tag("NMOV")), nullptr);
    ASSERT_EQ(out.put_block(nes_tag("INFO"), "abc", 3), nullptr);
    ASSERT_EQ(out.open_group(nes_tag("NESS")), nullptr);
    EXPECT_EQ(out.depth(), 2);
    ASSERT_EQ(out.begin_block(nes_tag("LRAM"), 5), nullptr);
    ASSERT_EQ(out.write("he", 2), nullptr);
    ASSERT_EQ(out.write("llo", 3), nullptr);
    ASSERT_EQ(out.put_block(nes_tag("SPRT"), nullptr, 0), nullptr);
    ASSERT_EQ(out.close_group(), nullptr);
    ASSERT_EQ(out.close_group(), nullptr);
    EXPECT_EQ(out.depth(), 0);

    Reading r(mem.bytes());
    ASSERT_EQ(r.begin(), nullptr);
    EXPECT_EQ(r.in.current_tag(), nes_tag("NMOV"));
    ASSERT_EQ(r.in.advance_block(), nullptr);
    ASSERT_TRUE(r.in.at_data_block(nes_tag("INFO")));
    char s[8] = {};
    ASSERT_EQ(r.in.read_block_data(s, sizeof s), nullptr);
    EXPECT_STREQ(s, "abc");
    ASSERT_EQ(r.in.advance_block(), nullptr);
    ASSERT_TRUE(r.in.at_group(nes_tag("NESS")));
    r.in.descend_group();
    ASSERT_EQ(r.in.advance_block(), nullptr);
    ASSERT_TRUE(r.in.at_data_block(nes_tag("LRAM")));
    ASSERT_EQ(r.in.remain(), 5);
    std::memset(s, 0, sizeof s);
    ASSERT_EQ(r.in.read(s, 5), nullptr);
    EXPECT_STREQ(s, "hello");
    ASSERT_EQ(r.in.advance_block(), nullptr);
    ASSERT_TRUE(r.in.at_data_block(nes_tag("SPRT")));
    EXPECT_EQ(r.in.remain(), 0);
    ASSERT_EQ(r.in.advance_block(), nullptr);
    ASSERT_EQ(r.in.block_kind(), Nes_File_Reader::group_end);
    ASSERT_EQ(r.in.ascend_group(), nullptr);
    ASSERT_EQ(r.in.advance_block(), nullptr);
    EXPECT_EQ(r.in.block_kind(), Nes_File_Reader::group_end);
    EXPECT_EQ(r.in.depth(), 0);
    EXPECT_EQ(r.mem.remain(), 0) << "nothing follows the top group's end";
}

namespace {

// A file of head, then n zero bytes that take no memory, then tail: the shape
// of a decompression bomb, where gigabytes of zeros come from a small file.
class Zero_Padded_Reader : public File_Reader {
public:
    Zero_Padded_Reader(bytes head, int32_t n, bytes tail)
        : head_(std::move(head)), zeros_(n), tail_(std::move(tail)) {}
    int32_t read_some(void* out, int32_t n) override {
        auto* p = static_cast<uint8_t*>(out);
        int32_t done = 0;
        // Each piece in turn: the part of it at or after pos_, up to n.
        auto piece = [&](int64_t start, int64_t length, const uint8_t* bytes) {
            int64_t from = std::max<int64_t>(pos_ + done - start, 0);
            int64_t k = std::min<int64_t>(length - from, n - done);
            if (k <= 0 || pos_ + done < start) return;
            if (bytes)
                std::memcpy(p + done, bytes + from, size_t(k));
            else
                std::memset(p + done, 0, size_t(k));
            done += int32_t(k);
        };
        piece(0, int64_t(head_.size()), head_.data());
        piece(int64_t(head_.size()), zeros_, nullptr);
        piece(int64_t(head_.size()) + zeros_, int64_t(tail_.size()), tail_.data());
        pos_ += done;
        return done;
    }
    int32_t size() const override { return int32_t(head_.size() + zeros_ + tail_.size()); }
    int32_t tell() const override { return pos_; }
    emu_error_t seek(int32_t offset) override {
        if (offset > size()) return err_past_end_of_file;
        pos_ = offset;
        return nullptr;
    }

private:
    bytes head_;
    int32_t zeros_;
    bytes tail_;
    int32_t pos_ = 0;
};

} // namespace

// Zeros read as empty blocks with tag 0, and a block's data is skipped
// unread, so without limits a small gzip file keeps the reader busy for as
// long as it decompresses.
TEST(BlockFile, WorkPerFileIsBounded) {
    const int32_t headers = Nes_File_Reader::max_headers;
    const int32_t skipped = int32_t(Nes_File_Reader::max_skipped_bytes);
    struct Case {
        const char* name;
        bytes head;
        int32_t zeros;
        bytes tail;
        const char* result;
    } cases[] = {
        {"empty blocks up to the limit", hdr("NMOV", -1), (headers - 2) * 8, hdr("gend", 0),
         nullptr},
        {"one empty block more", hdr("NMOV", -1), (headers - 1) * 8, hdr("gend", 0),
         err_corrupt_file},
        {"empty blocks in a group passed over", cat({hdr("NMOV", -1), hdr("XXXX", -1)}),
         headers * 8, cat({hdr("gend", 0), hdr("gend", 0)}), err_corrupt_file},
        {"block skipped up to the limit", cat({hdr("NMOV", -1), hdr("XXXX", skipped)}), skipped,
         hdr("gend", 0), nullptr},
        {"blocks skipped past the limit", cat({hdr("NMOV", -1), hdr("XXXX", skipped)}), skipped,
         cat({hdr("YYYY", 1), data(1), hdr("gend", 0)}), err_corrupt_file},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zero_Padded_Reader file(c.head, c.zeros, c.tail);
        Nes_File_Reader in;
        ASSERT_EQ(in.begin(file), nullptr);
        emu_error_t err;
        do {
            err = in.advance_block();
        } while (!err && in.block_kind() != Nes_File_Reader::group_end);
        EXPECT_STREQ(err, c.result);
    }
}
