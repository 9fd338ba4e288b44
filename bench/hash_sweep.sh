#!/usr/bin/env bash
# Runs every cartridge of ../shared/testroms and build/carts through two
# builds of the runner with the same joypad script and compares what they
# wrote: the per-frame picture and sound hashes and the final snapshot.
#   bench/hash_sweep.sh OLD_RUNNER NEW_RUNNER [FRAMES] [EXTRA OPTIONS...]
# Prints one line per cartridge whose output differs and a summary; exits 1
# when anything differs. Work files go to ${SWEEP_DIR:-/tmp/vantarex-sweep}.
set -uo pipefail
cd "$(dirname "$0")/.."
old=$1
new=$2
frames=${3:-8000}
shift $(($# < 3 ? $# : 3))
dir=${SWEEP_DIR:-/tmp/vantarex-sweep}
rm -rf "$dir"
mkdir -p "$dir/old" "$dir/new"

# Every button in turn, both pads, with Start pressed now and then, so that
# menus are left and games play.
script=$dir/script.txt
{
    pad1=(S - R RA L LB U D A B s - DR UL S -)
    pad2=(- A B U D L R - S s UR DL AB - - R)
    f=0
    for round in $(seq 20); do
        for i in "${!pad1[@]}"; do
            echo "$f ${pad1[i]} ${pad2[i]}"
            f=$((f + 25))
        done
    done
} >"$script"

mapfile -t carts < <(find ../shared/testroms build/carts -type f \( -iname '*.nes' -o -iname '*.nes.gz' \) | sort)
differ=0
ran=0
refused=0
run() { # run RUNNER OUTDIR NAME CART
    "$1" --frames "$frames" --input "$script" --hashes "$2/$3.hashes" \
        --save-snapshot "$2/$3.snap" "${extra[@]}" "$4" >"$2/$3.out" 2>&1
    echo $? >"$2/$3.rc"
}
extra=("$@")
jobs=$(nproc 2>/dev/null || echo 2)
for cart in "${carts[@]}"; do
    name=$(echo "$cart" | sed 's|[/ ]|_|g')
    run "$old" "$dir/old" "$name" "$cart" &
    run "$new" "$dir/new" "$name" "$cart" &
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
done
wait
for cart in "${carts[@]}"; do
    name=$(echo "$cart" | sed 's|[/ ]|_|g')
    if [ "$(cat "$dir/old/$name.rc")" != 0 ] && [ "$(cat "$dir/new/$name.rc")" != 0 ]; then
        refused=$((refused + 1))
        cmp -s "$dir/old/$name.out" "$dir/new/$name.out" ||
            { echo "refused differently: $cart"; differ=$((differ + 1)); }
        continue
    fi
    ran=$((ran + 1))
    for kind in rc hashes snap; do
        if ! cmp -s "$dir/old/$name.$kind" "$dir/new/$name.$kind"; then
            echo "differs ($kind): $cart"
            differ=$((differ + 1))
            break
        fi
    done
done
echo "$ran cartridges ran, $refused refused by both, $differ differ ($frames frames)"
[ "$differ" -eq 0 ]
