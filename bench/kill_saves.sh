#!/usr/bin/env bash
# Kills the desktop program with SIGKILL at random moments while it saves
# (bench/kill_saves/save_storm.cpp: battery RAM, bindings, settings, quick
# slots, a snapshot and a film, over and over) on a slowed disk: strace holds
# every write, sync and rename for a while. After each kill the program
# starts again on the same folder and must find every file complete and one
# of the versions it wrote, and once it has started, no temporary file from
# before its start may be left.
#   bench/kill_saves.sh [KILLS] [BUILD_DIR]      (default: 360 build)
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-360}
build=$(realpath "${2:-build}")
storm=$build/bench/vantarex_save_storm
demo=$build/carts/demo.nes
command -v strace >/dev/null || { echo "kill_saves: needs strace" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
base=$work/data
folder=$base/Vantarex
mkdir -p "$base"
# Each of these system calls waits 0.5-3 ms, as on a slow disk.
slow=(strace -f -qq -o /dev/null -e trace=write,fsync,fdatasync,rename,renameat,renameat2,openat,close
      -e inject=write,fsync,rename,renameat2:delay_enter=500
      -e inject=fsync,fdatasync:delay_enter=3000)

bad=0 stale=0 left_behind=0
for ((i = 1; i <= kills; i++)); do
    touch "$work/mark"
    sleep 0.01 # files made after the mark are newer than it
    coproc STORM { exec "${slow[@]}" "$storm" "$base" "$demo" 2>>"$work/log"; }
    storm_pid=$STORM_PID
    word='' pid=''
    if ! read -r -t 60 word pid <&"${STORM[0]}" || [ "$word" != ready ]; then
        echo "kill $i: the program did not start: $word $pid"
        bad=$((bad + 1))
        kill -9 "$storm_pid" 2>/dev/null || true
        wait "$storm_pid" 2>/dev/null || true
        continue
    fi
    # Started: nothing from before the start may be left.
    old=$(find "$folder" -name '.*.tmp' ! -newer "$work/mark" | wc -l)
    if [ "$old" -ne 0 ]; then
        echo "kill $i: $old temporary files from before the start"
        stale=$((stale + old))
    fi
    # A random moment of the saves: 50-800 ms into them.
    sleep "0.$(printf '%03d' $((50 + RANDOM % 750)))"
    kill -9 "$pid"
    wait "$storm_pid" 2>/dev/null || true
    left=$(find "$folder" -name '.*.tmp' | wc -l)
    left_behind=$((left_behind + left))
    if ! out=$("$storm" --check "$base" "$demo"); then
        echo "kill $i: $out"
        bad=$((bad + 1))
    fi
done
# One more start clears the temporaries of the last kill.
touch "$work/mark"
sleep 0.01
coproc STORM { exec "$storm" "$base" "$demo" 2>>"$work/log"; }
storm_pid=$STORM_PID
word='' pid=''
read -r -t 60 word pid <&"${STORM[0]}" || true
[ "$word" = ready ] || bad=$((bad + 1))
final=$(find "$folder" -name '.*.tmp' ! -newer "$work/mark" | wc -l)
kill -9 "$storm_pid" 2>/dev/null || true
wait "$storm_pid" 2>/dev/null || true
echo "kills: $kills, checks that found a damaged file: $bad," \
     "temporary files left by kills: $left_behind, older than a start after it: $stale," \
     "after the last start: $final"
[ "$bad" -eq 0 ] && [ "$stale" -eq 0 ] && [ "$final" -eq 0 ]
