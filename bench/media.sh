#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Media figures under Xvfb: the open latency of each test clip, then 10 s of
# 1080p MPEG-2 in Kavelo's surface against mpv on its own, same clip, same run:
# at the movie's size, then scaled into a window of 1280x720.
# Usage: bench/media.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=$(cd "$1" && pwd)/bench/bench_media
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=s=1920x1080:r=25:d=12" -f lavfi -i "sine=f=440:d=12" \
  -c:v mpeg2video -b:v 8M -g 12 -bf 2 -c:a mp2 -b:a 192k -f vob "$work/1080p.mpg"
data=$root/tests/data
xvfb-run -a -s "-screen 0 1920x1200x24" "$bench" open "$data/red.mpg" "$data/blue.avi" "$data/wide.mpg" "$data/sound.mpg"
xvfb-run -a -s "-screen 0 1920x1200x24" "$bench" play "$work/1080p.mpg" 10
xvfb-run -a -s "-screen 0 1920x1200x24" "$bench" play "$work/1080p.mpg" 10 1280x720
