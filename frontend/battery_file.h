// The battery RAM file of the game that is open, and when it may be written.
//
// Which file: "sram/NAME.sav", with "NAME.sav.crc" beside it naming the
// cartridge (CRC-32, as Open takes it) that wrote it. A file another
// cartridge wrote stays that cartridge's: this one keeps its battery RAM in
// "NAME.<CRC>.sav" beside it. A file without its .crc (from before, or from
// another program) is taken as this cartridge's. The files themselves stay
// the plain gzip of the RAM that other programs read.
//
// When: only when the RAM differs from what the file holds (as read, or as
// last written); never while the shown frames come from a film the player
// has not taken over; never in a session in which the file could not be
// read, in which another window holds the game (an advisory lock on
// ".NAME.sav.lock" beside it), or with saving off. Before
// RAM that came from a film, a snapshot or a quick slot first replaces the
// file, the file is kept as "NAME.sav.bak" (one generation).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/nes_types.h"

class Nes_Emu;
class session_view;

class Battery_File {
public:
    // Where the RAM in the machine came from.
    enum origin_t { own_play, from_film, from_snapshot, from_quick_slot };
    // Ticks between two writes of RAM that changed while the game runs:
    // about a minute.
    enum { ticks_between_writes = 3600 };

    explicit Battery_File(session_view& view) : view(view) {}
    ~Battery_File() { close(); }
    Battery_File(const Battery_File&) = delete;
    Battery_File& operator=(const Battery_File&) = delete;

    // Finds the file of the game just loaded into emu (config_folder empty:
    // there is none) and reads it into the save RAM; without saving it is
    // only read. Notices say what the player must know: the file of another
    // cartridge of that name, another window, a file that cannot be read.
    void open(const std::string& config_folder, const std::string& game_name, uint32_t crc,
              bool battery_backed, Nes_Emu& emu, bool saving = true);
    // Lets the file and its lock go; nothing is written any more.
    void close();

    // The save RAM now holds what a file brought.
    void loaded_from(origin_t origin) { origin_ = origin; }
    void set_film_playing(bool playing) { film_playing = playing; }

    // Writes the RAM when it may be and has changed. The error (naming the
    // file and the cause), or null.
    emu_error_t save(const Nes_Emu& emu);
    // The same, before a file's RAM replaces what is in the machine, but only
    // for the player's own play: RAM that came from a file is written when
    // the player has played on it, with the backup.
    emu_error_t save_own_play(const Nes_Emu& emu) {
        return origin_ == own_play ? save(emu) : nullptr;
    }
    // After a tick that showed a frame: writes when a minute of ticks has
    // passed since the last write. save()'s result.
    emu_error_t after_tick(const Nes_Emu& emu);

    // The file in use; empty when no game with a battery is open.
    const std::string& path() const { return path_; }
    // Whether this session may write it at all.
    bool writable() const { return writable_; }
    bool changed(const Nes_Emu& emu) const;

private:
    session_view& view;
    std::string path_;
    uint32_t crc = 0;
    bool writable_ = false;
    bool owner_known = false; // the .crc beside the file names this cartridge
    int lock_fd = -1;
    std::vector<uint8_t> on_disk; // the RAM as the file holds it
    origin_t origin_ = own_play;
    bool film_playing = false;
    int ticks = 0;
    std::string error;

    void lock();
    void remember(const Nes_Emu& emu);
    emu_error_t keep_backup();
};

// The CRC-32 that the ".crc" file beside a battery file names; none when it
// is missing or holds anything but the eight hex digits.
std::optional<uint32_t> battery_owner(const std::string& battery_path);
