#!/usr/bin/env bash
# Renders the committed PNG icons from the SVG drawings; run it after editing
# one. Needs rsvg-convert (Debian package librsvg2-bin), which the build does
# not, since the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
    src=org.vantarex.Vantarex.svg
    # The smallest size has its own drawing on the pixel grid.
    [ "$size" -eq 16 ] && src=org.vantarex.Vantarex-16.svg
    rsvg-convert --width "$size" --height "$size" --output "${size}x${size}.png" "$src"
done
