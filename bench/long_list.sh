#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Memory over a long list under Xvfb: twelve short clips of 160x120 to
# 1280x720 (MPEG-1/2 program streams, MPEG-4 and MJPEG in AVI), played on
# and repeated by Kavelo for SECONDS, then looped by mpv --vo=x11 for as
# long, each alone on an X server of its own. Prints the peak RSS and
# private dirty memory over the last third of each run, the growth of the
# peak from the middle third to the last per 100 opens, and Kavelo's figures
# against mpv's.
# Usage: bench/long_list.sh BUILD_DIR [SECONDS]   (default 300)
set -euo pipefail
kavelo=$(cd "$1" && pwd)/src/app/kavelo
seconds=${2:-300}
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
export DBUS_SESSION_BUS_ADDRESS=disabled:

clips=()
n=0
for clip in "160x120 mpeg1video mpg 2" "320x240 mpeg4 avi 3" "640x480 mpeg2video mpg 2" "1280x720 mjpeg avi 2" \
            "352x288 mpeg1video mpg 3" "720x576 mpeg2video mpg 2" "800x600 mpeg4 avi 3" "1280x720 mpeg2video mpg 2" \
            "480x360 mjpeg avi 3" "1024x576 mpeg4 avi 2" "176x144 mpeg2video mpg 3" "960x540 mjpeg avi 2"; do
    read -r size codec ext length <<<"$clip"
    case $codec-$ext in
    mpeg1video-mpg) muxing=(-c:a mp2 -b:a 128k -f mpeg) ;;
    *-mpg) muxing=(-c:a mp2 -b:a 128k -f vob) ;;
    *) muxing=(-c:a pcm_s16le) ;;
    esac
    ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=s=$size:r=25:d=$length" -f lavfi -i "sine=f=440:d=$length" \
        -c:v "$codec" -q:v 4 "${muxing[@]}" "$work/clip$n.$ext"
    clips+=("$work/clip$n.$ext")
    n=$((n + 1))
done

# Samples PID every second for SECONDS into FILE: time, opens so far (a new
# clip's name in a caption), RSS and private dirty in KiB, CPU time so far in
# clock ticks.
sample() {
    local pid=$1 file=$2 start=$SECONDS opens=0 last="" now name
    while (( SECONDS - start < seconds )) && kill -0 "$pid" 2>/dev/null; do
        name=$(for window in $(xdotool search --pid "$pid" --onlyvisible --name 'clip[0-9]' 2>/dev/null); do
                   xdotool getwindowname "$window"; done | grep -o 'clip[0-9]*' | head -1 || true)
        if [[ -n $name && $name != "$last" ]]; then opens=$((opens + 1)); last=$name; fi
        now=$((SECONDS - start))
        awk -v t="$now" -v o="$opens" -v c="$(awk '{print $14 + $15}' "/proc/$pid/stat")" \
            '/^Rss:/ {r = $2} /^Private_Dirty:/ {d = $2} END {print t, o, r, d, c}' "/proc/$pid/smaps_rollup" >>"$file"
        sleep 1
    done
}

# An X server of its own for each player, its number in $display.
start_x() {
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
    pids+=($!)
    exec 3>&-
    until [[ -s $work/display ]]; do sleep 0.1; done
    display=:$(cat "$work/display")
    rm "$work/display"
}

run_kavelo() {
    start_x
    mkdir "$work/kavelo"
    cp "$kavelo" "$work/kavelo/"
    { printf '[SYSTEM]\nNext=1\nRep=1\n[FILE]\nNum=%d\n' "${#clips[@]}"
      for i in "${!clips[@]}"; do printf 'F%d=%s\n' "$i" "${clips[$i]}"; done; } >"$work/kavelo/kavelo.ini"
    DISPLAY=$display QT_QPA_PLATFORM=xcb "$work/kavelo/kavelo" >/dev/null 2>&1 &
    local pid=$!
    pids+=($pid)
    local window=""
    until [[ -n $window ]]; do sleep 0.2; window=$(DISPLAY=$display xdotool search --pid "$pid" --onlyvisible --name . 2>/dev/null | head -1 || true); done
    sleep 1
    # Home selects the first clip (no row is current before), Space opens it,
    # and again plays it; the list goes on from there.
    DISPLAY=$display xdotool windowfocus --sync "$window" key --delay 100 Home space space
    DISPLAY=$display sample "$pid" "$work/kavelo.samples"
    # The figures are taken: nothing of the player's own close is measured.
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
}

run_mpv() {
    start_x
    DISPLAY=$display mpv --no-config --vo=x11 --sws-fast=yes --loop-playlist=inf --really-quiet "${clips[@]}" >/dev/null 2>&1 &
    local pid=$!
    pids+=($pid)
    DISPLAY=$display sample "$pid" "$work/mpv.samples"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
}

# Peak RSS and private dirty over the last third, in MiB, the opens so far,
# how much the peak RSS grew from the middle third to the last, per 100
# opens of the last third, and the CPU seconds of the whole run (each third plays the whole list several times, so
# its peak does not depend on which clip was playing at one moment).
summary() {
    awk -v middle=$((seconds / 3)) -v last=$((seconds * 2 / 3)) '
        $1 >= middle && $1 < last { if ($3 > m) m = $3 }
        $1 >= last { if (!n++) o0 = $2; if ($3 > r) r = $3; if ($4 > d) d = $4; o1 = $2 }
        { c = $5 }
        END { printf "%.1f %.1f %d %s %.1f\n", r / 1024, d / 1024, o1, (o1 - o0 >= 20 ? sprintf("%+.2f", (r - m) / 1024 / (o1 - o0) * 100) : "-"), c / ticks }' \
        ticks="$(getconf CLK_TCK)" "$1"
}

run_kavelo
run_mpv
read -r k_rss k_dirty k_opens k_growth k_cpu < <(summary "$work/kavelo.samples")
read -r m_rss m_dirty m_opens m_growth m_cpu < <(summary "$work/mpv.samples")
printf '%d s of %d clips, peaks over the last third   RSS MiB   private dirty MiB   opens   peak RSS MiB per 100 opens   CPU s\n' "$seconds" "${#clips[@]}"
printf '  %-42s %8.1f %19.1f %7d %28s %7.1f\n' kavelo "$k_rss" "$k_dirty" "$k_opens" "$k_growth" "$k_cpu"
printf '  %-42s %8.1f %19.1f %7d %28s %7.1f\n' "mpv --vo=x11" "$m_rss" "$m_dirty" "$m_opens" "$m_growth" "$m_cpu"
awk -v a="$k_rss" -v b="$m_rss" -v c="$k_dirty" -v d="$m_dirty" -v e="$k_cpu" -v f="$m_cpu" \
    'BEGIN { printf "  kavelo / mpv                               %8.2f %19.2f %7s %28s %7.2f\n", a / b, c / d, "", "", e / f }'
