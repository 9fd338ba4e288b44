#!/usr/bin/env bash
# Rebuilds the seed corpora in fuzz/corpus/ from our own cartridges and what
# the runner writes of them. Run after a change to a file format:
#   fuzz/make_corpus.sh [BUILD_DIR]     (default: build, built with the carts)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
run=$build/tools/vantarex-run
carts=$build/carts
out=fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for name in cartridge snapshot keyframe film open_rules; do
    rm -rf "${out:?}/$name"
    mkdir -p "$out/$name"
done

# The cartridge target: an even first byte loads the rest as an image; an odd
# one takes a patch (its length in the next two bytes) and an image to patch.
for cart in spine vrc6_sound fme7_sound namco106_sound vrc7_sound; do
    { printf '\x00'; cat "$carts/$cart.nes"; } >"$out/cartridge/$cart"
done
# NES 2.0 headers: FME-7 with 8 KB of battery RAM, and the spine's 16 KB
# of PRG in the exponent form (2^14 x 1). Bytes 4 and 7-11 replaced, 15 = 1.
nes2() { # CART BYTE4 BYTE7 BYTE8 BYTE9 BYTE10 BYTE11 (hex)
    local image=$carts/$1.nes
    {
        printf '\x00'
        head -c 4 "$image"
        printf "\\x$2"
        dd if="$image" bs=1 skip=5 count=2 status=none
        printf "\\x$3\\x$4\\x$5\\x$6\\x$7\\x00\\x00\\x00\\x01"
        tail -c +17 "$image"
    } >"$out/cartridge/$1_nes2"
}
nes2 fme7_sound 02 48 00 00 70 00
nes2 spine 38 08 00 0f 00 00
# A patch that writes one byte, one run-length record and appends 16 bytes.
patch='PATCH\x00\x00\x10\x00\x01\x20\x00\x40\x00\x00\x00\x00\x10\xEA'
patch+='\x00\x60\x10\x00\x10ABCDEFGHIJKLMNOP'
patch+='EOF'
printf "$patch" >"$work/patch"
size=$(stat -c %s "$work/patch")
# The appended record starts at the image's end: 16 + 24576 = 0x6010.
{
    printf '\x01'
    printf "\\x$(printf %02x $((size >> 8)))\\x$(printf %02x $((size & 255)))"
    cat "$work/patch" "$carts/spine.nes"
} >"$out/cartridge/spine_patched"

# The Open rules target: a flags byte (1: a patch follows, 2: the image is a
# .nes.gz), the patch's length in two bytes, a header correction row (0: none,
# else the row's index + 1), the patch, the image.
open_rules() { # NAME FLAGS ROW PATCH_FILE IMAGE_FILE
    local n=0
    [ -n "$4" ] && n=$(stat -c %s "$4")
    {
        printf "\\x$(printf %02x "$2")\\x$(printf %02x $((n >> 8)))\\x$(printf %02x $((n & 255)))"
        printf "\\x$(printf %02x "$3")"
        [ -n "$4" ] && cat "$4"
        cat "$5"
    } >"$out/open_rules/$1"
}
gzip -9n <"$carts/demo.nes" >"$work/demo.nes.gz"
gzip -9n <"$work/patch" >"$work/patch.gz"
open_rules demo 0 0 "" "$carts/demo.nes"
open_rules demo_gzip 2 0 "" "$work/demo.nes.gz"
open_rules spine_patched 1 0 "$work/patch" "$carts/spine.nes"
open_rules demo_gzip_patched 3 0 "$work/patch.gz" "$work/demo.nes.gz"
# Corrected to mapper 0, horizontal (the first row), to mapper 51 without
# its CHR ROM, and to four-screen MMC3.
open_rules demo_as_nrom 0 1 "" "$carts/demo.nes"
open_rules demo_as_51 0 88 "" "$carts/demo.nes"
open_rules cprom_four_screen 0 56 "" "$carts/cprom_board.nes"

# Films and snapshot files as the runner saves them, unpacked: the targets
# read the bytes themselves, not gzip.
printf '0 -\n20 A\n50 R\n80 AB\n1900 L\n2500 -\n3700 U\n' >"$work/input.txt"
"$run" --frames 4000 --input "$work/input.txt" --save-film "$work/spine.film" \
    "$carts/spine.nes" >/dev/null
# With branches: two take-overs, the first one undone.
"$run" --frames 3000 --input "$work/input.txt" --take-over 1200:300:B --take-over 700:200:A \
    --undo --save-film "$work/branches.film" "$carts/spine.nes" >/dev/null
# A tree three deep, the current line at its bottom, and a line off the first.
"$run" --frames 3000 --input "$work/input.txt" --take-over 1200:300:B --take-over 1400:200:A \
    --take-over 1500:50:R --branch 0 --take-over 700:100:S --branch 3 \
    --save-film "$work/tree.film" "$carts/spine.nes" >/dev/null
"$run" --frames 120 --save-snapshot "$work/spine.snap" "$carts/spine.nes" >/dev/null
"$run" --frames 120 --save-snapshot "$work/vrc7.snap" "$carts/vrc7_sound.nes" >/dev/null
"$run" --frames 120 --save-snapshot "$work/namco106.snap" "$carts/namco106_sound.nes" >/dev/null
"$run" --frames 120 --cheat C000?78:EA --cheat 0000:10 --save-snapshot "$work/spine_cheats.snap" \
    "$carts/spine.nes" >/dev/null
zcat "$work/spine.film" >"$out/film/spine"
zcat "$work/branches.film" >"$out/film/spine_branches"
zcat "$work/tree.film" >"$out/film/spine_branch_tree"
# Cheat codes: switched on at a snapshot's end, so that the film carries a
# change of codes ("CHTC") and its later keyframes the codes ("CHTS").
"$run" --frames 1900 --input "$work/input.txt" --cheat 0000:10 --cheat SXIOPO --cheat 0002?00:07 \
    --snapshot "$work/spine.snap" --save-film "$work/cheats.film" "$carts/spine.nes" >/dev/null
zcat "$work/cheats.film" >"$out/film/spine_cheats"
for snap in spine vrc7 namco106 spine_cheats; do
    zcat "$work/$snap.snap" >"$out/snapshot/$snap"
    cp "$out/snapshot/$snap" "$out/film/${snap}_snapshot"
done

# The keyframe target: the first byte picks the board (an index into its
# table), the rest is a block file holding a "NESS" group.
keyframe() { # NAME INDEX
    { printf "\\x$(printf %02x "$2")"; cat "$out/snapshot/$1"; } >"$out/keyframe/$1"
}
keyframe spine 0
keyframe namco106 8
keyframe vrc7 15
keyframe spine_cheats 0
