#include "record/recorder.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "io/snapshot.h"
#include "record/film.h"
#include "record/replay.h"

Nes_Recorder::Nes_Recorder() {
    // The caller's pixel buffer holds all 60 cached pictures.
    picture_rows_ = recorder_picture_rows;
}

Nes_Recorder::~Nes_Recorder() {
    std::free(reverse_frames);
    std::free(recent_board_ram);
    std::free(recent_parts);
    delete[] recent;
}

emu_error_t Nes_Recorder::init() {
    if (emu_error_t err = Nes_Emu::init()) return err;
    if (!recent) {
        recent = new (std::nothrow) Nes_Snapshot[recent_count];
        if (!recent) return err_out_of_memory;
    }
    if (!recent_parts) {
        recent_parts =
            static_cast<Nes_Snapshot_Parts*>(std::calloc(recent_count, sizeof(Nes_Snapshot_Parts)));
        if (!recent_parts) return err_out_of_memory;
    }
    if (!recent_board_ram) {
        if (emu_error_t err = size_ring(Nes_Snapshot::common_rooms)) return err;
    }
    if (!reverse_frames) {
        reverse_frames =
            static_cast<reverse_frame_t*>(std::calloc(reverse_count, sizeof(reverse_frame_t)));
        if (!reverse_frames) return err_out_of_memory;
        for (int i = 0; i < reverse_count; i++)
            reverse_frames[i].report.first_row = 1 + picture_height * i;
    }
    clear_recent();
    return nullptr;
}

size_t Nes_Recorder::memory_used() const {
    size_t total = 0;
    if (recent) total += recent_count * sizeof(Nes_Snapshot);
    if (recent_parts) total += recent_count * sizeof(Nes_Snapshot_Parts);
    if (recent_board_ram) total += recent_count * size_t(recent_rooms.chr + recent_rooms.sram);
    if (reverse_frames) total += reverse_count * sizeof(reverse_frame_t);
    return total;
}

// CHR RAM and cartridge RAM rooms for the loaded board's snapshots; the
// common ones without one.
snapshot_rooms_t Nes_Recorder::rooms() const {
    if (!cartridge_loaded()) return Nes_Snapshot::common_rooms;
    return Nes_Snapshot::rooms_for(machine().ppu().chr_state_size(), machine().save_ram_size());
}

// Made once per board: the ring's CHR RAM and cartridge RAM, every entry
// emptied.
emu_error_t Nes_Recorder::size_ring(snapshot_rooms_t rooms) {
    if (!recent || !recent_parts) return err_out_of_memory;
    if (recent_board_ram && rooms == recent_rooms) return nullptr;
    const size_t entry = size_t(rooms.chr) + size_t(rooms.sram);
    uint8_t* ram = static_cast<uint8_t*>(std::calloc(recent_count, entry));
    if (!ram) return err_out_of_memory;
    std::free(recent_board_ram);
    recent_board_ram = ram;
    recent_rooms = rooms;
    for (int i = 0; i < recent_count; i++) {
        uint8_t* chr = recent_board_ram + size_t(i) * entry;
        recent[i].point_to(recent_parts[i], chr, chr + rooms.chr, rooms);
        recent[i].clear();
    }
    return nullptr;
}

emu_error_t Nes_Recorder::board_loaded() {
    // The reset that follows clears the history anyway; emptied first, the
    // film takes its new layout without laying out any blocks again.
    const snapshot_rooms_t board_rooms = rooms();
    if (emu_error_t err = size_ring(board_rooms)) return err;
    if (film_) {
        film_->clear(film_->period());
        if (emu_error_t err = film_->set_rooms(board_rooms)) return err;
    }
    clear_recent();
    return nullptr;
}

// Frames 120k .. 120k + 59 use records 0 .. 59 and the next 60 frames use them
// in the opposite order, so two consecutive batches never share a record:
// while one batch is shown backwards, the one before it is rendered into the
// records it frees.
int Nes_Recorder::reverse_slot(int32_t frame) {
    int32_t a = floor_mod(frame, 2 * reverse_count);
    return a < reverse_count ? a : 2 * reverse_count - 1 - a;
}

int Nes_Recorder::recent_index(int32_t frame) {
    return floor_mod(floor_div(frame, recent_period), recent_count);
}

Nes_Snapshot& Nes_Recorder::recent_entry(int32_t frame) const {
    return recent[recent_index(frame)];
}

const Nes_Snapshot* Nes_Recorder::recent_keyframe(int32_t frame) const {
    if (!recent || floor_mod(frame, recent_period) != 0) return nullptr;
    const Nes_Snapshot& s = recent_entry(frame);
    return s.frame == frame ? &s : nullptr;
}

const Nes_Recorder::reverse_frame_t* Nes_Recorder::reverse_frame_of(int32_t frame) const {
    return reverse_frames ? &reverse_frames[reverse_slot(frame)] : nullptr;
}

void Nes_Recorder::show(int index) {
    shown = index;
    set_frame(&reverse_frames[index].report);
}

bool Nes_Recorder::film_empty() const {
    return !film_ || film_->empty();
}

void Nes_Recorder::clear_recent() {
    if (recent) {
        for (int i = 0; i < recent_count; i++) recent[i].frame = Nes_Snapshot::empty_frame;
    }
    reversing_ = false;
}

// Virtual operations

void Nes_Recorder::reset(bool full_reset, bool erase_battery_ram) {
    Nes_Emu::reset(full_reset, erase_battery_ram);
    tell_ = 0;
    if (film_) film_->clear(film_->period());
    clear_recent();
}

void Nes_Recorder::snapshot_loaded(const Nes_Snapshot& snapshot) {
    reset(true, false);
    tell_ = snapshot.frame;
}

emu_error_t Nes_Recorder::advance_frame(joypads_t joypads) {
    if (!reverse_frames) {
        // Not initialised, so there is no cartridge and nothing to record.
        return Nes_Emu::advance_frame(joypads);
    }
    if (reversing_) {
        // Rewinding left the machine at some later frame than the one on
        // screen.
        reversing_ = false;
        if (!film_empty()) seek_machine(tell_);
    }
    Nes_Machine& m = machine();
    const int32_t f = m.frames_run;
    show(0);
    tell_ = f + 1;
    // Joypad-1 byte 0xFF is the film's no-read mark, so a film cannot hold all
    // eight buttons (only a keyboard can press them; a pad's cross cannot
    // press Left with Right). Release Right so that the frame replays as
    // played.
    if (film_ && film_->marks_unpolled && joypads.pad(0) == Nes_Film::unpolled_mark)
        joypads.bits &= uint16_t(~joypad_right);
    if (!film_) {
        emulate_recent(joypads);
        return nullptr;
    }

    Nes_Snapshot* slot = nullptr;
    if (emu_error_t err = film_->record_frame(f, joypads, &slot)) return err;
    // Saved before f runs: a keyframe is where its frame starts.
    if (slot) save_state(slot);
    emulate_recent(joypads);
    if (film_->marks_unpolled && m.joypad_polls == 0) {
        // An unread frame is marked (joypad-1 byte 0xFF), so that replay can
        // hand each recorded input to the read it was made for.
        if (emu_error_t err = film_->set_joypad(f, joypads_t(Nes_Film::unpolled_mark))) return err;
    }
    // A ring entry at the new position belongs to the timeline just cut off;
    // it is refilled when its frame is emulated.
    const int32_t g = m.frames_run;
    if (floor_mod(g, recent_period) == 0) recent_entry(g).frame = Nes_Snapshot::empty_frame;
    return nullptr;
}

long Nes_Recorder::fetch_samples(int16_t* out, long max_count) {
    if (!reversing_ || !reverse_frames || !frame()) return Nes_Emu::fetch_samples(out, max_count);
    const reverse_frame_t& r = reverse_frames[shown];
    const int c = std::clamp<int32_t>(r.report.sample_channels, 1, 2);
    long n = std::clamp<long>(r.report.samples_out, 0, reverse_samples);
    n -= n % c;
    // The record keeps the samples of the rate it was rendered at, so a
    // lowered rate would overflow the caller: copy what fits, in whole
    // sample frames.
    long limit = std::max<long>(max_count, 0);
    limit -= limit % c;
    const long count = std::min(n, limit);
    // Sample frames in reverse order, each stereo pair kept left, right.
    const long flip = c - 1;
    for (long d = 0; d < count; d++) out[d] = r.samples[(n - 1 - d) ^ flip];
    return count;
}

// Recording and replay

void Nes_Recorder::emulate_recent(joypads_t joypads) {
    Nes_Machine& m = machine();
    if (floor_mod(m.frames_run, recent_period) == 0) save_state(&recent_entry(m.frames_run));
    Nes_Emu::advance_frame(joypads);
}

void Nes_Recorder::emulate_played(joypads_t joypads) {
    const int32_t f = machine().frames_run;
    if (floor_mod(f, film_->period()) == 0) {
        // Replaying a film fills in the keyframes it lacks.
        const Nes_Snapshot* s = film_->snapshot_slot(f);
        if (s && s->frame == Nes_Snapshot::empty_frame) {
            if (Nes_Snapshot* slot = film_->edit_snapshot_slot(f)) save_state(slot);
        }
    }
    emulate_recent(joypads);
}

int32_t Nes_Recorder::play_frame() {
    return replay_frame(machine(), *film_, [this](joypads_t j) { emulate_played(j); });
}

// The latest keyframe at or before `frame`: the ring's when it is closer than
// the film's.
int32_t Nes_Recorder::keyframe_before(int32_t frame) const {
    if (film_empty()) return Nes_Snapshot::empty_frame;
    const int32_t k = film_->keyframe_frame(frame);
    if (k == Nes_Snapshot::empty_frame) return k;
    int32_t b = frame - floor_mod(frame, recent_period);
    if (k >= b || !recent) return k;
    // Each ring entry can hold only one of these frames: after a full turn
    // there is nothing left to find.
    for (int i = 0; i < recent_count && b > k; i++, b -= recent_period)
        if (recent_entry(b).frame == b) return b;
    return k;
}

const Nes_Snapshot* Nes_Recorder::find_keyframe(int32_t frame) {
    const int32_t k = keyframe_before(frame);
    if (k == Nes_Snapshot::empty_frame) return nullptr;
    if (k != film_->keyframe_frame(frame)) return &recent_entry(k);
    return film_->find_snapshot(frame);
}

void Nes_Recorder::seek_machine(int32_t a) {
    if (a < film_->begin() || a > film_->end()) return;
    const Nes_Snapshot* k = find_keyframe(a);
    if (!k) return;
    load_state(*k);
    set_frame(nullptr);
    Nes_Machine& m = machine();
    const int32_t n = m.frames_run;
    // Bounded: a game that stops reading its joypads while a recorded input
    // waits would otherwise hold the position forever.
    const int64_t limit = 2 * (int64_t(a) - n);
    for (int64_t i = 0; i < limit && m.frames_run < a; i++) play_frame();
    // The codes switched where the seek ends are the ones the next frame
    // plays with.
    if (const cheat_set_t* codes = film_->cheats_at(m.frames_run)) m.set_cheats(*codes);
}

int32_t Nes_Recorder::leave_reverse() {
    if (reversing_) {
        reversing_ = false;
        if (!film_empty()) seek_machine(tell_);
    }
    show(0);
    tell_ = machine().frames_run + 1;
    return machine().frames_run;
}

void Nes_Recorder::play_forward() {
    if (film_empty() || !reverse_frames) return;
    if (film_->clamp(tell_) >= film_->end()) return;
    leave_reverse();
    play_frame();
    tell_ = machine().frames_run;
}

void Nes_Recorder::seek(int32_t a) {
    if (film_empty() || !reverse_frames) return;
    a = film_->clamp(a);
    if (a == film_->clamp(tell_)) return;
    reversing_ = false;
    seek_machine(a);
    tell_ = machine().frames_run;
}

emu_error_t Nes_Recorder::set_cheats(const cheat_set_t& codes) {
    if (reversing_) {
        // From the shown frame, which the next forward frame plays again.
        reversing_ = false;
        if (!film_empty()) seek_machine(tell_);
    }
    Nes_Machine& m = machine();
    const int32_t f = m.frames_run;
    m.set_cheats(codes);
    tell_ = f;
    // An empty film starts with a keyframe, which carries the codes.
    if (film_empty()) return nullptr;
    const int32_t at = film_->clamp(f);
    film_->trim(film_->begin(), at);
    return film_->set_cheats(at, m.cheats());
}

void Nes_Recorder::attach_film(Nes_Film* film, int32_t a) {
    film_ = film;
    clear_recent();
    // A film from another board keeps its keyframes, with the RAM this board
    // can hold.
    if (film_ && cartridge_loaded()) film_->set_rooms(rooms());
    if (film_empty() || !reverse_frames) return;
    a = film_->clamp(a);
    tell_ = a;
    seek_machine(a);
}

void Nes_Recorder::film_changed(int32_t same_until, int32_t a) {
    if (recent) {
        // A state at the start of frame f depends on the frames before f,
        // and on a change of cheat codes at f itself.
        for (int i = 0; i < recent_count; i++)
            if (recent[i].frame >= same_until) recent[i].frame = Nes_Snapshot::empty_frame;
    }
    reversing_ = false;
    if (film_empty() || !reverse_frames) return;
    a = film_->clamp(a);
    tell_ = a;
    seek_machine(a);
}

int32_t Nes_Recorder::nearest_keyframe(int32_t a) const {
    if (film_empty()) return a;
    if (a <= film_->begin() || a >= film_->end()) return a;
    enum { snap_distance = 2700 }; // 45 seconds
    int32_t b = a + snap_distance;
    int32_t c;
    for (;;) {
        c = keyframe_before(film_->clamp(b - 1));
        if (c == Nes_Snapshot::empty_frame) return a;
        if (a >= c) break;
        b = c; // keyframes only come earlier, so this ends
    }
    // Now c <= a < b with no keyframe between them (b is a + the distance
    // when no keyframe comes sooner): take the nearer, on a tie the later.
    if (a - c < b - a) b = c;
    if (std::abs(int64_t(a) - b) < snap_distance) a = b;
    return std::max(a, film_->begin());
}

// Rewinding

void Nes_Recorder::step_back() {
    if (film_empty() || !reverse_frames) return;
    // The start of the film is reached.
    if (film_->begin() >= film_->clamp(tell_)) return;
    const int32_t b = tell_;
    const int32_t c = floor_mod(b, recent_period);
    if (reversing_) {
        // One frame of the batch before the shown one, into the record the
        // previous step has just freed.
        generate_reverse(b - 2 * c - 1);
    } else {
        // A fresh batch: what is left of this frame's batch (its c frames
        // before b), then the start of the previous batch fills the rest.
        reversing_ = true;
        for (int32_t i = 0; i < reverse_count; i++) {
            if (i < c)
                generate_reverse(b + i - c);
            else
                generate_reverse(b + i - 2 * c - reverse_count);
        }
    }
    tell_ = b - 1;
    show(reverse_slot(b - 1));
}

void Nes_Recorder::generate_reverse(int32_t a) {
    if (a < film_->begin()) return;
    if (a != machine().frames_run) seek_machine(a);
    const int index = reverse_slot(a);
    reverse_frame_t& r = reverse_frames[index];
    show(index);
    // The last frame of a batch is the first one heard backwards: it fades
    // out here so that the reversed batch starts from silence.
    if (floor_mod(a, recent_period) == recent_period - 1) request_fade_out();
    play_frame();
    r.report.samples_out = int32_t(Nes_Emu::fetch_samples(r.samples, reverse_samples));
}
