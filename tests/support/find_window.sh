# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the test scripts that look for a program's windows.
# find_window ARGS: the first visible window that xdotool search ARGS finds,
# within 20 s. Asked anew each time: a search that meets a window just gone
# (BadWindow) fails, and the next one may find it.
find_window() {
  local found
  for _ in $(seq 100); do
    found=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1) || true
    [ -z "$found" ] || { echo "$found"; return 0; }
    sleep 0.2
  done
  return 1
}
