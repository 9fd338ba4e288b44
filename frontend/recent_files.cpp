/*
 * Keeps a short list of distinct paths, newest first, and converts it to and from one
 * length-prefixed record. add and read apply the same storable test, so what write puts out stays
 * within the limits that read checks.
 */
#include "frontend/recent_files.h"

#include <algorithm>
#include <cstdint>

// {E156F997-7DD0-4ECD-B168-2115E5725B1F}
const settings_signature_t recent_cfg_signature = {{0x97, 0xF9, 0x56, 0xE1, 0xD0, 0x7D, 0xCD, 0x4E,
                                                    0xB1, 0x68, 0x21, 0x15, 0xE5, 0x72, 0x5B,
                                                    0x1F}};
const char recent_cfg_name[] = "recent.cfg";

namespace {

// The count byte plus ten full entries: 1 + 10 * (2 + 4096) = 40981 bytes.
constexpr size_t max_record = 1 + Recent_Files::max_entries * (2 + Recent_Files::max_path_bytes);

bool storable(const std::string& path) {
    return !path.empty() && path.size() <= Recent_Files::max_path_bytes &&
           path.find('\0') == std::string::npos;
}

} // namespace

void Recent_Files::add(const std::string& path) {
    if (!storable(path)) return;
    // Adding c to a, b, c gives c, a, b: the old copy goes before the new one is inserted, so a
    // repeat never pushes another path out.
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
    entries_.insert(entries_.begin(), path);
    if (entries_.size() > max_entries) entries_.resize(max_entries);
}

void Recent_Files::read(const std::string& file) {
    // Cleared first, so each early return below leaves the list empty.
    entries_.clear();
    // One byte more than the largest valid record shows a longer file.
    std::vector<uint8_t> record(max_record + 1);
    const int32_t n =
        read_settings_file(file, recent_cfg_signature, record.data(), int32_t(record.size()));
    if (n < 1 || size_t(n) > max_record) return;
    const size_t count = record[0];
    if (count > max_entries) return;
    std::vector<std::string> list;
    size_t at = 1;
    for (size_t i = 0; i < count; i++) {
        if (at + 2 > size_t(n)) return;
        const size_t length = get_le16(&record[at]);
        at += 2;
        // at never exceeds n here, so the subtraction cannot wrap. With n = 10 and at = 3, a
        // length up to 7 passes.
        if (length > size_t(n) - at) return;
        std::string path(reinterpret_cast<const char*>(&record[at]), length);
        at += length;
        if (!storable(path)) return;
        // A repeated path is skipped without rejecting the file; the earlier, more recent place
        // counts.
        if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
    }
    if (at != size_t(n)) return; // bytes past the last entry: not a file we wrote
    entries_ = std::move(list);
}

emu_error_t Recent_Files::write(const std::string& file) const {
    std::vector<uint8_t> record(1, uint8_t(entries_.size()));
    for (const std::string& path : entries_) {
        const size_t at = record.size();
        // The record grows before &record[at] is taken, as resizing may move its storage. A
        // five-byte path adds seven bytes.
        record.resize(at + 2 + path.size());
        set_le16(&record[at], unsigned(path.size()));
        std::copy(path.begin(), path.end(), record.begin() + long(at) + 2);
    }
    return write_settings_file(file, recent_cfg_signature, record.data(), int32_t(record.size()));
}
