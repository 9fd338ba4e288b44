#!/usr/bin/env bash
# Decompression bombs and oversized files of up to 16 MB on disk, each loaded
# by the runner or by the desktop program's start-up and Open (the load
# probe): no load may take more than a second or 64 MB of memory. The files
# are made in a temporary folder and removed afterwards.
#   bench/load_bombs.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
run=$build/tools/vantarex-run
probe=$build/bench/vantarex_load_probe
spine=$build/carts/spine.nes
demo=$build/carts/demo.nes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Concatenated gzip members read as one stream: 1 GiB of zeros packs into
# about 1 MB, so a 16 MB file holds 15 GiB.
head -c 1G /dev/zero | gzip -9 >zeros.gz
zeros() { for _ in $(seq "$1"); do cat zeros.gz; done; }

# A patch beside the cartridge: the letters PATCH, then nothing but empty records.
cp "$spine" patched.nes
{ printf PATCH | gzip; zeros 15; } >patched.ips
# A real film with zeros before its group end: empty blocks.
"$run" --frames 300 --save-film real.film "$spine" >/dev/null
zcat real.film >real.raw
size=$(stat -c %s real.raw)
{ head -c $((size - 8)) real.raw | gzip; zeros 15; tail -c 8 real.raw | gzip; } >padded.film
# A film with the most changes of cheat codes one may hold, each at a frame
# of its own, without codes: about 100 KB on disk.
cheat_changes() {
    local i lo hi
    printf 'CHTC\x00\x00\x05\x00'
    for ((i = 0; i < 65536; i++)); do
        printf -v lo '%02x' $((i & 255))
        printf -v hi '%02x' $((i >> 8))
        printf "\\x$lo\\x$hi\\x00\\x00\\x00"
    done
}
"$run" --frames 65600 --save-film long.film "$spine" >/dev/null
zcat long.film >long.raw
size=$(stat -c %s long.raw)
{ head -c $((size - 8)) long.raw; cheat_changes; tail -c 8 long.raw; } | gzip >changes.film
# A cartridge image that never ends, with a patch so that all of it is read.
{ printf 'NES\x1a\x01\x01\0\0\0\0\0\0\0\0\0\0' | gzip; zeros 15; } >endless.nes
printf PATCHEOF >endless.ips

failed=0
measure() { # NAME BOMB COMMAND...
    local name=$1 size
    size=$(stat -c %s "$2") # before Open rewrites recent.cfg
    shift 2
    /usr/bin/time -f '%e %M' -o time.txt "$@" >/dev/null 2>err.txt || true
    read -r seconds kbytes < <(tail -n 1 time.txt)
    printf '%-18s %8s bytes on disk  %5ss  %6s KB  %s\n' "$name" "$size" "$seconds" "$kbytes" \
        "$(tr '\n' ' ' <err.txt)"
    if awk -v s="$seconds" -v k="$kbytes" 'BEGIN { exit !(s > 1 || k > 65536) }'; then
        failed=1
    fi
}
measure_run() { # NAME BOMB RUNNER_ARGS...
    local name=$1 bomb=$2
    shift 2
    measure "$name" "$bomb" "$run" --frames 1 "$@"
}
measure_run patch patched.ips patched.nes
measure_run film padded.film --film padded.film "$spine"
measure_run snapshot padded.film --snapshot padded.film "$spine"
measure_run "cheat changes" changes.film --film changes.film "$spine"
measure_run image endless.nes endless.nes

# The desktop program's files, each in a copy of a configuration folder that
# a real session left (the demo keeps battery RAM), then damaged.
"$probe" --save real "$demo" 2>/dev/null
cfg=real/Vantarex
fill_to_16mb() { head -c $((16 * 1024 * 1024 - $(stat -c %s "$1"))) /dev/urandom; }
desktop() { # NAME FILE: FILE (in the folder) replaced by what comes on stdin
    rm -rf "$1" && cp -r real "$1"
    cat >"$1/Vantarex/$2"
    measure "desktop $1" "$1/Vantarex/$2" "$probe" "$1" "$demo"
}
measure "desktop as saved" "$cfg/core.cfg" "$probe" real "$demo"
# The settings files are read as a fixed record, recent.cfg as ten entries
# at most: what follows is never read.
for f in core.cfg sound.cfg view.cfg recent.cfg; do
    { cat "$cfg/$f"; fill_to_16mb "$cfg/$f"; } | desktop "${f%.cfg}" "$f"
done
# input.cfg: the signature, a count of 2^31 - 1, then zeros, which read as
# bindings of key 0 up to the cap.
{ zcat "$cfg/input.cfg" | head -c 16 | gzip; printf '\xff\xff\xff\x7f' | gzip; zeros 15; } |
    desktop input input.cfg
# Battery RAM of 15 GiB of zeros, of which the game's 8 KB are read.
zeros 15 | desktop battery sram/demo.sav
# Open's own rules over the image and patch bombs above.
measure "desktop image" endless.nes "$probe" real endless.nes
measure "desktop patch" patched.ips "$probe" real patched.nes
exit $failed
