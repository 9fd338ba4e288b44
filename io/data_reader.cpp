#include "io/data_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include <sys/types.h>

// Data_Reader

emu_error_t Data_Reader::read(void* out, int32_t n) {
    if (n < 0) return err_read_error;
    if (n == 0) return nullptr;
    // One call is enough, because read_some returns fewer than n bytes only at the end of the
    // data.
    int32_t r = read_some(out, n);
    if (r == n) return nullptr;
    if (r < 0 || r > n) return err_read_error;
    return err_unexpected_eof;
}

emu_error_t Data_Reader::skip(int32_t n) {
    if (n < 0) return err_read_error;
    uint8_t scratch[512];
    while (n > 0) {
        // A skip of 1300 bytes goes as 512, 512 and 276.
        int32_t chunk = std::min<int32_t>(n, sizeof scratch);
        if (emu_error_t err = read(scratch, chunk)) return err;
        n -= chunk;
    }
    return nullptr;
}

// File_Reader

int32_t File_Reader::remain() const {
    // A stdio or gzip stream may be positioned past its end after a skip.
    return std::max<int32_t>(size() - tell(), 0);
}

emu_error_t File_Reader::skip(int32_t n) {
    if (n < 0) return err_read_error;
    if (n == 0) return nullptr;
    // Past the largest offset is past the end for every reader.
    int64_t target = std::min<int64_t>(int64_t(tell()) + n, std::numeric_limits<int32_t>::max());
    return seek(int32_t(target));
}

// Mem_File_Reader

Mem_File_Reader::Mem_File_Reader(const void* begin, int32_t size)
    : begin_(static_cast<const uint8_t*>(begin)), size_(std::max<int32_t>(size, 0)) {}

int32_t Mem_File_Reader::read_some(void* out, int32_t n) {
    if (n < 0) return -1;
    // seek keeps pos_ between 0 and size_, so the difference is never negative; at the end it is 0
    // and so is the result.
    n = std::min(n, size_ - pos_);
    if (n > 0) std::memcpy(out, begin_ + pos_, size_t(n));
    pos_ += n;
    return n;
}

emu_error_t Mem_File_Reader::seek(int32_t offset) {
    if (offset > size_) return err_past_end_of_file;
    if (offset < 0) return err_seek_error;
    pos_ = offset;
    return nullptr;
}

// Std_File_Reader

Std_File_Reader::~Std_File_Reader() {
    close();
}

void Std_File_Reader::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

int32_t Std_File_Reader::read_some(void* out, int32_t n) {
    if (n < 0 || !file_) return -1;
    size_t r = std::fread(out, 1, size_t(n), file_);
    // A short count alone means the end of the file; ferror tells a failed read apart from it.
    if (r < size_t(n) && std::ferror(file_)) return -1;
    return int32_t(r);
}

static int32_t clamp_offset(off_t pos) {
    if (pos < 0) return 0;
    return int32_t(std::min<off_t>(pos, std::numeric_limits<int32_t>::max()));
}

int32_t Std_File_Reader::tell() const {
    return file_ ? clamp_offset(ftello(file_)) : 0;
}

int32_t Std_File_Reader::size() const {
    if (!file_) return 0;
    // The size is found by moving to the end and back, so the position is saved first. remain()
    // repeats this on each call.
    off_t here = ftello(file_);
    if (here < 0 || fseeko(file_, 0, SEEK_END) != 0) return 0;
    off_t end = ftello(file_);
    fseeko(file_, here, SEEK_SET);
    return clamp_offset(end);
}

emu_error_t Std_File_Reader::seek(int32_t offset) {
    if (!file_ || offset < 0 || fseeko(file_, offset, SEEK_SET) != 0) return err_seek_error;
    return nullptr;
}

// Std_File_Writer

Std_File_Writer::~Std_File_Writer() {
    if (file_) std::fclose(file_);
}

emu_error_t Std_File_Writer::write(const void* in, int32_t n) {
    if (n < 0 || !file_) return err_write_error;
    if (n == 0) return nullptr;
    if (std::fwrite(in, 1, size_t(n), file_) != size_t(n)) return err_write_error;
    return nullptr;
}

emu_error_t Std_File_Writer::close() {
    if (!file_) return nullptr;
    // ferror also catches a write that failed earlier, even if the caller ignored its result.
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    // fclose stands left of && so that the stream is released even after a failed flush.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok ? nullptr : err_write_error;
}

// Mem_File_Writer

emu_error_t Mem_File_Writer::write(const void* in, int32_t n) {
    if (n < 0) return err_write_error;
    if (n == 0) return nullptr;
    if (int64_t(bytes_.size()) + n > std::numeric_limits<int32_t>::max()) return err_out_of_memory;
    size_t at = bytes_.size();
    try {
        bytes_.resize(at + size_t(n));
    } catch (const std::bad_alloc&) {
        return err_out_of_memory;
    }
    std::memcpy(bytes_.data() + at, in, size_t(n));
    return nullptr;
}
