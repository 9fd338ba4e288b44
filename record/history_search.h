// A search through the whole history for the frames where something holds:
// a condition on memory ("lives at $075A decreased", "$0700 is 3 and $0701
// is not 0") or a picture (the one on screen now, within a tolerance).
//
// The history is replayed from its keyframes on every core at once, each
// worker thread with a machine of its own, so that the game goes on while it
// runs. What the workers need is copied out of the film first, on the
// caller's thread, through reads that change nothing in it: the keyframes,
// the joypads and the changes of cheat codes. The film being recorded is not
// touched again; a search answers for the history as it was when it started.
//
// A frame matches when the condition holds on what the machine holds once
// the frame has been played (what the player sees with its picture); "the
// frame before" is the frame played just before it. Frames are the film's
// frame numbers, as the recorder's position counts them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/nes_types.h"
#include "record/film.h"

class Nes_Cartridge;
class Nes_Machine;
class Nes_Recorder;
struct frame_report_t;

extern const char err_nothing_to_search[]; // "Nothing to search"
extern const char err_no_search_picture[]; // "No picture to search for"

// One comparison of a byte or a little-endian word of memory.
struct memory_term_t {
    enum compare_t {
        equal,
        not_equal,
        greater,
        less,
        greater_or_equal,
        less_or_equal,
        // With the value the frame before left there; no value of its own.
        changed,
        unchanged,
        increased,
        decreased,
    };
    uint16_t address;
    bool word; // the 16-bit value at address (low byte) and address + 1
    compare_t compare;
    int32_t value;
    // Joined to the term before with "or" (else "and"). "And" binds tighter:
    // a or b and c is a or (b and c).
    bool or_before;
};

// The terms of a memory condition, and what they read: RAM (work RAM
// mirrored through $1FFF, the cartridge RAM's window at $6000-$7FFF),
// elsewhere what the CPU would read without side effects.
class Memory_Condition {
public:
    Memory_Condition() = default;
    explicit Memory_Condition(std::vector<memory_term_t> terms) : terms_(std::move(terms)) {}

    // Each term's value in memory now, in order.
    void read(const Nes_Machine& m, std::vector<int32_t>* values) const;
    // Whether the condition holds for the values now, with those of the
    // frame before. An empty condition never holds.
    bool holds(const std::vector<int32_t>& now, const std::vector<int32_t>& before) const;
    const std::vector<memory_term_t>& terms() const { return terms_; }

private:
    std::vector<memory_term_t> terms_;
};

// A picture as the search compares them: the 256 x 240 colour codes.
struct search_picture_t {
    enum { width = 256, height = 240, pixels = width * height };
    std::vector<uint16_t> codes;
};
// The frame record's picture; empty when it has none.
search_picture_t picture_of(const frame_report_t& frame);
// How many of the pixels differ (colour code against colour code).
int32_t pixels_differing(const search_picture_t& a, const frame_report_t& frame);

struct history_query_t {
    enum kind_t { memory, picture };
    kind_t kind = memory;
    Memory_Condition condition;
    search_picture_t target;
    // Of the pictures' pixels, the share in percent that may differ.
    int tolerance_percent = 0;
};

class History_Search {
public:
    History_Search();
    ~History_Search();
    History_Search(const History_Search&) = delete;
    History_Search& operator=(const History_Search&) = delete;

    // Copies what the search needs out of the recorder's film and starts
    // `threads` workers (0: one for each core), ending any search before.
    // "Nothing to search" for a history without frames or keyframes, "No
    // picture to search for" for a picture query without one; the
    // cartridge's error when the workers cannot load it (reported by
    // finish()). The cartridge stays the caller's and must outlive the
    // search.
    emu_error_t start(const Nes_Recorder& recorder, const Nes_Cartridge& cartridge,
                      const history_query_t& query, int threads = 0);
    // Stops the workers and forgets the search.
    void cancel();

    bool running() const { return !workers.empty(); }
    // The workers' share of the work done, 0 to 100.
    int percent_done() const;
    // True once every worker is done; the matches are then in place (and the
    // workers gone). Never waits for the workers.
    bool poll();
    // Waits until the search is done; its error, if any (also after poll).
    emu_error_t finish();

    // The matching frames, in order, once finished.
    const std::vector<int32_t>& matches() const { return matches_; }
    // The first match after / before a frame, or Nes_Film::empty_slot.
    int32_t match_after(int32_t frame) const;
    int32_t match_before(int32_t frame) const;
    int threads_used() const { return threads_used_; }
    // The history's range the search covered.
    int32_t first_frame() const { return begin_; }
    int32_t end_frame() const { return end_; }

private:
    struct Segment;
    struct History;

    std::vector<std::unique_ptr<Segment>> segments;
    std::unique_ptr<History> history;
    std::vector<std::thread> workers;
    std::atomic<int> next_segment{0};
    std::atomic<int> segments_done{0};
    std::atomic<int> workers_done{0};
    std::atomic<bool> stop{false};
    std::atomic<emu_error_t> error{nullptr};
    std::vector<int32_t> matches_;
    int threads_used_ = 0;
    int32_t begin_ = Nes_Film::empty_range;
    int32_t end_ = Nes_Film::empty_range;

    void work(const Nes_Cartridge* cartridge);
    void collect();
};
