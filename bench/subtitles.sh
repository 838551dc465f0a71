#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Subtitle figures under Xvfb, one run, side by side: the same 720p MPEG-2
# movie without a subtitle beside it, with an ordinary SRT one (600 cues in
# CP932), and with a dense ASS one (ten blurred, outlined, moving lines at a
# time, a new set every 100 ms): the open, the first picture and the first
# subtitle on the screen, then CPU per drawn frame in the software and
# OpenGL outputs.
# Usage: bench/subtitles.sh BUILD_DIR
set -euo pipefail
bench=$(cd "$1" && pwd)/bench/bench_media
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/plain" "$work/with" "$work/srt"
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=s=1280x720:r=25:d=12" -c:v mpeg2video -b:v 6M -g 12 -f vob "$work/plain/movie.mpg"
cp "$work/plain/movie.mpg" "$work/with/movie.mpg"
cp "$work/plain/movie.mpg" "$work/srt/movie.mpg"
python3 - "$work/srt/movie.srt" <<'PY'
import sys
def at(ms):
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
cues = ["%d\r\n%s --> %s\r\nこれは%d番目の字幕です。\r\n" % (i + 1, at(i * 4000), at(i * 4000 + 3000), i + 1) for i in range(600)]
open(sys.argv[1], "w", encoding="cp932").write("\r\n".join(cues))
PY
python3 - "$work/with/movie.ass" <<'PY'
import sys
lines = ["[Script Info]", "ScriptType: v4.00+", "PlayResX: 1280", "PlayResY: 720", "",
         "[V4+ Styles]",
         "Format: Name, Fontname, Fontsize, PrimaryColour, OutlineColour, BorderStyle, Outline, Alignment, MarginV",
         "Style: Default,Noto Sans CJK JP,40,&H00FFFFFF,&H00000000,1,3,2,20", "",
         "[Events]", "Format: Layer, Start, End, Style, Text"]
def at(cs):
    return "%d:%02d:%02d.%02d" % (cs // 360000, cs // 6000 % 60, cs // 100 % 60, cs % 100)
for step in range(120):
    for row in range(10):
        start, end = step * 10, step * 10 + 10
        x, y = 100 + (step * 7 + row * 53) % 1000, 60 + row * 64
        lines.append("Dialogue: 0,%s,%s,Default,{\\move(%d,%d,%d,%d)\\blur3\\k20}これは{\\k20}字幕の{\\k20}%d行目です"
                     % (at(start), at(end), x, y, x + 40, y, row + 1))
open(sys.argv[1], "w", encoding="utf-8").write("\n".join(lines) + "\n")
PY
echo "== an ordinary SRT"
xvfb-run -a -s "-screen 0 1920x1200x24" "$bench" subtitles "$work/plain/movie.mpg" "$work/srt/movie.mpg" 8
echo "== a dense ASS"
xvfb-run -a -s "-screen 0 1920x1200x24" "$bench" subtitles "$work/plain/movie.mpg" "$work/with/movie.mpg" 8
