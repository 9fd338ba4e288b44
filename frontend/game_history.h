// The game on the recorder and the history it keeps: the cartridge image,
// the film the recorder writes and replays, and the rules of what is kept
// of it (the future cut away when the player takes over, the last five
// minutes unless everything is kept).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/nes_cartridge.h"
#include "frontend/cartridge_open.h"
#include "record/film.h"
#include "record/film_branches.h"
#include "record/recorder.h"

class Game_History {
public:
    enum { keyframe_period = 1800 };

    Game_History();

    // Closes the game, and its history with it.
    void close();
    // Reads the cartridge file by the Open rules and builds its board on a
    // machine of its own, so that whatever would fail is found while the
    // game that runs is left exactly as it is: its name and CRC in *game.
    // The file's error, or the board's ("Unsupported mapper 260").
    emu_error_t check(const std::string& path, opened_game_t* game);
    // Closes the game and its history and loads the cartridge check()
    // accepted last. What can still fail (memory) leaves no cartridge.
    emu_error_t open_checked();
    // The two in one.
    emu_error_t open(const std::string& path, opened_game_t* game);
    // A snapshot file goes on from its saved moment; a film plays from its
    // start, keeping the last five minutes unless keep_all. The file is read
    // into a film of its own first: on any error (one made with another
    // cartridge is err_other_cartridge) the game and its history are as
    // they were.
    emu_error_t load_snapshot(const std::string& path);
    emu_error_t play_movie(const std::string& path, bool keep_all);
    // A full reset of the machine (battery RAM kept): the history starts anew.
    void reset();

    // The shown frame, as a position inside the history.
    int32_t position() const { return film_->clamp(recorder_.tell()); }
    // Something to rewind to: an empty film has nothing, whatever its ends say.
    bool has_past() const { return !film_->empty() && film_->begin() < position(); }
    // Recorded frames lie ahead of the shown one.
    bool replaying() const { return position() < film_->end(); }
    // The player takes over from the shown frame: the frames after it are
    // kept as a branch, and the history goes on from there.
    void take_over();
    // Brings the machine to the end of the shown frame, where a rewind left
    // it ahead (rendering the frames before): what its memory holds is then
    // what the player sees.
    void settle();
    // The cheat codes in force from the next frame played on, recorded
    // there (Nes_Recorder::set_cheats): what was recorded after it goes.
    emu_error_t set_cheats(const cheat_set_t& codes);
    // Back to the branch the last take-over (or switch) left, at the frame
    // it was left; Redo goes forward again; or to any kept branch. False
    // when there is none to go to.
    bool undo_take_over();
    bool redo_take_over();
    bool switch_branch(int32_t id);
    // Trims the history to its last five minutes. False, with the shown
    // frame moved to the oldest kept one, when it lies before that (or on
    // it while rewinding): nothing is left to play in that direction.
    bool keep_last_minutes(bool rewinding);

    // Counts the times the history was rewritten: what was taken from it
    // before may no longer be in it.
    uint32_t edits() const { return edits_; }
    // Counts the times another history took its place (a reset, a load, a
    // game opened): a branch's frames stay as they were until then.
    uint32_t replacements() const { return replacements_; }
    void mark_edited() { edits_++; }

    Nes_Recorder& recorder() { return recorder_; }
    const Nes_Recorder& recorder() const { return recorder_; }
    Nes_Film& film() { return *film_; }
    const Nes_Film& film() const { return *film_; }
    const Film_Branches& branches() const { return branches_; }
    Film_Branches& branches() { return branches_; }
    const Nes_Cartridge& cartridge() const { return *cartridge_; }
    uint32_t crc() const { return crc_; }

private:
    Nes_Recorder recorder_;
    std::unique_ptr<Nes_Film> film_;
    Film_Branches branches_;
    std::unique_ptr<Nes_Cartridge> cartridge_;
    uint32_t crc_ = 0;
    uint32_t edits_ = 0;
    uint32_t replacements_ = 0;
    std::unique_ptr<Nes_Cartridge> checked; // by check(), for open_checked()
    uint32_t checked_crc = 0;
    std::string load_error; // the text of the last refused cartridge

    // An empty film as the history's own is kept, to read a file into.
    std::unique_ptr<Nes_Film> new_film() const;
    emu_error_t refused(emu_error_t err, const Nes_Cartridge& cart);
    // Reads a film or snapshot file into a film of its own; only when that
    // worked does it take the history's place and start.
    // A movie's branches come along into `branches` when given.
    emu_error_t load_film(const std::string& path, const std::function<void(Nes_Film&)>& start,
                          Film_Branches* branches = nullptr);
    void went_to(int32_t left, int32_t frame);
};
