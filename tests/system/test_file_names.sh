#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when two paths of the source tree differ only in letter case: a
# checkout on a file system that ignores case (macOS, Windows) keeps one.
# Usage: test_file_names.sh SOURCE_DIR
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  paths=$(git ls-files)
else
  paths=$(find . -path './build*' -prune -o -path ./.git -prune -o -type f -print | sed 's|^\./||')
fi
# Every folder on the way counts too.
clashes=$(printf '%s\n' "$paths" | awk -F/ '{p=""; for (i = 1; i <= NF; i++) {p = p (i > 1 ? "/" : "") $i; print p}}' |
  sort -u | awk '{print tolower($0) "\t" $0}' | sort | awk -F'\t' '$1 == last {print prev; print $2} {last = $1; prev = $2}' | sort -u)
if [ -n "$clashes" ]; then
  echo "FAIL: paths that differ only in case:" >&2
  echo "$clashes" >&2
  exit 1
fi
echo "no two paths differ only in case"
