#include "record/film_branches.h"

#include <algorithm>

#include "record/film_file.h"

const char err_no_such_line[] = "No such branch";

Film_Branches::Film_Branches() {
    clear();
}

void Film_Branches::clear() {
    lines_.clear();
    lines_.push_back(line_t{0, no_line, 0, 0, nullptr});
    current_ = 0;
    next_id = 1;
    undo_steps.clear();
    redo_steps.clear();
    read_lines.clear();
    read_current = no_line;
}

Film_Branches::line_t* Film_Branches::find(int32_t id) {
    for (line_t& l : lines_)
        if (l.id == id) return &l;
    return nullptr;
}

const Film_Branches::line_t* Film_Branches::find(int32_t id) const {
    for (const line_t& l : lines_)
        if (l.id == id) return &l;
    return nullptr;
}

const Film_Branches::line_t* Film_Branches::line(int32_t id) const {
    return find(id);
}

const Nes_Film* Film_Branches::kept_film(int32_t id) const {
    const line_t* l = find(id);
    return l && l->id != current_ ? l->film.get() : nullptr;
}

int Film_Branches::kept_count() const {
    int n = 0;
    for (const line_t& l : lines_)
        if (l.id != current_ && l.film) n++;
    return n;
}

emu_error_t Film_Branches::take_over(Nes_Film& film, int32_t at) {
    if (film.empty() || at >= film.end()) return nullptr;
    line_t* cur = find(current_);
    auto kept = std::make_unique<Nes_Film>();
    if (emu_error_t err = film.share_into(*kept)) return err;
    // The new line leaves the deepest line whose own frames hold `at`: before
    // a line's fork its frames are its parent's.
    int32_t parent = current_;
    for (const line_t* p = cur; p && p->parent != no_line && at <= p->fork; p = find(p->parent))
        parent = p->parent;
    cur->film = std::move(kept);
    cur->left_at = at;
    const int32_t id = next_id++;
    lines_.push_back(line_t{id, parent, at, at, nullptr});
    undo_steps.push_back({current_, id});
    redo_steps.clear();
    current_ = id;
    return nullptr;
}

// Puts the current line aside and brings line `id` into the film.
emu_error_t Film_Branches::go(Nes_Film& film, int32_t id, int32_t position, int32_t* go_to) {
    line_t* to = find(id);
    if (!to || id == current_ || !to->film || to->film->empty()) return err_no_such_line;
    line_t* cur = find(current_);
    film.swap(*to->film);
    cur->film = std::move(to->film);
    cur->film->release_work_block();
    cur->left_at = position;
    current_ = id;
    *go_to = film.clamp(to->left_at);
    return nullptr;
}

emu_error_t Film_Branches::switch_to(Nes_Film& film, int32_t id, int32_t position, int32_t* go_to) {
    // The line being played: nothing to do.
    if (id == current_) {
        *go_to = film.clamp(position);
        return nullptr;
    }
    const int32_t from = current_;
    if (emu_error_t err = go(film, id, position, go_to)) return err;
    undo_steps.push_back({from, id});
    redo_steps.clear();
    return nullptr;
}

bool Film_Branches::can_undo() const {
    for (const step_t& s : undo_steps) {
        const line_t* l = find(s.from);
        if (l && l->film && s.from != current_) return true;
    }
    return false;
}

bool Film_Branches::can_redo() const {
    for (const step_t& s : redo_steps) {
        const line_t* l = find(s.to);
        if (l && l->film && s.to != current_) return true;
    }
    return false;
}

// Takes steps off one list until one leads to a kept line, goes there and
// files the step on the other list.
emu_error_t Film_Branches::step(std::vector<step_t>& from, std::vector<step_t>& to, bool back,
                                Nes_Film& film, int32_t position, int32_t* go_to) {
    while (!from.empty()) {
        const step_t s = from.back();
        from.pop_back();
        const int32_t target = back ? s.from : s.to;
        const line_t* l = find(target);
        if (!l || !l->film || target == current_) continue;
        // The step is filed as it was taken, from the line now left.
        const step_t filed = back ? step_t{target, current_} : step_t{current_, target};
        if (emu_error_t err = go(film, target, position, go_to)) return err;
        to.push_back(filed);
        return nullptr;
    }
    return err_no_such_line;
}

emu_error_t Film_Branches::undo(Nes_Film& film, int32_t position, int32_t* go_to) {
    return step(undo_steps, redo_steps, true, film, position, go_to);
}

emu_error_t Film_Branches::redo(Nes_Film& film, int32_t position, int32_t* go_to) {
    return step(redo_steps, undo_steps, false, film, position, go_to);
}

void Film_Branches::trim(int32_t first) {
    bool gone = false;
    for (line_t& l : lines_) {
        if (!l.film || l.id == current_) continue;
        if (l.film->end() <= first) {
            l.film.reset();
            gone = true;
            continue;
        }
        l.film->trim(first, l.film->end());
        l.left_at = l.film->clamp(l.left_at);
    }
    if (gone) drop_gone_leaves();
}

int32_t Film_Branches::divergence(int32_t id, const Nes_Film& film) const {
    if (id == current_) return film.begin();
    // Whether line x lies on the current line's path from the first line.
    // The path is walked each time instead of listed: the timeline asks
    // this for every lane on every tick.
    auto on_path = [&](int32_t x) {
        for (const line_t* p = find(current_); p; p = find(p->parent))
            if (p->id == x) return true;
        return false;
    };
    // The fork where the current line's path leaves line x, or none.
    auto path_leaves = [&](int32_t x) -> int32_t {
        for (const line_t& l : lines_)
            if (l.parent == x && on_path(l.id)) return l.fork;
        return Nes_Film::empty_slot;
    };
    const line_t* l = find(id);
    if (!l) return Nes_Film::empty_slot;
    if (on_path(id)) return path_leaves(id);
    // Climb to the line whose parent lies on the path; the two part at the
    // earlier of its fork and the path's own leaving of that parent.
    while (l->parent != no_line && !on_path(l->parent)) l = find(l->parent);
    if (!l || l->parent == no_line) return Nes_Film::empty_slot;
    return std::min(l->fork, path_leaves(l->parent));
}

size_t Film_Branches::memory_used() const {
    size_t total = lines_.capacity() * sizeof(line_t);
    for (const line_t& l : lines_)
        if (l.film && l.id != current_) total += l.film->memory_used();
    return total;
}

// The branch group

namespace {

constexpr nes_tag_t line_tag = nes_tag("LINE");
constexpr nes_tag_t line_header_tag = nes_tag("LHDR");
constexpr nes_tag_t line_film_tag = nes_tag("FILM");
constexpr nes_tag_t current_line_tag = nes_tag("LCUR");

// The line's header block, little-endian. Its place in the tree (its number,
// kept so that a session's branch numbers stay those of the file, its
// parent and fork), where the player left it, and the line its saved frames
// rest on: the "FILM" block holds its frames from that film's first frame
// on, and the frames before it are the anchor's. The anchor is the line's
// neighbour on the way to the file's own line, written ahead of it; no_line
// for a film that holds all of its line's frames. A line whose frames are
// not in the file (gone, or left out) has a header and no film, so that the
// tree keeps its shape.
struct line_header_t {
    enum { size = 20 };
    int32_t id;
    int32_t parent;
    int32_t fork;
    int32_t left_at;
    int32_t anchor;
};

// The group's "LCUR" block: the file's own line's number, parent and fork.
enum { current_line_size = 12 };

// Counts what would be written.
class Counting_Writer : public Data_Writer {
public:
    emu_error_t write(const void*, int32_t n) override {
        count += n;
        return nullptr;
    }
    int64_t count = 0;
};

} // namespace

void Film_Branches::drop_gone_leaves() {
    // Lines that are gone and have no line left that came from them go from
    // the tree, so that a long session of short-lived branches does not keep
    // growing it.
    for (bool removed = true; removed;) {
        removed = false;
        for (size_t i = 0; i < lines_.size(); i++) {
            const line_t& l = lines_[i];
            if (l.film || l.id == current_) continue;
            const bool has_child = std::any_of(lines_.begin(), lines_.end(),
                                               [&](const line_t& c) { return c.parent == l.id; });
            if (has_child) continue;
            lines_.erase(lines_.begin() + long(i));
            removed = true;
            break;
        }
    }
}

std::vector<Film_Branches::reach_t> Film_Branches::reach_order() const {
    std::vector<reach_t> order;
    auto reached = [&](const line_t* l) {
        return std::any_of(order.begin(), order.end(),
                           [&](const reach_t& r) { return r.line == l; });
    };
    // Each step goes one edge further out: to a line's parent, which rests
    // on it up to the line's fork, and to its children, which rest on it up
    // to their own forks. The tree has no cycles (attach_read sees to that);
    // the bound only keeps a broken one from looping. A part of the tree
    // the current line does not reach (a file's line whose parent was not
    // there) starts anew, without an anchor.
    const line_t* start = find(current_);
    for (size_t i = 0; start && order.size() < lines_.size();) {
        order.push_back({start, nullptr, 0});
        for (; i < order.size() && order.size() <= lines_.size(); i++) {
            const reach_t r = order[i];
            const int32_t came_from = r.anchor ? r.anchor->id : no_line;
            if (const line_t* p = find(r.line->parent); p && p->id != came_from)
                order.push_back({p, r.line, r.line->fork});
            for (const line_t& c : lines_)
                if (c.parent == r.line->id && c.id != came_from && c.id != r.line->id)
                    order.push_back({&c, r.line, c.fork});
        }
        start = nullptr;
        for (const line_t& l : lines_)
            if (!reached(&l)) {
                start = &l;
                break;
            }
    }
    return order;
}

emu_error_t Film_Branches::write_group(Nes_File_Writer& out, Nes_Film& film) const {
    if (kept_count() == 0) return nullptr;
    const std::vector<reach_t> order = reach_order();
    if (order.empty()) return nullptr;
    if (emu_error_t err = out.open_group(film_branches_tag)) return err;
    uint8_t cur[current_line_size];
    set_le32(cur + 0, uint32_t(current_));
    set_le32(cur + 4, uint32_t(order.front().line->parent));
    set_le32(cur + 8, uint32_t(order.front().line->fork));
    if (emu_error_t err = out.put_block(current_line_tag, cur, sizeof cur)) return err;
    // The lines whose frames the file holds: a line resting on one left out
    // is left out too.
    std::vector<int32_t> saved = {current_};
    int64_t total = 0;
    for (size_t i = 1; i < order.size() && int(i) <= max_read_lines; i++) {
        const line_t& l = *order[i].line;
        const line_t* anchor = order[i].anchor;
        Nes_Film* f = l.film && !l.film->empty() ? l.film.get() : nullptr;
        const bool anchor_saved =
            anchor && std::find(saved.begin(), saved.end(), anchor->id) != saved.end();
        // An anchor that is gone (trimmed away) has no frames in common with
        // the line any more: the line's film is saved whole.
        const bool whole = !anchor || (anchor->id != current_ && !anchor->film);
        int32_t from = 0;
        Counting_Writer counter;
        if (f && (anchor_saved || whole)) {
            // From the frame where it leaves its anchor, and at least its
            // last frame: saving frames the two share does no harm.
            from = whole ? f->begin() : std::min(f->clamp(order[i].from), f->end() - 1);
            const bool fits = f->save(counter, from, f->end(), f->period()) == nullptr &&
                              counter.count < INT32_MAX && total + counter.count <= max_group_bytes;
            if (!fits) {
                f->release_work_block();
                f = nullptr;
            }
        } else {
            f = nullptr;
        }
        uint8_t header[line_header_t::size] = {};
        set_le32(header + 0, uint32_t(l.id));
        set_le32(header + 4, uint32_t(l.parent));
        set_le32(header + 8, uint32_t(l.fork));
        set_le32(header + 12, uint32_t(l.left_at));
        set_le32(header + 16, uint32_t(whole ? int32_t(no_line) : anchor->id));
        emu_error_t err = out.open_group(line_tag);
        if (!err) err = out.put_block(line_header_tag, header, sizeof header);
        if (f) {
            total += counter.count;
            saved.push_back(l.id);
            if (!err) err = out.begin_block(line_film_tag, int32_t(counter.count));
            if (!err) err = f->save(out, from, f->end(), f->period());
            f->release_work_block();
        }
        if (!err) err = out.close_group();
        if (err) return err;
    }
    return out.close_group();
}

emu_error_t Film_Branches::read_group(Nes_File_Reader& in, int32_t period) {
    read_lines.clear();
    read_current = no_line;
    read_current_parent = no_line;
    read_current_fork = 0;
    int64_t frames_read = 0;
    int lines_tried = 0;
    int64_t film_bytes = 0;
    in.descend_group();
    for (;;) {
        if (emu_error_t err = in.advance_block()) return err;
        if (in.block_kind() == Nes_File_Reader::group_end) break;
        if (in.at_data_block(current_line_tag) && in.remain() >= current_line_size) {
            uint8_t b[current_line_size];
            if (emu_error_t err = in.read_block_data(b, sizeof b)) return err;
            read_current = int32_t(get_le32(b + 0));
            read_current_parent = int32_t(get_le32(b + 4));
            read_current_fork = int32_t(get_le32(b + 8));
            continue;
        }
        // Lines that do not read count too: each costs a film set up.
        if (!in.at_group(line_tag) || lines_tried >= max_read_lines) continue;
        lines_tried++;
        in.descend_group();
        read_line_t r{no_line, no_line, 0, 0, no_line, nullptr};
        bool header = false, film_tried = false;
        for (;;) {
            if (emu_error_t err = in.advance_block()) return err;
            if (in.block_kind() == Nes_File_Reader::group_end) break;
            if (in.at_data_block(line_header_tag) && !header &&
                in.remain() >= line_header_t::size) {
                uint8_t b[line_header_t::size];
                if (emu_error_t err = in.read_block_data(b, sizeof b)) return err;
                r.id = int32_t(get_le32(b + 0));
                r.parent = int32_t(get_le32(b + 4));
                r.fork = int32_t(get_le32(b + 8));
                r.left_at = int32_t(get_le32(b + 12));
                r.anchor = int32_t(get_le32(b + 16));
                header = true;
            } else if (in.at_data_block(line_film_tag) && header && !film_tried &&
                       frames_read < max_film_frames &&
                       film_bytes + in.remain() <= max_group_bytes) {
                // One film a line, and as many bytes in all as a writer puts
                // into the group, whether they read or not.
                film_tried = true;
                film_bytes += in.remain();
                auto f = std::make_unique<Nes_Film>();
                f->clear(period);
                // A film that does not read leaves its line without frames;
                // the rest of its block is passed over.
                if (f->load(in) == nullptr) {
                    frames_read += int64_t(f->end()) - f->base();
                    f->release_work_block();
                    r.film = std::move(f);
                }
            }
        }
        if (emu_error_t err = in.ascend_group()) return err;
        if (header) read_lines.push_back(std::move(r));
    }
    return in.ascend_group();
}

void Film_Branches::attach_read(Nes_Film& film) {
    std::vector<read_line_t> read = std::move(read_lines);
    read_lines.clear();
    auto sound_id = [](int32_t id) { return id >= 0 && id < max_line_id; };
    if (sound_id(read_current)) {
        line_t& cur = lines_.front();
        cur.id = current_ = read_current;
        cur.parent = read_current_parent;
        cur.fork = read_current_fork;
    }
    // In the file's order, each line after the one its frames rest on.
    for (read_line_t& r : read) {
        // A line whose number is not sound, or taken, is left out: others
        // name it by that number.
        if (!sound_id(r.id) || find(r.id)) continue;
        std::unique_ptr<Nes_Film> full;
        if (r.film && r.anchor == no_line) {
            full = std::move(r.film);
            if (full->set_rooms(film.rooms()) != nullptr) full.reset();
        } else if (r.film) {
            // Its anchor's frames up to where its own begin; an anchor that
            // did not read takes the line with it.
            Nes_Film* base = r.anchor == current_ ? &film : nullptr;
            if (const line_t* a = find(r.anchor); a && a->id != current_) base = a->film.get();
            full = std::make_unique<Nes_Film>();
            if (!base || base->share_into(*full) != nullptr ||
                full->graft(*r.film, r.film->begin()) != nullptr)
                full.reset();
            r.film.reset();
        }
        if (full) full->release_work_block();
        const int32_t left_at = full ? full->clamp(r.left_at) : r.left_at;
        lines_.push_back(line_t{r.id, r.parent, r.fork, left_at, std::move(full)});
    }
    // The tree as the file has it, made sound: a parent that is not there
    // makes a line a root, and so does a parent that would close a cycle.
    for (line_t& l : lines_)
        if (l.parent == l.id || !find(l.parent)) l.parent = no_line;
    for (line_t& l : lines_) {
        size_t steps = 0;
        for (const line_t* p = find(l.parent); p && steps <= lines_.size(); p = find(p->parent))
            steps++;
        if (steps > lines_.size()) l.parent = no_line;
    }
    drop_gone_leaves();
    std::sort(lines_.begin(), lines_.end(),
              [](const line_t& a, const line_t& b) { return a.id < b.id; });
    for (const line_t& l : lines_) next_id = std::max(next_id, l.id + 1);
    // What the film release_work_block'd for its reading is made again when
    // the recorder opens a block.
}
