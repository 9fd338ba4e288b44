// A recorder on one of the demo games of the public test cartridges, with
// frames of recorded history, for the benchmarks of recording and of what
// reads a history. Null, and the benchmark skipped, when the cartridge is
// absent.
#pragma once

#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include "tests/support/recorder_rig.h"

inline std::unique_ptr<Recorder_Rig> game_rig(benchmark::State& state, const char* game,
                                              int32_t frames) {
    const std::string path = std::string(VANTAREX_TESTROMS_DIR) + "/other/" + game;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        state.SkipWithError("test cartridges not present");
        return nullptr;
    }
    auto rig = std::make_unique<Recorder_Rig>();
    if (emu_error_t err = rig->open_file(path)) {
        state.SkipWithError(err);
        return nullptr;
    }
    for (int32_t i = 0; i < frames; i++) {
        if (emu_error_t err = rig->record()) {
            state.SkipWithError(err);
            return nullptr;
        }
    }
    return rig;
}
