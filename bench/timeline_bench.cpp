// A long session with branches, as Record indefinitely keeps it: ten hours
// of play on a demo game, then a hundred take-overs at random frames of it,
// each branch played for ten seconds to three minutes.
//
// Bars: any frame of any branch reached in at most 50 ms at the 99th
// percentile (a seek on the branch played, or a switch to another branch and
// a seek there, as the timeline and the runner's --seek do); at most 5 MB per
// hour of play, the recorder's ring, the kept branches and a full cache of
// timeline thumbnails included. Also the cost of one thumbnail, and of the
// history search's marks as the panel takes and joins them to draw (each
// frame of an hour matched, or one in 256).
#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/game_rig.h"
#include "core/composite_filter.h"
#include "frontend/game_history.h"
#include "frontend/history_preview.h"
#include "frontend/search_marks.h"
#include "frontend/timeline.h"
#include "frontend/timeline_pictures.h"
#include "record/film_branches.h"

namespace {

constexpr int32_t hour = 216000;

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

joypads_t branch_joypads(int32_t f) {
    return joypads_t(uint16_t((rig_joypads(f).bits ^ 0x2A) & 0x7F));
}

void BM_LongSessionWithBranches(benchmark::State& state) {
    const int hours = int(state.range(0));
    const int branches_made = int(state.range(1));
    for (auto _ : state) {
        auto rig = game_rig(state, "BladeBuster.nes", 0);
        if (!rig) return;
        Nes_Film& film = rig->film;
        Nes_Recorder& rec = rig->rec;
        Film_Branches branches;
        auto t = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < hours * hour; i++) rig->record();
        const double record_s = ms_since(t) / 1000;

        // Take-overs from the first branch at random frames.
        std::mt19937 random(7);
        int32_t go = 0;
        for (int b = 0; b < branches_made; b++) {
            if (branches.current() != 0) {
                branches.switch_to(film, 0, rec.tell(), &go);
                rec.attach_film(&film, go);
            }
            const int32_t at = film.begin() + int32_t(random() % uint32_t(film.end() - 1));
            rec.seek(at);
            branches.take_over(film, rec.tell());
            film.trim(film.begin(), rec.tell());
            const int32_t length = 600 + int32_t(random() % 10200);
            for (int32_t i = 0; i < length; i++) rec.advance_frame(branch_joypads(rec.tell()));
        }

        // Seeks to random frames of random branches.
        std::vector<int32_t> ids;
        for (const Film_Branches::line_t& l : branches.lines()) ids.push_back(l.id);
        std::vector<double> seek_ms, switch_ms; // every seek; those that switched
        for (int i = 0; i < 400; i++) {
            const int32_t id = ids[random() % ids.size()];
            t = std::chrono::steady_clock::now();
            const bool switched = id != branches.current();
            if (switched) {
                branches.switch_to(film, id, rec.tell(), &go);
                rec.attach_film(&film, go);
            }
            const int32_t f =
                film.begin() + int32_t(random() % uint32_t(film.end() - film.begin()));
            rec.seek(f);
            const double ms = ms_since(t);
            seek_ms.push_back(ms);
            if (switched) switch_ms.push_back(ms);
        }

        // Thumbnails: a keyframe loaded and a frame decoded each.
        History_Preview decoder;
        Composite_Filter filter;
        filter.prepare();
        decoder.take_colors(filter);
        int decoded = 0;
        t = std::chrono::steady_clock::now();
        for (int32_t f = film.begin(); f < film.end() && decoded < 200; f += 7 * film.period()) {
            const int32_t k = film.keyframe_frame(f);
            decoded += decoder.show_keyframe(film, rig->cart, k) ? 1 : 0;
        }
        const double thumb_ms = decoded ? ms_since(t) / decoded : 0;
        const double thumbs =
            double(Timeline_Pictures::capacity) * double(Timeline_Pictures::picture_bytes);

        const double held =
            double(film.memory_used() + branches.memory_used() + rec.memory_used()) + thumbs;
        state.counters["record_s"] = record_s;
        state.counters["branches"] = branches.kept_count();
        state.counters["seek_p50_ms"] = percentile(seek_ms, 0.5);
        state.counters["seek_p99_ms"] = percentile(seek_ms, 0.99);
        state.counters["seek_max_ms"] = percentile(seek_ms, 1.0);
        state.counters["switch_p99_ms"] = percentile(switch_ms, 0.99);
        state.counters["branches_MB"] = double(branches.memory_used()) / 1e6;
        state.counters["total_MB"] = held / 1e6;
        state.counters["MB_per_hour"] = held / 1e6 / hours;
        state.counters["thumbnail_ms"] = thumb_ms;
        state.counters["thumbnails_MB"] = thumbs / 1e6;
    }
}
BENCHMARK(BM_LongSessionWithBranches)
    ->Args({1, 10})
    ->Args({10, 100})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// Taking the marks and joining them into runs, as one draw of the panel does,
// over the whole session and over its last minute.
void BM_SearchMarksDrawn(benchmark::State& state) {
    const int32_t step = int32_t(state.range(0));
    const std::string path = std::string(VANTAREX_TESTROMS_DIR) + "/other/BladeBuster.nes";
    Game_History history;
    opened_game_t game;
    if (history.open(path, &game)) return state.SkipWithError("BladeBuster.nes is missing");
    for (int32_t f = 0; f < hour; f++) history.recorder().advance_frame(rig_joypads(f));
    std::vector<int32_t> found;
    for (int32_t f = 0; f < hour; f += step) found.push_back(f);
    Search_Marks marks;
    marks.start(history);
    marks.take(found, history);
    marks.set_current(found[found.size() / 2]);
    Timeline whole, minute;
    for (Timeline* t : {&whole, &minute}) {
        t->set_width(1600);
        t->update(history);
    }
    whole.show_all();
    size_t runs = 0;
    for (auto _ : state) {
        for (Timeline* t : {&whole, &minute}) {
            marks.timeline_marks(history, &t->marks_to_fill());
            runs += t->mark_runs().size();
        }
    }
    state.counters["marks"] = double(found.size());
    state.counters["runs_per_draw"] = double(runs) / double(state.iterations()) / 2;
}
BENCHMARK(BM_SearchMarksDrawn)->Arg(1)->Arg(256)->Unit(benchmark::kMillisecond);

} // namespace
