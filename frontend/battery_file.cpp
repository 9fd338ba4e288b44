#include "frontend/battery_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/nes_emu.h"
#include "frontend/battery_ram.h"
#include "frontend/user_files.h"
#include "frontend/view.h"
#include "io/file_io.h"

namespace {

const char text_other_window[] =
    "This game is open in another Vantarex window; its battery RAM will not be saved here";
const char text_not_saved[] = "this game's battery RAM will not be saved";

const char* origin_name(Battery_File::origin_t origin) {
    switch (origin) {
    case Battery_File::from_film: return "the film";
    case Battery_File::from_snapshot: return "the snapshot";
    case Battery_File::from_quick_slot: return "the quick slot";
    case Battery_File::own_play: break;
    }
    return "";
}

std::string hex_crc(uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", unsigned(crc));
    return text;
}

std::string file_name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Something to read there (a link to nothing is not).
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string owner_path(const std::string& battery_path) {
    return battery_path + ".crc";
}

} // namespace

std::optional<uint32_t> battery_owner(const std::string& battery_path) {
    Std_File_Reader_u in;
    if (in.open(owner_path(battery_path))) return std::nullopt;
    char text[16];
    const int32_t n = in.read_some(text, sizeof text);
    if (n != 8 && !(n == 9 && text[8] == '\n')) return std::nullopt;
    uint32_t crc = 0;
    for (int i = 0; i < 8; i++) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0) return std::nullopt;
        crc = crc << 4 | uint32_t(digit);
    }
    return crc;
}

void Battery_File::open(const std::string& config_folder, const std::string& game_name,
                        uint32_t cartridge_crc, bool battery_backed, Nes_Emu& emu, bool saving) {
    close();
    const std::string primary = battery_ram_path(config_folder, game_name);
    if (primary.empty()) return;
    crc = cartridge_crc;
    std::string file = primary;
    const std::optional<uint32_t> owner = battery_owner(primary);
    const bool taken = owner && *owner != crc && exists(primary);
    if (taken) file = config_folder + "sram/" + game_name + "." + hex_crc(crc) + ".sav";

    // A file that is there but cannot be read is never replaced: it may be
    // the player's whole progress, waiting for its permissions to be mended.
    std::string reason = unreadable_reason(file.c_str());
    if (reason.empty() && exists(file)) {
        // A short file fills what it holds; one too short for the reader
        // holds nothing to keep.
        Gzip_File_Reader_u in;
        emu_error_t err = in.open(file);
        if (!err)
            err = emu.restore_save_ram(in);
        else if (err == err_read_from_file)
            err = nullptr;
        if (err && err != err_unexpected_eof) reason = err;
    }
    if (!battery_backed || !saving) return;

    path_ = file;
    owner_known = battery_owner(file) == crc;
    remember(emu);
    if (taken) {
        const std::string notice = "Another cartridge named " + game_name +
                                   " keeps its battery RAM in " + file_name_of(primary) +
                                   "; this one keeps its own in " + file_name_of(file);
        view.show_notice(notice.c_str());
    }
    if (!reason.empty()) {
        view.show_notice(read_error_text("battery save", file, reason, text_not_saved).c_str());
        return;
    }
    writable_ = true;
    lock();
}

void Battery_File::lock() {
    const size_t slash = path_.rfind('/');
    const std::string name = path_.substr(0, slash + 1) + "." + file_name_of(path_) + ".lock";
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Without a lock file nothing can be written there either; the writes
    // say so themselves.
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lock_fd = fd;
        return;
    }
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK) {
        writable_ = false;
        view.show_notice(text_other_window);
    }
}

void Battery_File::close() {
    if (lock_fd >= 0) ::close(lock_fd);
    lock_fd = -1;
    path_.clear();
    writable_ = false;
    owner_known = false;
    on_disk.clear();
    origin_ = own_play;
    film_playing = false;
    ticks = 0;
}

void Battery_File::remember(const Nes_Emu& emu) {
    const Nes_Machine& m = emu.machine();
    on_disk.assign(m.save_ram, m.save_ram + m.save_ram_size());
}

bool Battery_File::changed(const Nes_Emu& emu) const {
    const Nes_Machine& m = emu.machine();
    return size_t(m.save_ram_size()) != on_disk.size() ||
           std::memcmp(m.save_ram, on_disk.data(), on_disk.size()) != 0;
}

// The file as it is, byte for byte, into NAME.sav.bak.
emu_error_t Battery_File::keep_backup() {
    const std::string backup = path_ + ".bak";
    Std_File_Reader_u in;
    if (emu_error_t err = in.open(path_)) {
        error = read_error_text("battery save", path_, err, text_not_saved);
        return error.c_str();
    }
    emu_error_t err = write_file_safely(backup, false, [&](Data_Writer& out) -> emu_error_t {
        uint8_t bytes[4096];
        for (int32_t n; (n = in.read_some(bytes, sizeof bytes)) != 0;) {
            if (n < 0) return err_read_error;
            if (emu_error_t e = out.write(bytes, n)) return e;
        }
        return nullptr;
    });
    if (!err) return nullptr;
    error = save_error_text("the previous battery save", backup, err);
    return error.c_str();
}

emu_error_t Battery_File::save(const Nes_Emu& emu) {
    ticks = 0;
    if (path_.empty() || !writable_ || film_playing || !changed(emu)) return nullptr;
    const bool backup = origin_ != own_play && exists(path_);
    if (backup) {
        if (emu_error_t err = keep_backup()) return err;
    }
    if (emu_error_t err = save_battery_ram(emu, true, path_)) {
        error = save_error_text("battery RAM", path_, err);
        return error.c_str();
    }
    remember(emu);
    if (!owner_known) {
        const std::string text = hex_crc(crc) + "\n";
        // Without it the file is still taken as this cartridge's next time.
        owner_known = !write_file_safely(owner_path(path_), false, [&](Data_Writer& out) {
            return out.write(text.data(), int32_t(text.size()));
        });
    }
    if (backup) {
        const std::string notice = std::string("Battery RAM from ") + origin_name(origin_) +
                                   "; your previous save is kept as " + file_name_of(path_) +
                                   ".bak";
        view.show_notice(notice.c_str());
    }
    origin_ = own_play;
    return nullptr;
}

emu_error_t Battery_File::after_tick(const Nes_Emu& emu) {
    if (++ticks < ticks_between_writes) return nullptr;
    return save(emu);
}
