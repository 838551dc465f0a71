#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the program under a real window manager (openbox, on an X server of
# its own) with saved bounds and reads back where the frame went. Openbox
# frames a new window in steps, in an order that varies from run to run, so
# each case is started several times; a screen-sized window is where Qt's
# frame measured mid-way once grew the window to twice its size.
# Usage: test_placement.sh KAVELO
set -euo pipefail
kavelo=$1
work=$(mktemp -d)
server= wm= pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null; [ -z "$wm" ] || kill "$wm" 2>/dev/null; [ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cp "$kavelo" "$work/kavelo"
# -noreset: a client connecting while the server resets after its last one is dropped.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

# frame WINDOW: the window manager's frame around it, as "X,Y WIDTHxHEIGHT":
# the client's place and size widened by _NET_FRAME_EXTENTS. Only the client
# is asked about, since openbox may replace its frame window between two
# questions; empty while the window manager has not framed it yet.
frame() {
  local client extents
  client=$(xwininfo -id "$1" 2>/dev/null) || return 0
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ') || return 0
  [ -n "$extents" ] || return 0
  awk -v extents="$extents" '
    BEGIN { split(extents, e, ",") }
    /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } /Width/ { w = $2 } /Height/ { h = $2 }
    END { print x - e[1] "," y - e[3] " " w + e[1] + e[2] "x" h + e[3] + e[4] }' <<<"$client"
}

. "$(dirname "$0")/../support/find_window.sh"

cases=(
  "0 0 1600 1200" "0 0 1600 1200" "0 0 1600 1200" "0 0 1600 1200" "0 0 1600 1200" "0 0 1600 1200"
  "100 80 400 300" "-40 30 500 260"
)
for bounds in "${cases[@]}"; do
  read -r x y w h <<<"$bounds"
  printf '[SYSTEM]\nX=%s\nY=%s\nWidth=%s\nHeight=%s\n' "$x" "$y" "$w" "$h" >"$work/kavelo.ini"
  QT_QPA_PLATFORM=xcb "$work/kavelo" 2>/dev/null &
  pid=$!
  list=$(find_window --pid "$pid") || fail "no list window"
  # The frame settles within moments; wait for it, then make sure it stays.
  want="$x,$y ${w}x$h"
  got=
  for _ in $(seq 30); do
    got=$(frame "$list")
    [ "$got" = "$want" ] && break
    sleep 0.1
  done
  sleep 0.5
  got=$(frame "$list")
  [ "$got" = "$want" ] || fail "saved $want, placed at $got"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
done
echo "placed as saved in ${#cases[@]} starts"
