#!/usr/bin/env bash
# Renders the application icon (resources/desktop/org.lumerax.Lumerax.svg)
# into the PNG sizes of the hicolor icon theme. The PNGs are committed, so a
# build needs none of this; run it after changing the drawing (needs
# rsvg-convert from librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../resources/desktop"

for size in 16 22 24 32 48 64 128 256 512; do
    mkdir -p "icons/${size}x${size}"
    rsvg-convert --format=png -w "$size" -h "$size" \
        -o "icons/${size}x${size}/org.lumerax.Lumerax.png" org.lumerax.Lumerax.svg
done
