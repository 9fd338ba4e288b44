#!/usr/bin/env bash
# Set-up, build and run for a Debian machine.
#   ./build.sh run [CARTRIDGE]  install what building and running need, build, start on
#                               the built-in demo cartridge (or CARTRIDGE)
#   ./build.sh test             install what the tests need too, build, run every test
#   ./build.sh build            install all of it and build everything
set -euo pipefail
# A cartridge named by a relative path is the caller's, from the folder the
# command was run in.
caller=$PWD
cd "$(dirname "$0")"

# What building and running the programs needs.
run_packages=(cmake ninja-build g++ pkg-config zlib1g-dev libpng-dev cc65 qt6-base-dev libsdl2-dev)
# What the tests need besides: GoogleTest, Google Benchmark, libFuzzer for the
# bounded fuzzing runs, and the installed tree's checks (desktop entry,
# metainfo, file types, manual pages).
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev
               desktop-file-utils appstream shared-mime-info libglib2.0-bin groff-base man-db)

install_missing() { # install_missing PACKAGE...
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

build() { # build DIR [cmake options...]
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# Where clang with libFuzzer is at hand: every fuzz target over its seed corpus
# and then for a bounded time (fuzz/CMakeLists.txt has the naming convention).
# Any crash, leak, sanitizer report or input slower than a second fails.
fuzz_briefly() {
    if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
        echo "Fuzzing skipped: no clang"
        return 0
    fi
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DVANTAREX_TESTS=OFF -DVANTAREX_BENCH=OFF >/dev/null
    if ! grep -q '^VANTAREX_HAVE_LIBFUZZER:INTERNAL=1' build-fuzz/CMakeCache.txt; then
        echo "Fuzzing skipped: clang cannot link libFuzzer"
        return 0
    fi
    cmake --build build-fuzz -j "$jobs" --target fuzz_targets
    local src name seconds=20
    local found=build-fuzz/fuzz-found
    for src in fuzz/*_fuzz.cpp; do
        name=$(basename "$src" _fuzz.cpp)
        # New inputs go to a scratch folder; the seed corpus stays as it is.
        rm -rf "$found/$name"
        mkdir -p "$found/$name"
        [ -d "fuzz/corpus/$name" ] || echo "fuzz_$name: no seed corpus in fuzz/corpus/$name"
        echo "fuzz_$name: ${seconds}s"
        if ! build-fuzz/fuzz/"fuzz_$name" -max_total_time="$seconds" -timeout=1 \
            -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$found/$name-" \
            "$found/$name" $([ -d "fuzz/corpus/$name" ] && echo "fuzz/corpus/$name") \
            >"$found/$name.log" 2>&1; then
            tail -n 60 "$found/$name.log"
            echo "fuzz_$name failed; the input is in $found/" >&2
            return 1
        fi
        grep -E '^#[0-9]+[[:space:]]+DONE' "$found/$name.log" || true
    done
}

case "${1:-}" in
run)
    install_missing "${run_packages[@]}"
    # Without the tests and benchmarks, which need what the test command
    # installs; a build folder that has them keeps them.
    options=()
    [ -f build/CMakeCache.txt ] || options=(-DVANTAREX_TESTS=OFF -DVANTAREX_BENCH=OFF)
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
    shift
    cart=${1:-build/carts/demo.nes}
    [ $# -gt 0 ] && [ "${cart#/}" = "$cart" ] && cart=$caller/$cart
    script=()
    [ $# -eq 0 ] && script=(--input carts/demo/play.txt)
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        exec build/frontend/platform/vantarex "$cart"
    fi
    out=build/demo-run
    mkdir -p "$out"
    echo "No display here (DISPLAY and WAYLAND_DISPLAY are unset): playing it in vantarex-run for 20 seconds instead."
    build/tools/vantarex-run --frames 1200 "${script[@]}" \
        --screenshot "$out/demo.png" --wav "$out/demo.wav" --json "$cart"
    echo "Screenshot: $out/demo.png"
    echo "Sound: $out/demo.wav"
    ;;
test)
    install_missing "${run_packages[@]}" "${test_packages[@]}"
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTAREX_TESTS=ON -DVANTAREX_BENCH=ON
    (cd build && ctest --output-on-failure -j "$jobs")
    fuzz_briefly
    # Hostile-input and state tests again under AddressSanitizer and UBSan.
    build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DVANTAREX_BENCH=OFF
    (cd build-sanitize && ctest --output-on-failure -j "$jobs")
    ;;
build)
    install_missing "${run_packages[@]}" "${test_packages[@]}"
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTAREX_TESTS=ON -DVANTAREX_BENCH=ON
    ;;
*)
    echo "usage: ./build.sh run [CARTRIDGE] | test | build" >&2
    exit 2
    ;;
esac
