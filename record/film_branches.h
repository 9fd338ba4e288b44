// The lines a history has taken: every take-over leaves the future it cut
// off as a line of its own instead of throwing it away, and the player can go
// back to it (Undo take-over), forward again (Redo) or to any line.
//
// The film the recorder plays always holds the current line. Every other line
// is a whole film of its own kept aside without a working block, sharing the
// compressed blocks it has in common with the line it left (Nes_Film::
// share_into), so a line costs the blocks where it differs. Lines form a tree:
// each one left its parent at its fork frame, the first frame where the two
// may differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/nes_types.h"
#include "record/film.h"

#include "io/block_file.h"

// The group of a film file that holds the lines kept aside.
constexpr nes_tag_t film_branches_tag = nes_tag("BRCH");

class Film_Branches {
public:
    enum { no_line = -1, max_line_id = 1 << 24 };
    // Lines a file's group may have tried: each costs a film's worth of
    // reading, and all of them together at most as many frames as one film
    // may span (a few megabytes of gzip could claim hundreds of films of the
    // longest kind, each taking most of a second to read).
    enum { max_read_lines = 256 };
    // Bytes of films the group may hold. Readers that pass over it count what
    // they skip (Nes_File_Reader::max_skipped_bytes): the group stays well
    // below that, and lines past it are left out with the lines resting on
    // them, the farthest from the current line last in the file.
    static constexpr int64_t max_group_bytes = 40 << 20;

    struct line_t {
        int32_t id;
        int32_t parent;                 // the line it left, no_line for the first
        int32_t fork;                   // the frame where it left its parent
        int32_t left_at;                // the position it had when it last stopped being current
        std::unique_ptr<Nes_Film> film; // its frames, null while it is current
    };

    Film_Branches();

    // One line, the current one, and nothing kept: a history starting anew.
    void clear();

    // The player takes over at frame `at`, before the end of `film` (which
    // holds the current line): the current line is kept as it stands, left
    // at `at`, and a new current line starts there. The caller then cuts the
    // film at `at`. "Out of memory" changes nothing.
    emu_error_t take_over(Nes_Film& film, int32_t at);

    // Makes line `id` the current one: `film` gets its frames and the line
    // left is kept, left at `position`. *go_to is where the new line was
    // left. Switching is remembered for Undo. The current line stays as it
    // is, at `position`. Errors: err_no_such_line.
    emu_error_t switch_to(Nes_Film& film, int32_t id, int32_t position, int32_t* go_to);

    // Back to the line the last take-over or switch left, at the frame it was
    // left; Redo goes forward again. Lines gone meanwhile are passed over.
    bool can_undo() const;
    bool can_redo() const;
    emu_error_t undo(Nes_Film& film, int32_t position, int32_t* go_to);
    emu_error_t redo(Nes_Film& film, int32_t position, int32_t* go_to);

    // Keeps only frames from `first` on in every line kept aside, as the
    // current line is trimmed; a line that ends before it goes.
    void trim(int32_t first);

    int32_t current() const { return current_; }
    const std::vector<line_t>& lines() const { return lines_; }
    // The kept line `id`, or null (the current one, or gone).
    const Nes_Film* kept_film(int32_t id) const;
    const line_t* line(int32_t id) const;
    // Lines other than the current one.
    int kept_count() const;

    // The first frame where line `id` may differ from the current line (its
    // range before that is the current line's). For the current line, its
    // film's begin.
    int32_t divergence(int32_t id, const Nes_Film& film) const;

    // Bytes held by the kept lines (their share of blocks they have in
    // common with other films).
    size_t memory_used() const;

    // The group of kept lines saved after a film's keyframes. Each line is
    // saved from where it leaves its neighbour on the way to `film` (the
    // current line, which the file holds): its parent, or for a line the
    // current one comes from, its child on that way. Neighbours come first,
    // so that the frames a line rests on are read before it. Readers that do
    // not know the group pass over it. Nothing is written without kept lines.
    emu_error_t write_group(Nes_File_Writer& out, Nes_Film& film) const;
    // The lines read and waiting for attach_read().
    int read_count() const { return int(read_lines.size()); }
    // Reads the lines of such a group (the reader at its start) as films of
    // their own; attach_read() then grafts each onto the frames of the line
    // it rests on once `film` holds the file's current line, and rebuilds
    // the tree. A line that does not read, or rests on one that did not, is
    // kept without frames while lines that read come from it, else left out.
    emu_error_t read_group(Nes_File_Reader& in, int32_t period);
    void attach_read(Nes_Film& film);

private:
    struct step_t {
        int32_t from, to;
    };
    struct read_line_t {
        int32_t id, parent, fork, left_at;
        int32_t anchor; // the line its film rests on, no_line for a whole one
        std::unique_ptr<Nes_Film> film;
    };
    // A line reached going out from the current one, the line it rests on
    // (its neighbour on the way back, null for the current one) and the frame
    // from which it may differ from that neighbour.
    struct reach_t {
        const line_t* line;
        const line_t* anchor;
        int32_t from;
    };

    std::vector<line_t> lines_;
    int32_t current_ = 0;
    int32_t next_id = 1;
    std::vector<step_t> undo_steps, redo_steps;
    std::vector<read_line_t> read_lines;
    int32_t read_current = no_line;
    int32_t read_current_parent = no_line;
    int32_t read_current_fork = 0;

    line_t* find(int32_t id);
    const line_t* find(int32_t id) const;
    void drop_gone_leaves();
    // Every line reachable from the current one, the current one first and
    // each after the neighbour it rests on.
    std::vector<reach_t> reach_order() const;
    emu_error_t go(Nes_Film& film, int32_t id, int32_t position, int32_t* go_to);
    emu_error_t step(std::vector<step_t>& from, std::vector<step_t>& to, bool back, Nes_Film& film,
                     int32_t position, int32_t* go_to);
};

// "No such branch": a switch to a line that is not kept (never was, or it
// was trimmed away).
extern const char err_no_such_line[];
