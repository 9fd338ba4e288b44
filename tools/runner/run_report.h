// What the runner tells after a run: the status a test cartridge reported,
// the bytes and texts asked for, the nametables, the screenshots, frames per
// second and the one-line summary.
#pragma once

#include "core/nes_types.h"
#include "tools/runner/runner_options.h"

class Run;

// Prints and writes what the options ask for. The process's exit status
// goes to *status: 3 when a test cartridge did not report success, else 0.
// A screenshot's error, or null.
emu_error_t report_run(const Runner_Options& opt, Run& run, int* status);
