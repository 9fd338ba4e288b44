// Readers and writers that open files by UTF-8 path.
//
// Readers open only regular files: a FIFO would block the open forever and a
// device such as /dev/zero never ends, so both give "Couldn't open file".
//
// Writers never touch the file they are asked for until the new contents are
// complete on disk. open() creates a private temporary file in the target's
// folder; close() finishes it, checks every step, syncs it and renames it over
// the target. A writer that is destroyed or abandoned without a successful
// close() removes its temporary file and leaves the old file as it was. So a
// caller must call close() and report its result: forgetting it loses the
// write, never the old file. The temporary file stays open from its creation
// until it has its final name, so a file of that name pattern that no process
// holds open is a leftover of a writer that died.
//
// A target that is a symbolic link is replaced by the new file, except for a
// link the player made: one in a folder that only its owner, the player, can
// write, pointing at a regular file of the player's. That one is written
// through: the temporary file goes beside the link's final target and is
// renamed there, so saves keep reaching a copy the player linked in (a synced
// folder, say).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "io/data_reader.h"

typedef struct gzFile_s* gzFile;

// What the writers create their files with: the player's saves and settings
// are the player's alone.
constexpr int private_file_mode = 0600;

// The system's reason (an errno value) for a writer's failure on this thread
// since it was opened, or 0 when the failure had none of its own (what was
// written gave up by itself). Read it right after the failed call.
int last_write_errno();

// Why the file at path cannot be read: empty when it can, or when there is no
// file there at all; otherwise the system's reason ("Permission denied"), or
// "Not a regular file".
std::string unreadable_reason(const char* path);

// The file a writer asked for path writes: path itself, or the final target
// of a link the player made (see above).
std::string write_destination(const std::string& path);

// Whether name is one of the writers' temporary files: "." + the target's
// name + "." + eight hex digits + ".tmp".
bool is_temp_file_name(const std::string& name);

// Opens stdio streams for reading.
class Std_File_Reader_u : public Std_File_Reader {
public:
    // "Couldn't open file" when the file is missing, unreadable or not a
    // regular file.
    emu_error_t open(const char* path);
    emu_error_t open(const std::string& path) { return open(path.c_str()); }
};

// Writes a plain file through stdio, replacing the target at close().
class Std_File_Writer_u : public Std_File_Writer {
public:
    ~Std_File_Writer_u() override;

    emu_error_t write(const void* in, int32_t n) override;

    // "Couldn't open file for writing" when no temporary file can be made.
    // The new file gets mode (less the umask): the owner's alone by default.
    emu_error_t open(const char* path, int mode = private_file_mode);
    emu_error_t open(const std::string& path, int mode = private_file_mode) {
        return open(path.c_str(), mode);
    }

    // Flushes, syncs and renames over the target; "Couldn't write to file"
    // when any step fails, in which case the old file is kept.
    emu_error_t close() override;
    // Removes the temporary file; the target is left alone.
    void abandon();

private:
    std::string target_;
    std::string temp_;
};

// Reads plain and gzip-compressed files alike (zlib passes plain data through).
class Gzip_File_Reader_u : public File_Reader {
public:
    Gzip_File_Reader_u() = default;
    ~Gzip_File_Reader_u() override;

    // Finds the uncompressed size, then opens the stream. Errors: "Couldn't
    // open file", "Couldn't read from file" (shorter than 2 bytes), "Couldn't
    // seek in file" (a gzip signature with no room for a trailer).
    emu_error_t open(const char* path);
    emu_error_t open(const std::string& path) { return open(path.c_str()); }
    void close();
    bool is_open() const { return file_ != nullptr; }

    int32_t read_some(void* out, int32_t n) override;
    // For a gzip file this is what its last four bytes claim, which a damaged
    // or hostile file can set to anything: never size an allocation by it.
    int32_t size() const override { return size_; }
    int32_t tell() const override;
    // A backward seek decompresses again from the start.
    emu_error_t seek(int32_t offset) override;

private:
    gzFile file_ = nullptr;
    int32_t size_ = 0;
};

// Writes a gzip file, replacing the target at close(). zlib buffers, so a full
// disk usually shows only at close().
class Gzip_File_Writer_u : public Data_Writer {
public:
    Gzip_File_Writer_u() = default;
    ~Gzip_File_Writer_u() override;

    // level 0-9, or negative for zlib's default; mode as for the plain
    // writer. "Couldn't open file for writing" when no temporary file can be
    // made.
    emu_error_t open(const char* path, int level = -1, int mode = private_file_mode);
    emu_error_t open(const std::string& path, int level = -1, int mode = private_file_mode) {
        return open(path.c_str(), level, mode);
    }
    bool is_open() const { return file_ != nullptr; }

    emu_error_t write(const void* in, int32_t n) override;

    // Finishes the gzip member, syncs and renames over the target; "Couldn't
    // write to file" when any step fails, in which case the old file is kept.
    emu_error_t close();
    // Removes the temporary file; the target is left alone.
    void abandon();

    // The zlib mode string for a level: "wb", or "wb" and one digit.
    static void make_mode(int level, char mode[4]);

private:
    gzFile file_ = nullptr;
    int fd_ = -1; // our own descriptor of the temporary file, for the sync
    std::string target_;
    std::string temp_;
};

// The one way user files are saved (films, snapshots, battery RAM, settings,
// screenshots): fill writes the contents into the writer it is given
// (gzip-compressed when gzip is set); an error from fill, or from finishing
// the file, is returned and the file at path keeps its old contents. The new
// file is created with mode, less the umask.
emu_error_t write_file_safely(const char* path, bool gzip,
                              const std::function<emu_error_t(Data_Writer&)>& fill,
                              int mode = private_file_mode);
inline emu_error_t write_file_safely(const std::string& path, bool gzip,
                                     const std::function<emu_error_t(Data_Writer&)>& fill,
                                     int mode = private_file_mode) {
    return write_file_safely(path.c_str(), gzip, fill, mode);
}
