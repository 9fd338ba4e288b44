// Byte sources and sinks. Every loader and saver moves bytes through
// Data_Reader and Data_Writer, so the core never sees files directly.
//
// Counts and positions are signed 32-bit. A negative count passed in is a
// corrupt size from somewhere upstream: read, skip and read_some refuse it
// ("Read error", or -1 from read_some) instead of looping or copying huge
// amounts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "io/emu_error.h"

class Data_Reader {
public:
    Data_Reader() = default;
    virtual ~Data_Reader() = default;
    Data_Reader(const Data_Reader&) = delete;
    Data_Reader& operator=(const Data_Reader&) = delete;

    // Up to n bytes into out. The count it returns is short only at the end
    // of the data, and below 0 when reading failed.
    virtual int32_t read_some(void* out, int32_t n) = 0;

    // Reads exactly n bytes: "Unexpected end-of-file" when fewer are there,
    // "Read error" for a failed read or a negative n.
    virtual emu_error_t read(void* out, int32_t n);

    // Bytes left before the end (never negative).
    virtual int32_t remain() const = 0;

    // Discards n bytes by reading them through a 512-byte scratch area.
    virtual emu_error_t skip(int32_t n);
};

// A reader that knows its size and can seek.
class File_Reader : public Data_Reader {
public:
    int32_t remain() const override;
    emu_error_t skip(int32_t n) override;

    virtual int32_t size() const = 0;
    virtual int32_t tell() const = 0;
    virtual emu_error_t seek(int32_t offset) = 0;
};

// Reads a block of memory that the caller owns and keeps alive.
class Mem_File_Reader : public File_Reader {
public:
    Mem_File_Reader(const void* begin, int32_t size);

    int32_t read_some(void* out, int32_t n) override;
    int32_t size() const override { return size_; }
    int32_t tell() const override { return pos_; }
    // Seeking to the very end is fine; beyond it the position stays where it
    // was and the answer is "Tried to go past end of file".
    emu_error_t seek(int32_t offset) override;

private:
    const uint8_t* begin_;
    int32_t pos_ = 0;
    int32_t size_;
};

// Reads a stdio stream. The stream is closed by the destructor.
class Std_File_Reader : public File_Reader {
public:
    explicit Std_File_Reader(FILE* file = nullptr) : file_(file) {}
    ~Std_File_Reader() override;

    int32_t read_some(void* out, int32_t n) override;
    int32_t size() const override;
    int32_t tell() const override;
    // Seeking beyond the end is allowed; the next read then reports the end.
    emu_error_t seek(int32_t offset) override;

    bool is_open() const { return file_ != nullptr; }
    void close();

protected:
    FILE* file_;
};

class Data_Writer {
public:
    Data_Writer() = default;
    virtual ~Data_Writer() = default;
    Data_Writer(const Data_Writer&) = delete;
    Data_Writer& operator=(const Data_Writer&) = delete;

    // Writes exactly n bytes.
    virtual emu_error_t write(const void* in, int32_t n) = 0;
};

// Writes a stdio stream. stdio buffers, so a full disk often shows only when
// the stream is flushed: call close() and check it. The destructor closes an
// open stream without reporting.
class Std_File_Writer : public Data_Writer {
public:
    explicit Std_File_Writer(FILE* file = nullptr) : file_(file) {}
    ~Std_File_Writer() override;

    emu_error_t write(const void* in, int32_t n) override;

    bool is_open() const { return file_ != nullptr; }
    // Flushes and closes: "Couldn't write to file" when either fails.
    virtual emu_error_t close();

protected:
    FILE* file_;
};

// Collects everything written in a growable block of memory.
class Mem_File_Writer : public Data_Writer {
public:
    emu_error_t write(const void* in, int32_t n) override;

    const uint8_t* data() const { return bytes_.data(); }
    int32_t size() const { return int32_t(bytes_.size()); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};
