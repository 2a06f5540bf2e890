#!/bin/sh
# Draws the programs' icon with netpbm and writes it as a Windows icon of 16, 32 and 48 pixels
# (32-bit images, put together by icoutils' icotool). The build takes packaging/velthorn.ico,
# which this made; run it again after a change to the drawing:
#   packaging/make-icon.sh packaging/velthorn.ico
# A white V on a teal tile, over an amber price bar; drawn large once and scaled down to each
# size, so that every size is smoothed rather than a blocky enlargement.
set -eu
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

script="setcolor rgb:ff/b3/00; filledrectangle 24 150 144 22;"
script="$script setcolor white;"
# The V's strokes: many one-pixel lines side by side.
dx=-13
while [ "$dx" -le 13 ]; do
    script="$script line $((44 + dx)) 28 $((96 + dx)) 136; line $((148 + dx)) 28 $((96 + dx)) 136;"
    dx=$((dx + 1))
done
ppmmake rgb:00/5f/73 192 192 | ppmdraw -script="$script" >"$work/large.ppm"

for size in 16 32 48; do
    pamscale -width "$size" -height "$size" -filter sinc "$work/large.ppm" | pnmtopng >"$work/$size.png"
done
icotool --create --bit-depth=32 -o "$work/icon.ico" "$work/16.png" "$work/32.png" "$work/48.png"
mv "$work/icon.ico" "$out"
