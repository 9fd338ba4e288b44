// The search through the history on an hour of play: BladeBuster recorded
// for 216000 frames with changing input (keyframes every 1800 frames), then
// searched for a condition on RAM on every core.
//
// Bar: under 2 s for the hour, with exactly the frames a frame-by-frame
// replay through the recorder finds (checked here once, outside the timing;
// tests/record/history_search_test.cpp holds a shorter case). The cartridge
// is one of the public test cartridges; the benchmark skips without it.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/game_rig.h"
#include "record/history_search.h"

namespace {

constexpr int32_t hour = 216000;

// The RAM condition: a byte the game's frame loop changes, and a word that
// the player's input moves, joined as the search's dialog would join them.
history_query_t ram_query() {
    history_query_t q;
    q.condition = Memory_Condition({{0x0001, false, memory_term_t::increased, 0, false},
                                    {0x0010, true, memory_term_t::less, 0x0100, false},
                                    {0x00F0, false, memory_term_t::decreased, 0, true}});
    return q;
}

std::vector<int32_t> replayed(Recorder_Rig& rig, const history_query_t& q) {
    std::vector<int32_t> found;
    rig.rec.seek(rig.film.begin());
    std::vector<int32_t> before, now;
    q.condition.read(rig.rec.machine(), &before);
    while (rig.rec.tell() < rig.film.end()) {
        const int32_t f = rig.rec.tell();
        rig.rec.play_forward();
        q.condition.read(rig.rec.machine(), &now);
        if (q.condition.holds(now, before)) found.push_back(f);
        before.swap(now);
    }
    return found;
}

void BM_SearchHourOfHistory(benchmark::State& state) {
    auto rig = game_rig(state, "BladeBuster.nes", hour);
    if (!rig) return;
    const history_query_t q = ram_query();
    History_Search search;
    double worst = 0, total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        if (search.start(rig->rec, rig->cart, q, int(state.range(0)))) {
            state.SkipWithError("search did not start");
            return;
        }
        if (search.finish()) {
            state.SkipWithError("search failed");
            return;
        }
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        worst = std::max(worst, s);
        total += s;
        runs++;
    }
    const std::vector<int32_t> found = search.matches();
    state.counters["seconds"] = total / runs;
    state.counters["worst_seconds"] = worst;
    state.counters["threads"] = search.threads_used();
    state.counters["cores"] = std::thread::hardware_concurrency();
    state.counters["matches"] = double(found.size());
    state.counters["frames_per_s"] = hour * runs / total;
    state.counters["same_as_replay"] = found == replayed(*rig, q) ? 1 : 0;
}
BENCHMARK(BM_SearchHourOfHistory)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
