// vantarex-run: the headless runner. Opens a cartridge as the desktop program
// does (plain or gzip, with a patch beside it), plays it through the same
// session and tick, and reports what the program left in memory, on screen
// and in its sound.
#include <cstdio>
#include <string>

#include "tools/runner/run.h"
#include "tools/runner/run_report.h"
#include "tools/runner/runner_options.h"

int main(int argc, char** argv) {
    Runner_Options opt;
    const std::string wrong = parse_runner_options(argc, argv, &opt);
    if (!wrong.empty()) {
        std::fprintf(stderr, "vantarex-run: %s\n%s", wrong.c_str(), runner_usage().c_str());
        return 2;
    }

    Run run(opt);
    int status = 0;
    emu_error_t err = run.set_up();
    if (!err) err = run.play();
    if (!err) err = run.save();
    if (!err) err = report_run(opt, run, &status);
    if (err) {
        std::fprintf(stderr, "vantarex-run: %s\n", err);
        return 1;
    }
    return status;
}
