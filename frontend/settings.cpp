#include "frontend/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "frontend/input.h"
#include "frontend/recent_files.h"
#include "frontend/texts.h"
#include "io/file_io.h"

const char err_invalid_signature[] = "Invalid signature";

// {904350EE-9A6A-4DB2-AD48-F6ECD49478CD}
const settings_file_t core_cfg = {"core.cfg",
                                  {{0xEE, 0x50, 0x43, 0x90, 0x6A, 0x9A, 0xB2, 0x4D, 0xAD, 0x48,
                                    0xF6, 0xEC, 0xD4, 0x94, 0x78, 0xCD}},
                                  0,
                                  false};
// {A45C67C5-114D-4AE6-A977-7B2E6733C2DE}
const settings_file_t sound_cfg = {"sound.cfg",
                                   {{0xC5, 0x67, 0x5C, 0xA4, 0x4D, 0x11, 0xE6, 0x4A, 0xA9, 0x77,
                                     0x7B, 0x2E, 0x67, 0x33, 0xC2, 0xDE}},
                                   6,
                                   false};
// {19054558-F9DE-44B7-9A61-B45F37D804B2}
const settings_file_t view_cfg = {"view.cfg",
                                  {{0x58, 0x45, 0x05, 0x19, 0xDE, 0xF9, 0xB7, 0x44, 0x9A, 0x61,
                                    0xB4, 0x5F, 0x37, 0xD8, 0x04, 0xB2}},
                                  2,
                                  false};
// {E156F997-7DD0-4ECD-B168-2115E5725B1F}
const settings_file_t recent_cfg = {"recent.cfg",
                                    {{0x97, 0xF9, 0x56, 0xE1, 0xD0, 0x7D, 0xCD, 0x4E, 0xB1, 0x68,
                                      0x21, 0x15, 0xE5, 0x72, 0x5B, 0x1F}},
                                    0,
                                    false};
// {925C561E-FDFE-40B3-9AE9-BF8285864BB5}
const settings_file_t input_cfg = {"input.cfg",
                                   {{0x1E, 0x56, 0x5C, 0x92, 0xFE, 0xFD, 0xB3, 0x40, 0x9A, 0xE9,
                                     0xBF, 0x82, 0x85, 0x86, 0x4B, 0xB5}},
                                   0,
                                   true};

bool make_folder(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    // Parents are made first: for /a/b/c with only /a present, the recursion makes /a/b, then this
    // call makes c. A slash at index 0 or no slash at all ends it.
    if (slash != std::string::npos && slash > 0 && !make_folder(path.substr(0, slash)))
        return false;
    if (mkdir(path.c_str(), 0700) == 0) return true;
    // Another process can create the folder between the stat and the mkdir, so EEXIST is success
    // as long as a folder is what stands there.
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string why_not_a_folder(const std::string& path) {
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        struct stat st;
        if (lstat(part.c_str(), &st) != 0) {
            if (mkdir(part.c_str(), 0700) != 0) return part + ": " + std::strerror(errno);
        } else if (S_ISLNK(st.st_mode)) {
            std::vector<char> target(4096);
            const ssize_t n = readlink(part.c_str(), target.data(), target.size() - 1);
            const std::string to(target.data(), n > 0 ? size_t(n) : 0);
            if (stat(part.c_str(), &st) != 0)
                return part + " is a link to " + to + ", which does not exist";
            if (!S_ISDIR(st.st_mode)) return part + " is a link to " + to + ", not to a folder";
        } else if (!S_ISDIR(st.st_mode)) {
            return part + " is a file, not a folder";
        }
        if (end == std::string::npos) return path + ": " + std::strerror(errno);
    }
}

emu_error_t set_up_config_folder(const std::string& base, std::string* folder,
                                 std::string* problem) {
    folder->clear();
    if (base.empty()) {
        if (problem) *problem = "no folder for the player's data";
        return text_config_dirs;
    }
    std::string path = base;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    path += "/Vantarex";
    for (const std::string& f : {path, path + "/snap", path + "/sram"}) {
        if (make_folder(f)) continue;
        if (problem) *problem = why_not_a_folder(f);
        return text_config_dirs;
    }
    *folder = path + "/";
    return nullptr;
}

namespace {

using content_reader = std::function<emu_error_t(Data_Reader&)>;
using content_writer = std::function<emu_error_t(Data_Writer&)>;

// The whole file, signature included, to `content`.
emu_error_t open_file(const std::string& folder, const settings_file_t& file,
                      const content_reader& content) {
    if (folder.empty()) return err_open_error;
    const std::string path = folder + file.name;
    if (file.gzip) {
        Gzip_File_Reader_u in;
        if (emu_error_t err = in.open(path)) return err;
        return content(in);
    }
    Std_File_Reader_u in;
    if (emu_error_t err = in.open(path)) return err;
    return content(in);
}

// What follows the signature, only when there is one, to `content`.
emu_error_t read_file(const std::string& folder, const settings_file_t& file,
                      const content_reader& content) {
    return open_file(folder, file, [&](Data_Reader& in) {
        if (emu_error_t err = read_signature(in, file)) return err;
        return content(in);
    });
}

emu_error_t write_file(const std::string& folder, const settings_file_t& file,
                       const content_writer& content) {
    return write_file_safely(folder + file.name, file.gzip, [&](Data_Writer& out) {
        if (emu_error_t err = write_signature(out, file)) return err;
        return content(out);
    });
}

// The walkers over a record's fields (settings_fields).
template <class M> constexpr void check_member() {
    static_assert(std::is_unsigned_v<M> && sizeof(M) <= 4, "fields are unsigned little-endian");
}

struct field_writer {
    std::vector<uint8_t> bytes;
    template <class M> void operator()(const M& member, setting_range_t = any_value) {
        check_member<M>();
        for (size_t i = 0; i < sizeof(M); i++) bytes.push_back(uint8_t(uint64_t(member) >> 8 * i));
    }
};

struct field_reader {
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;
    bool refused = false;

    template <class M> void operator()(M& member, setting_range_t range = any_value) {
        check_member<M>();
        if (size - at < sizeof(M)) {
            at = size; // the file ends before this field, which keeps its value
            return;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(M); i++) v |= uint64_t(bytes[at + i]) << 8 * i;
        at += sizeof(M);
        if (!range.holds(int64_t(v))) refused |= range.refuses;
        member = M(range.limit(int64_t(v)));
    }
};

struct field_limiter {
    template <class M> void operator()(M& member, setting_range_t range = any_value) {
        member = M(range.limit(int64_t(member)));
    }
};

template <class Record> std::vector<uint8_t> record_bytes(const Record& s) {
    Record copy = s;
    field_writer w;
    settings_fields(copy, w);
    return w.bytes;
}

template <class Record> void limit_record(Record* s) {
    settings_fields(*s, field_limiter{});
}

template <class Record>
void read_record(const std::string& folder, const settings_file_t& file, Record* out) {
    std::vector<uint8_t> bytes = record_bytes(*out);
    int32_t n = 0;
    emu_error_t err = read_file(folder, file, [&](Data_Reader& in) -> emu_error_t {
        n = in.read_some(bytes.data(), int32_t(bytes.size()));
        return nullptr;
    });
    if (!err && n >= file.record_needed) {
        Record read = *out;
        field_reader r{bytes.data(), size_t(n)};
        settings_fields(read, r);
        if (!r.refused) *out = read;
    }
    limit_record(out);
}

template <class Record>
emu_error_t write_record(const std::string& folder, const settings_file_t& file, const Record& s) {
    const std::vector<uint8_t> bytes = record_bytes(s);
    return write_file(folder, file, [&](Data_Writer& out) {
        return out.write(bytes.data(), int32_t(bytes.size()));
    });
}

} // namespace

void read_settings(const std::string& folder, core_settings_t* out) {
    read_record(folder, core_cfg, out);
}
void read_settings(const std::string& folder, sound_settings_t* out) {
    read_record(folder, sound_cfg, out);
}
void read_settings(const std::string& folder, view_settings_t* out) {
    read_record(folder, view_cfg, out);
}
emu_error_t write_settings(const std::string& folder, const core_settings_t& s) {
    return write_record(folder, core_cfg, s);
}
emu_error_t write_settings(const std::string& folder, const sound_settings_t& s) {
    return write_record(folder, sound_cfg, s);
}
emu_error_t write_settings(const std::string& folder, const view_settings_t& s) {
    return write_record(folder, view_cfg, s);
}

void limit_settings(sound_settings_t* s) {
    limit_record(s);
}

// recent.cfg: a count byte, then each path as a 16-bit little-endian length
// and that many bytes of UTF-8, no terminator. Reading is bounded (ten
// entries, each at most max_path_bytes); the list is taken only when every
// entry keeps the rules and nothing follows the last one.

void read_settings(const std::string& folder, Recent_Files* out) {
    constexpr size_t max_record =
        1 + Recent_Files::max_entries * (2 + Recent_Files::max_path_bytes);
    out->clear();
    // One byte more than the largest valid record shows a longer file.
    std::vector<uint8_t> record(max_record + 1);
    int32_t n = -1;
    read_file(folder, recent_cfg, [&](Data_Reader& in) -> emu_error_t {
        n = in.read_some(record.data(), int32_t(record.size()));
        return nullptr;
    });
    if (n < 1 || size_t(n) > max_record) return;
    const size_t count = record[0];
    if (count > Recent_Files::max_entries) return;
    std::vector<std::string> list;
    size_t at = 1;
    for (size_t i = 0; i < count; i++) {
        if (at + 2 > size_t(n)) return;
        const size_t length = get_le16(&record[at]);
        at += 2;
        if (length > size_t(n) - at) return;
        std::string path(reinterpret_cast<const char*>(&record[at]), length);
        at += length;
        if (!Recent_Files::storable(path)) return;
        list.push_back(path);
    }
    if (at != size_t(n)) return;
    // From the oldest on, so that the first copy of a path keeps its place.
    for (auto p = list.rbegin(); p != list.rend(); ++p) out->add(*p);
}

emu_error_t write_settings(const std::string& folder, const Recent_Files& recent) {
    std::vector<uint8_t> record(1, uint8_t(recent.entries().size()));
    for (const std::string& path : recent.entries()) {
        const size_t at = record.size();
        record.resize(at + 2 + path.size());
        set_le16(&record[at], unsigned(path.size()));
        std::copy(path.begin(), path.end(), record.begin() + long(at) + 2);
    }
    return write_file(folder, recent_cfg, [&](Data_Writer& out) {
        return out.write(record.data(), int32_t(record.size()));
    });
}

emu_error_t read_bindings(const std::string& folder, input& in) {
    return open_file(folder, input_cfg, [&](Data_Reader& from) { return in.load(from); });
}

emu_error_t write_bindings(const std::string& folder, input& in) {
    return write_file_safely(folder + input_cfg.name, input_cfg.gzip,
                             [&](Data_Writer& out) { return in.save(out); });
}

emu_error_t read_signature(Data_Reader& in, const settings_file_t& file) {
    guid_t signature;
    if (emu_error_t err = in.read(signature.bytes, sizeof signature.bytes)) return err;
    return signature == file.signature ? nullptr : err_invalid_signature;
}

emu_error_t write_signature(Data_Writer& out, const settings_file_t& file) {
    return out.write(file.signature.bytes, sizeof file.signature.bytes);
}
