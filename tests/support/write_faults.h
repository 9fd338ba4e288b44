// Faults for tests of the files the program writes for the player (films,
// snapshots, quick slots, battery RAM, settings, bindings): a writer that
// fails after N bytes, the kernel refusing writes past N bytes (during the
// writes, or only at the close that flushes what zlib and stdio buffered),
// and a file system that is really full. A save under any of them must report
// its error and leave the previous file byte-identical, with no temporary
// file beside it:
//
//     Fault_Folder folder;                         // or a Small_Tmpfs
//     write_bytes(folder.path("slot.sav"), old);
//     EXPECT_EQ(with_file_size_limit(100, [&] { return save(...); }),
//               "Couldn't write to file");
//     EXPECT_EQ(read_bytes(folder.path("slot.sav")), old);
//     EXPECT_EQ(folder.names(), {"slot.sav"});
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "io/data_reader.h"
#include "tests/support/file_bytes.h"

// Accepts `budget` bytes, then fails every write with "Couldn't write to
// file", for savers that take a Data_Writer (such as the fill of
// write_file_safely).
class Failing_Writer : public Data_Writer {
public:
    explicit Failing_Writer(int64_t budget) : left_(budget) {}
    emu_error_t write(const void* in, int32_t n) override;
    int64_t written() const { return written_; }

private:
    int64_t left_;
    int64_t written_ = 0;
};

// Runs save in a child process whose files may not grow past `limit` bytes:
// the kernel refuses the write that would pass it, as on a full disk. Returns
// the error text save returned, "" for success, or "(crashed)" when the child
// did not exit normally. The child's changes to files stay on disk, which is
// what the caller checks.
std::string with_file_size_limit(uint64_t limit, const std::function<emu_error_t()>& save);

// For as long as it lives, this thread obeys file permissions even as root:
// the capabilities that pass over them are out of its effective set, so a
// file of mode 0 cannot be read and a folder of mode 0500 takes no new file.
// active() is false where they could not be dropped (skip the test then).
class Obey_File_Permissions {
public:
    Obey_File_Permissions();
    ~Obey_File_Permissions();
    Obey_File_Permissions(const Obey_File_Permissions&) = delete;
    Obey_File_Permissions& operator=(const Obey_File_Permissions&) = delete;
    bool active() const { return active_; }

private:
    bool active_ = false;
    bool restore = false;
    uint32_t saved[2] = {};
};

// A new empty folder, removed with its files (not subfolders) afterwards.
class Fault_Folder {
public:
    Fault_Folder();
    virtual ~Fault_Folder();
    Fault_Folder(const Fault_Folder&) = delete;
    Fault_Folder& operator=(const Fault_Folder&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // The names in the folder, sorted: temporary files left behind show here.
    std::vector<std::string> names() const;

protected:
    void remove_files() const;
    std::string dir_;
};

// A tmpfs of `bytes` mounted on a new folder (it needs root and a kernel that
// allows it; check mounted() and skip the test otherwise). fill() takes every
// byte that is left with a filler file, so the next write finds the disk full;
// unfill() gives the room back.
class Small_Tmpfs : public Fault_Folder {
public:
    explicit Small_Tmpfs(size_t bytes = 64 * 1024);
    ~Small_Tmpfs() override;
    bool mounted() const { return mounted_; }
    void fill();
    void unfill();

private:
    bool mounted_ = false;
};
