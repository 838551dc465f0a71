#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The first picture after a request, from outside: two 640x480 clips of
# different colours (an MPEG-2 program stream and an MPEG-4 AVI, both with
# sound), opened in turn by Kavelo and by a warm mpv in its GPU output on
# the CPU and in its x11 output, each on a fresh X server; also Kavelo with
# an SRT beside each clip. Name more builds to compare them side by side.
# Usage: bench/first_frame.sh BUILD_DIR [BUILD_DIR...]
set -euo pipefail
bench=$(cd "$1" && pwd)/bench/bench_first_frame
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sub"
ffmpeg -hide_banner -loglevel error -f lavfi -i "color=c=red:s=640x480:r=25:d=10" -f lavfi -i "sine=f=440:d=10" \
    -c:v mpeg2video -q:v 4 -c:a mp2 -b:a 128k -f vob "$work/red.mpg"
ffmpeg -hide_banner -loglevel error -f lavfi -i "color=c=blue:s=640x480:r=25:d=10" -f lavfi -i "sine=f=440:d=10" \
    -c:v mpeg4 -q:v 4 -c:a pcm_s16le "$work/blue.avi"
for clip in red.mpg blue.avi; do
    cp "$work/$clip" "$work/sub/$clip"
    printf '1\r\n00:00:00,000 --> 00:00:09,000\r\nこれは字幕です。\r\n' >"$work/sub/${clip%.*}.srt"
done
players=()
for build in "$@"; do
    kavelo=$(cd "$build" && pwd)/src/app/kavelo
    players+=("$kavelo" "sub:$kavelo")
done
"$bench" "${OPENS:-20}" "$work/red.mpg" "$work/blue.avi" "${players[@]}" mpv-gpu-sw mpv-x11
