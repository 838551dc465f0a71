#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Deinterlacing figures under Xvfb, one run, side by side: 480i and 1080i
# MPEG-2 (a panning test picture woven top field first, field-coded, as DVDs
# and TV captures hold it) and their progressive twins, in both of Kavelo's
# outputs and in mpv's x11 output with the same filter and without; then the
# 1080i movie again on two cores only, where every frame must still be drawn.
# Usage: bench/deinterlace.sh BUILD_DIR
set -euo pipefail
bench=$(cd "$1" && pwd)/bench/bench_media
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 720x480 1920x1080; do
  w=${size%x*} h=${size#*x}
  pan="crop=$w:$h:x='t*240':y=0"
  ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=s=$((w + 3000))x$h:r=60000/1001:d=12" \
    -vf "$pan,tinterlace=mode=interleave_top,setfield=tff" -c:v mpeg2video -b:v 12M -flags +ilme+ildct -top 1 -f vob "$work/${h}i.mpg"
  ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=s=$((w + 3000))x$h:r=30000/1001:d=12" \
    -vf "$pan" -c:v mpeg2video -b:v 12M -f vob "$work/${h}p.mpg"
done
for h in 480 1080; do
  echo "== ${h}i"
  xvfb-run -a -s "-screen 0 1920x1200x24" "$bench" deinterlace "$work/${h}i.mpg" "$work/${h}p.mpg" 10
done
echo "== 1080i on two cores (taskset -c 0,1)"
xvfb-run -a -s "-screen 0 1920x1200x24" taskset -c 0,1 "$bench" deinterlace "$work/1080i.mpg" "$work/1080p.mpg" 10
