#include "io/data_reader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A reader without seeking that records each read_some request and serves
// a counting pattern, or a fixed result when one is set.
class Recording_Reader : public Data_Reader {
public:
    explicit Recording_Reader(int32_t size) : size_(size) {}
    int32_t read_some(void* out, int32_t n) override {
        requests.push_back(n);
        if (forced_result) return *forced_result;
        n = std::min(n, size_ - pos_);
        for (int32_t i = 0; i < n; i++) static_cast<uint8_t*>(out)[i] = uint8_t(pos_ + i);
        pos_ += n;
        return n;
    }
    int32_t remain() const override { return size_ - pos_; }

    std::vector<int32_t> requests;
    const int32_t* forced_result = nullptr;

private:
    int32_t size_;
    int32_t pos_ = 0;
};

std::vector<uint8_t> counting(int n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) v[size_t(i)] = uint8_t(i);
    return v;
}

} // namespace

TEST(DataReader, ReadOfZeroBytesDoesNotTouchTheSource) {
    Recording_Reader in(10);
    EXPECT_EQ(in.read(nullptr, 0), nullptr);
    EXPECT_TRUE(in.requests.empty());
}

TEST(DataReader, ReadMapsReadSomeResults) {
    struct Case {
        const char* name;
        int32_t result;
        emu_error_t expected;
    } cases[] = {
        {"all bytes", 8, nullptr},
        {"short", 5, err_unexpected_eof},
        {"nothing", 0, err_unexpected_eof},
        {"error", -1, err_read_error},
        {"more than asked", 9, err_read_error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording_Reader in(100);
        in.forced_result = &c.result;
        uint8_t buf[16];
        EXPECT_STREQ(in.read(buf, 8), c.expected);
    }
}

TEST(DataReader, SkipWithoutSeekingReadsInChunksOf512) {
    Recording_Reader in(2000);
    EXPECT_EQ(in.skip(1300), nullptr);
    EXPECT_EQ(in.requests, (std::vector<int32_t>{512, 512, 276}));
    EXPECT_EQ(in.remain(), 700);
    uint8_t b;
    ASSERT_EQ(in.read(&b, 1), nullptr);
    EXPECT_EQ(b, uint8_t(1300));
}

TEST(DataReader, SkipPastTheEndReportsEndOfFile) {
    Recording_Reader in(100);
    EXPECT_STREQ(in.skip(600), err_unexpected_eof);
}

// A negative count is a corrupt size from upstream: it must fail at once
// rather than loop (skip) or copy a huge amount (read_some).
TEST(DataReader, NegativeCountsAreReadErrors) {
    std::vector<uint8_t> data = counting(64);
    Mem_File_Reader mem(data.data(), int32_t(data.size()));
    Recording_Reader plain(64);
    struct Case {
        const char* name;
        Data_Reader* in;
    } cases[] = {{"memory reader", &mem}, {"reader without seeking", &plain}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t buf[8];
        EXPECT_STREQ(c.in->read(buf, -1), err_read_error);
        EXPECT_STREQ(c.in->skip(-8), err_read_error);
        EXPECT_STREQ(c.in->skip(INT32_MIN), err_read_error);
        EXPECT_EQ(c.in->remain(), 64);
    }
    EXPECT_LT(mem.read_some(nullptr, -8), 0);
}

TEST(DataMemFileReader, ShortReadCopiesWhatIsLeft) {
    std::vector<uint8_t> data = counting(10);
    Mem_File_Reader in(data.data(), 10);
    ASSERT_EQ(in.seek(8), nullptr);
    uint8_t buf[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_STREQ(in.read(buf, 4), err_unexpected_eof);
    EXPECT_EQ(buf[0], 8);
    EXPECT_EQ(buf[1], 9);
    EXPECT_EQ(buf[2], 0xAA);
    EXPECT_EQ(in.tell(), 10);
    EXPECT_EQ(in.remain(), 0);
}

TEST(DataMemFileReader, SeekAllowsTheEndButNotBeyond) {
    std::vector<uint8_t> data = counting(10);
    Mem_File_Reader in(data.data(), 10);
    ASSERT_EQ(in.seek(3), nullptr);
    EXPECT_EQ(in.seek(10), nullptr);
    EXPECT_EQ(in.tell(), 10);
    ASSERT_EQ(in.seek(4), nullptr);
    EXPECT_STREQ(in.seek(11), err_past_end_of_file);
    EXPECT_EQ(in.tell(), 4);
    EXPECT_STREQ(in.seek(-1), err_seek_error);
    EXPECT_EQ(in.tell(), 4);
}

TEST(DataMemFileReader, SkipSeeks) {
    std::vector<uint8_t> data = counting(100);
    Mem_File_Reader in(data.data(), 100);
    EXPECT_EQ(in.skip(0), nullptr);
    EXPECT_EQ(in.skip(40), nullptr);
    EXPECT_EQ(in.tell(), 40);
    EXPECT_EQ(in.remain(), 60);
    EXPECT_STREQ(in.skip(61), err_past_end_of_file);
    EXPECT_EQ(in.tell(), 40);
    // tell + n beyond the largest offset must not wrap around to a valid one.
    EXPECT_STREQ(in.skip(INT32_MAX), err_past_end_of_file);
    EXPECT_EQ(in.tell(), 40);
}

TEST(DataMemFileReader, NegativeSizeIsEmpty) {
    uint8_t b = 0;
    Mem_File_Reader in(&b, -5);
    EXPECT_EQ(in.size(), 0);
    EXPECT_STREQ(in.read(&b, 1), err_unexpected_eof);
}

TEST(DataStdFileReader, SizeTellSeekAndReadPastTheEnd) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> data = counting(300);
    ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
    std::rewind(f);
    Std_File_Reader in(f);
    uint8_t buf[10];
    ASSERT_EQ(in.read(buf, 10), nullptr);
    EXPECT_EQ(in.size(), 300);
    EXPECT_EQ(in.tell(), 10) << "size() must not move the position";
    EXPECT_EQ(in.remain(), 290);
    ASSERT_EQ(in.skip(100), nullptr);
    ASSERT_EQ(in.read(buf, 1), nullptr);
    EXPECT_EQ(buf[0], 110);
    // Seeking beyond the end is allowed; the read after it sees the end.
    EXPECT_EQ(in.skip(1000), nullptr);
    EXPECT_EQ(in.remain(), 0);
    EXPECT_STREQ(in.read(buf, 1), err_unexpected_eof);
    EXPECT_STREQ(in.seek(-1), err_seek_error);
}

TEST(DataStdFileReader, ClosedReaderFails) {
    Std_File_Reader in;
    uint8_t b;
    EXPECT_STREQ(in.read(&b, 1), err_read_error);
    EXPECT_STREQ(in.seek(0), err_seek_error);
    EXPECT_EQ(in.size(), 0);
}

TEST(DataStdFileWriter, WritesAndClosesChecked) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    int fd = dup(fileno(f));
    {
        Std_File_Writer out(f);
        EXPECT_EQ(out.write("abc", 3), nullptr);
        EXPECT_EQ(out.write("", 0), nullptr);
        EXPECT_STREQ(out.write("abc", -1), err_write_error);
        EXPECT_EQ(out.close(), nullptr);
        EXPECT_FALSE(out.is_open());
        EXPECT_STREQ(out.write("x", 1), err_write_error);
    }
    char buf[8] = {};
    EXPECT_EQ(pread(fd, buf, sizeof buf, 0), 3);
    EXPECT_STREQ(buf, "abc");
    close(fd);
}

// stdio buffers: a device that is full takes the write and fails the flush,
// which only close() reports.
TEST(DataStdFileWriter, CloseReportsAFailedFlush) {
    FILE* f = std::fopen("/dev/full", "wb");
    if (!f) GTEST_SKIP() << "no /dev/full";
    Std_File_Writer out(f);
    EXPECT_EQ(out.write("abcdef", 6), nullptr);
    EXPECT_STREQ(out.close(), err_write_error);
}

TEST(DataMemFileWriter, Appends) {
    Mem_File_Writer out;
    EXPECT_EQ(out.write("abc", 3), nullptr);
    EXPECT_EQ(out.write("de", 2), nullptr);
    EXPECT_EQ(out.write(nullptr, 0), nullptr);
    EXPECT_STREQ(out.write("x", -1), err_write_error);
    ASSERT_EQ(out.size(), 5);
    EXPECT_EQ(std::string(out.bytes().begin(), out.bytes().end()), "abcde");
}
