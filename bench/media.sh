#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Media figures under Xvfb: the open latency of each test clip, then 10 s of
# 1080p MPEG-2 in Kavelo's surface against mpv on its own, same clip, same run:
# at the movie's size, then scaled into a window of 1280x720. Then, on two
# cores (the players and their X servers held there), CPU per drawn frame with
# the X server against mpv --vo=x11 in a window of the same size: 1080p60 H.264
# in AVI at its own size and fitted to a 1366x768 screen (1365x768), and the
# 1080p MPEG-2 into 1280x720.
# Usage: bench/media.sh BUILD_DIR   (ROUNDS=N for N runs of each player on two cores, default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=$(cd "$1" && pwd)/bench/bench_media
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=s=1920x1080:r=25:d=12" -f lavfi -i "sine=f=440:d=12" \
  -c:v mpeg2video -b:v 8M -g 12 -bf 2 -c:a mp2 -b:a 192k -f vob "$work/1080p.mpg"
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=s=1920x1080:r=60:d=8" -f lavfi -i "sine=f=440:d=8" \
  -c:v libx264 -preset fast -b:v 8M -pix_fmt yuv420p -c:a mp3 -f avi "$work/1080p60.avi"
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=s=1920x1080:r=25:d=8" -f lavfi -i "sine=f=440:d=8" \
  -c:v mpeg2video -b:v 8M -g 12 -bf 2 -c:a mp2 -b:a 192k -f vob "$work/1080p25.mpg"
data=$root/tests/data
xvfb-run -a -s "-screen 0 1920x1200x24" "$bench" open "$data/red.mpg" "$data/blue.avi" "$data/wide.mpg" "$data/sound.mpg"
xvfb-run -a -s "-screen 0 1920x1200x24" "$bench" play "$work/1080p.mpg" 10
xvfb-run -a -s "-screen 0 1920x1200x24" "$bench" play "$work/1080p.mpg" 10 1280x720
rounds=${ROUNDS:-3}
xvfb-run -a "$bench" twocores "$work/1080p60.avi" 1920x1080 1920x1080 "$rounds"
xvfb-run -a "$bench" twocores "$work/1080p60.avi" 1366x768 1365x768 "$rounds"
xvfb-run -a "$bench" twocores "$work/1080p25.mpg" 1280x720 1280x720 "$rounds"
