#include "record/history_search.h"

#include <algorithm>

#include "core/nes_emu.h"
#include "io/snapshot.h"
#include "record/recorder.h"
#include "record/replay.h"

const char err_nothing_to_search[] = "Nothing to search";
const char err_no_search_picture[] = "No picture to search for";

// Memory conditions

namespace {

int32_t memory_byte(const Nes_Machine& m, uint32_t address) {
    const uint8_t* ram = m.ram_byte(address);
    return ram ? *ram : m.peek(address);
}

bool term_holds(const memory_term_t& t, int32_t now, int32_t before) {
    switch (t.compare) {
    case memory_term_t::equal: return now == t.value;
    case memory_term_t::not_equal: return now != t.value;
    case memory_term_t::greater: return now > t.value;
    case memory_term_t::less: return now < t.value;
    case memory_term_t::greater_or_equal: return now >= t.value;
    case memory_term_t::less_or_equal: return now <= t.value;
    case memory_term_t::changed: return now != before;
    case memory_term_t::unchanged: return now == before;
    case memory_term_t::increased: return now > before;
    case memory_term_t::decreased: return now < before;
    }
    return false;
}

} // namespace

void Memory_Condition::read(const Nes_Machine& m, std::vector<int32_t>* values) const {
    values->resize(terms_.size());
    for (size_t i = 0; i < terms_.size(); i++) {
        const memory_term_t& t = terms_[i];
        int32_t v = memory_byte(m, t.address);
        if (t.word) v |= memory_byte(m, uint16_t(t.address + 1)) << 8;
        (*values)[i] = v;
    }
}

bool Memory_Condition::holds(const std::vector<int32_t>& now,
                             const std::vector<int32_t>& before) const {
    // The "and" groups between the "or"s: any group all of whose terms hold.
    bool group = true;
    for (size_t i = 0; i < terms_.size(); i++) {
        if (i > 0 && terms_[i].or_before) {
            if (group) return true;
            group = true;
        }
        group = group && term_holds(terms_[i], now[i], before[i]);
    }
    return !terms_.empty() && group;
}

// Pictures

search_picture_t picture_of(const frame_report_t& f) {
    search_picture_t p;
    if (!f.picture_start) return p;
    p.codes.resize(search_picture_t::pixels);
    for (int y = 0; y < search_picture_t::height; y++) {
        const uint8_t* row = f.picture_start + long(y) * f.row_stride;
        for (int x = 0; x < search_picture_t::width; x++)
            p.codes[size_t(y * search_picture_t::width + x)] = f.color_codes[row[x]];
    }
    return p;
}

int32_t pixels_differing(const search_picture_t& a, const frame_report_t& f) {
    if (!f.picture_start || a.codes.size() != size_t(search_picture_t::pixels))
        return search_picture_t::pixels;
    int32_t n = 0;
    for (int y = 0; y < search_picture_t::height; y++) {
        const uint8_t* row = f.picture_start + long(y) * f.row_stride;
        const uint16_t* want = &a.codes[size_t(y * search_picture_t::width)];
        for (int x = 0; x < search_picture_t::width; x++) n += f.color_codes[row[x]] != want[x];
    }
    return n;
}

// What the workers share, read only once they run

// The history's joypads and changes of codes, as replay_frame reads a film.
struct History_Search::History {
    int32_t first = 0; // the frame of joypads[0], the first keyframe's
    int32_t begin_frame = 0, end_frame = 0;
    bool marks_unpolled = true;
    std::vector<joypads_t> joypads;
    std::vector<Nes_Film::cheat_change_t> changes;
    history_query_t query;

    int32_t end() const { return end_frame; }
    int32_t clamp(int32_t f) const { return std::clamp(f, begin_frame, end_frame); }
    joypads_t joypad_at(int32_t f) const {
        const int64_t i = int64_t(f) - first;
        return i >= 0 && i < int64_t(joypads.size()) ? joypads[size_t(i)] : joypads_t();
    }
    const cheat_set_t* cheats_at(int32_t f) const {
        auto it = std::lower_bound(changes.begin(), changes.end(), f,
                                   [](const auto& c, int32_t frame) { return c.frame < frame; });
        return it != changes.end() && it->frame == f ? &it->codes : nullptr;
    }
};

// A keyframe and the frames it reaches, up to the next keyframe.
struct History_Search::Segment {
    Nes_Snapshot keyframe;
    Nes_Snapshot_Parts parts;
    std::vector<uint8_t> board_ram; // its CHR RAM and cartridge RAM rooms
    int32_t stop = 0;               // the next keyframe's frame, or the history's end
    std::vector<int32_t> found;
};

namespace {

// A worker's console: without output for memory conditions, with a picture
// (and no sound) for pictures.
class Search_Emu : public Nes_Emu {
public:
    explicit Search_Emu(bool picture) {
        if (!picture) {
            set_frame(nullptr);
            return;
        }
        pixels.assign(size_t(picture_rows() + 1) * picture_row_bytes, 0);
        attach_picture_buffer(pixels.data() + picture_row_bytes, picture_row_bytes);
    }

private:
    std::vector<uint8_t> pixels;
};

} // namespace

History_Search::History_Search() = default;

History_Search::~History_Search() {
    cancel();
}

void History_Search::cancel() {
    stop = true;
    for (std::thread& t : workers) t.join();
    workers.clear();
    segments.clear();
    history.reset();
    matches_.clear();
    next_segment = 0;
    segments_done = 0;
    workers_done = 0;
    error = nullptr;
    stop = false;
    threads_used_ = 0;
}

emu_error_t History_Search::start(const Nes_Recorder& recorder, const Nes_Cartridge& cartridge,
                                  const history_query_t& query, int threads) {
    cancel();
    const Nes_Film* film = recorder.film();
    if (!film || film->empty() || film->begin() >= film->end()) return err_nothing_to_search;
    if (query.kind == history_query_t::picture &&
        query.target.codes.size() != size_t(search_picture_t::pixels))
        return err_no_search_picture;

    // The keyframes from the one the history's first frame is reached from
    // on, latest first.
    std::vector<int32_t> keyframes;
    for (int32_t p = film->end();;) {
        const int32_t k = film->keyframe_frame(p);
        if (k == Nes_Film::empty_slot) break;
        keyframes.push_back(k);
        if (k <= film->begin()) break;
        p = k - 1;
    }
    if (keyframes.empty()) return err_nothing_to_search;
    std::reverse(keyframes.begin(), keyframes.end());

    auto h = std::make_unique<History>();
    h->first = keyframes.front();
    h->begin_frame = std::max(film->begin(), h->first);
    h->end_frame = film->end();
    h->marks_unpolled = film->marks_unpolled;
    h->query = query;
    Nes_Film_Scratch scratch;
    const snapshot_rooms_t rooms = film->rooms();
    std::vector<std::unique_ptr<Segment>> parts;
    for (size_t i = 0; i < keyframes.size(); i++) {
        const Nes_Snapshot* k = film->peek_keyframe(keyframes[i], scratch);
        if (!k || k->frame != keyframes[i]) return err_nothing_to_search;
        auto s = std::make_unique<Segment>();
        s->board_ram.assign(size_t(rooms.chr) + size_t(rooms.sram), 0);
        s->keyframe.point_to(s->parts, s->board_ram.data(), s->board_ram.data() + rooms.chr, rooms);
        s->keyframe.copy_from(*k);
        s->stop = i + 1 < keyframes.size() ? keyframes[i + 1] : h->end_frame;
        parts.push_back(std::move(s));
    }
    h->joypads.reserve(size_t(h->end_frame - h->first));
    for (int32_t f = h->first; f < h->end_frame; f++)
        h->joypads.push_back(film->peek_joypad(f, scratch));
    for (const Nes_Film::cheat_change_t& c : film->cheat_changes())
        if (c.frame >= h->first) h->changes.push_back(c);

    segments = std::move(parts);
    history = std::move(h);
    begin_ = history->begin_frame;
    end_ = history->end_frame;
    int n = threads > 0 ? threads : int(std::thread::hardware_concurrency());
    n = std::clamp<int>(n, 1, int(segments.size()));
    // Threads the system will not give are done without.
    for (int i = 0; i < n; i++) {
        try {
            workers.emplace_back([this, &cartridge]() { work(&cartridge); });
        } catch (...) {
            break;
        }
    }
    threads_used_ = int(workers.size());
    if (workers.empty()) {
        cancel();
        return err_out_of_memory;
    }
    return nullptr;
}

void History_Search::work(const Nes_Cartridge* cartridge) {
    const history_query_t& q = history->query;
    const bool picture = q.kind == history_query_t::picture;
    const int32_t allowed =
        int32_t(int64_t(search_picture_t::pixels) * std::clamp(q.tolerance_percent, 0, 100) / 100);
    Search_Emu emu(picture);
    if (emu_error_t err = emu.load_cartridge(cartridge)) {
        error = err;
        stop = true;
    }
    Nes_Machine& m = emu.machine();
    std::vector<int32_t> before, now;
    while (!stop) {
        const int i = next_segment++;
        if (i >= int(segments.size())) break;
        Segment& s = *segments[size_t(i)];
        emu.load_state(s.keyframe);
        if (!picture) q.condition.read(m, &before);
        // Bounded as the recorder's seeks are: a replay can stand still on a
        // frame the game does not read its joypads in.
        const int64_t limit = 2 * (int64_t(s.stop) - m.frames_run);
        for (int64_t k = 0; k < limit && m.frames_run < s.stop && !stop; k++) {
            const int32_t f = m.frames_run;
            replay_frame(m, *history, [&emu](joypads_t j) { emu.advance_frame(j); });
            const bool counts = f >= history->begin_frame && f < history->end_frame;
            if (picture) {
                if (counts && pixels_differing(q.target, *emu.frame()) <= allowed)
                    s.found.push_back(f);
                continue;
            }
            q.condition.read(m, &now);
            if (counts && q.condition.holds(now, before)) s.found.push_back(f);
            before.swap(now);
        }
        segments_done++;
    }
    workers_done++;
}

int History_Search::percent_done() const {
    if (segments.empty()) return 100;
    return int(int64_t(segments_done) * 100 / int64_t(segments.size()));
}

void History_Search::collect() {
    for (std::thread& t : workers) t.join();
    workers.clear();
    matches_.clear();
    if (!error) {
        for (const auto& s : segments)
            matches_.insert(matches_.end(), s->found.begin(), s->found.end());
        // A frame the replay stood still on is one frame.
        std::sort(matches_.begin(), matches_.end());
        matches_.erase(std::unique(matches_.begin(), matches_.end()), matches_.end());
    }
    segments.clear();
    history.reset();
}

bool History_Search::poll() {
    if (workers.empty()) return true;
    if (workers_done < int(workers.size())) return false;
    collect();
    return true;
}

emu_error_t History_Search::finish() {
    if (!workers.empty()) collect();
    return error;
}

int32_t History_Search::match_after(int32_t frame) const {
    auto it = std::upper_bound(matches_.begin(), matches_.end(), frame);
    return it != matches_.end() ? *it : Nes_Film::empty_slot;
}

int32_t History_Search::match_before(int32_t frame) const {
    auto it = std::lower_bound(matches_.begin(), matches_.end(), frame);
    return it != matches_.begin() ? *(it - 1) : Nes_Film::empty_slot;
}
