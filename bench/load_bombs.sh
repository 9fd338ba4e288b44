#!/usr/bin/env bash
# Decompression bombs of up to 16 MB on disk, each loaded by the runner: no
# load may take more than a second or 64 MB of memory. The files are made in
# a temporary folder and removed afterwards.
#   bench/load_bombs.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
run=$build/tools/vantarex-run
spine=$build/carts/spine.nes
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
# A cartridge image that never ends, with a patch so that all of it is read.
{ printf 'NES\x1a\x01\x01\0\0\0\0\0\0\0\0\0\0' | gzip; zeros 15; } >endless.nes
printf PATCHEOF >endless.ips

failed=0
measure() { # NAME BOMB RUNNER_ARGS...
    local name=$1 bomb=$2
    shift 2
    /usr/bin/time -f '%e %M' -o time.txt "$run" --frames 1 "$@" >/dev/null 2>err.txt || true
    read -r seconds kbytes < <(tail -n 1 time.txt)
    printf '%-10s %8s bytes on disk  %5ss  %6s KB  %s\n' "$name" "$(stat -c %s "$bomb")" \
        "$seconds" "$kbytes" "$(tr -d '\n' <err.txt)"
    if awk -v s="$seconds" -v k="$kbytes" 'BEGIN { exit !(s > 1 || k > 65536) }'; then
        failed=1
    fi
}
measure patch patched.ips patched.nes
measure film padded.film --film padded.film "$spine"
measure snapshot padded.film --snapshot padded.film "$spine"
measure image endless.nes endless.nes
exit $failed
