/*
 * Creates the settings folder and moves small fixed records between structs and the files in it.
 * set_up_config_folder comes first: it yields the folder with its trailing slash, and the read and
 * write functions append a file name without adding a separator. Both settings files pass through
 * read_settings_file and write_settings_file, which check or put the signature ahead of the
 * record. The struct readers report no error; on failure the caller's values stay, so they must
 * hold usable defaults beforehand.
 */
#include "frontend/settings.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "frontend/commands.h"
#include "io/file_io.h"

// {904350EE-9A6A-4DB2-AD48-F6ECD49478CD}
const settings_signature_t core_cfg_signature = {{0xEE, 0x50, 0x43, 0x90, 0x6A, 0x9A, 0xB2, 0x4D,
                                                  0xAD, 0x48, 0xF6, 0xEC, 0xD4, 0x94, 0x78, 0xCD}};
// {A45C67C5-114D-4AE6-A977-7B2E6733C2DE}
const settings_signature_t sound_cfg_signature = {{0xC5, 0x67, 0x5C, 0xA4, 0x4D, 0x11, 0xE6, 0x4A,
                                                   0xA9, 0x77, 0x7B, 0x2E, 0x67, 0x33, 0xC2, 0xDE}};

const char core_cfg_name[] = "core.cfg";
const char sound_cfg_name[] = "sound.cfg";
const char input_cfg_name[] = "input.cfg";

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

namespace {

enum { sound_record_size = 6 };

void encode_sound(const sound_settings_t& s, uint8_t out[sound_record_size]) {
    // The rate takes bytes 0 and 1, so the single-byte fields start at 2. decode_sound must mirror
    // this order, or saved files are misread.
    set_le16(out, s.sample_rate);
    out[2] = s.effects;
    out[3] = s.treble;
    out[4] = s.bass;
    out[5] = s.echo_depth;
}

void decode_sound(const uint8_t in[sound_record_size], sound_settings_t* s) {
    s->sample_rate = get_le16(in);
    s->effects = in[2];
    s->treble = in[3];
    s->bass = in[4];
    s->echo_depth = in[5];
}

} // namespace

emu_error_t set_up_config_folder(const std::string& base, std::string* folder) {
    folder->clear();
    if (base.empty()) return text_config_dirs;
    std::string path = base;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    path += "/Vantarex";
    if (!make_folder(path) || !make_folder(path + "/snap") || !make_folder(path + "/sram"))
        return text_config_dirs;
    *folder = path + "/";
    return nullptr;
}

int32_t read_settings_file(const std::string& path, const settings_signature_t& signature,
                           void* record, int32_t size) {
    Std_File_Reader_u in;
    if (in.open(path)) return -1;
    uint8_t sig[sizeof signature.bytes];
    if (in.read(sig, sizeof sig) || std::memcmp(sig, signature.bytes, sizeof sig) != 0) return -1;
    // A read error after a good signature counts as an empty record, so a negative result is kept
    // for files that can't be opened or recognised.
    int32_t n = in.read_some(record, size);
    return n < 0 ? 0 : n;
}

emu_error_t write_settings_file(const std::string& path, const settings_signature_t& signature,
                                const void* record, int32_t size) {
    return write_file_safely(path, false, [&](Data_Writer& out) -> emu_error_t {
        if (emu_error_t err = out.write(signature.bytes, sizeof signature.bytes)) return err;
        return out.write(record, size);
    });
}

void read_core_settings(const std::string& folder, core_settings_t* out) {
    // Starting from the current values lets a file cut after one record byte change the first flag
    // and write the second back as it was.
    uint8_t record[2] = {out->record_indefinitely, out->status_bar};
    if (folder.empty() ||
        read_settings_file(folder + core_cfg_name, core_cfg_signature, record, sizeof record) < 0)
        return;
    out->record_indefinitely = record[0];
    out->status_bar = record[1];
}

emu_error_t write_core_settings(const std::string& folder, const core_settings_t& s) {
    const uint8_t record[2] = {s.record_indefinitely, s.status_bar};
    return write_settings_file(folder + core_cfg_name, core_cfg_signature, record, sizeof record);
}

void read_sound_settings(const std::string& folder, sound_settings_t* out) {
    uint8_t record[sound_record_size];
    encode_sound(*out, record);
    if (!folder.empty() && read_settings_file(folder + sound_cfg_name, sound_cfg_signature, record,
                                              sizeof record) == sizeof record)
        decode_sound(record, out);
    // Done even when no file was taken, so a rate the caller passed in is limited too: 50000
    // becomes 48000.
    out->sample_rate = limit_sample_rate(out->sample_rate);
}

emu_error_t write_sound_settings(const std::string& folder, const sound_settings_t& s) {
    uint8_t record[sound_record_size];
    encode_sound(s, record);
    return write_settings_file(folder + sound_cfg_name, sound_cfg_signature, record, sizeof record);
}
