#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs into a temporary prefix, starts the installed program with one
# movie in its list, plays it, and ends it from its menu: the settings must be
# written beside the installed executable. Needs an X server and xdotool.
# Usage: test_install.sh CMAKE BUILD_DIR CLIP
set -euo pipefail
cmake=$1 build=$2 clip=$3
prefix=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null; rm -rf "$prefix"' EXIT
fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$prefix/stderr" ] || cat "$prefix/stderr" >&2
  exit 1
}

. "$(dirname "$0")/../support/find_window.sh"

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for f in bin/kavelo share/applications/kavelo.desktop share/icons/hicolor/scalable/apps/kavelo.svg \
  share/metainfo/io.github.kavelo.Kavelo.metainfo.xml share/man/man1/kavelo.1.gz share/man/ja/man1/kavelo.1.gz \
  share/doc/kavelo/copyright share/doc/kavelo/changelog.gz; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done

# The video window goes beside the list window so that the list stays clickable.
ini=$prefix/bin/kavelo.ini
printf '[SYSTEM]\nX2=400\nY2=50\n[FILE]\nNum=1\nF0=%s\n' "$clip" > "$ini"

QT_QPA_PLATFORM=xcb "$prefix/bin/kavelo" 2>"$prefix/stderr" &
pid=$!
list=$(find_window --name '^Kavelo$') || fail "no list window"
# Double-click the first entry, then wait for the video window's progress caption.
xdotool mousemove --window "$list" 30 33 click --repeat 2 --delay 80 1
find_window --name "^$(basename "$clip") \[" >/dev/null || fail "the movie did not play"
# ファイル, then the last item of its menu, 終了.
xdotool mousemove --window "$list" 20 10 click 1
sleep 0.5
xdotool key Up Return
timeout 20 tail --pid="$pid" -f /dev/null || fail "still running after 終了"
wait "$pid" || fail "exit status $?"
pid=

grep -qx 'Width=250' "$ini" || fail "window place not written to $ini"
grep -qx 'X2=400' "$ini" || fail "video window place not written to $ini"
grep -qx "F0=$clip" "$ini" || fail "playlist not written to $ini"
[ "$(ls "$prefix/bin")" = "$(printf 'kavelo\nkavelo.ini')" ] || fail "unexpected files: $(ls "$prefix/bin")"
echo "installed program played and saved its settings beside itself"
