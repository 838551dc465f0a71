#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Kavelo with its tests and runs every test
# headless: logic on Qt's offscreen platform, rendering and playback under Xvfb.
# Then the same suite on a debug build under AddressSanitizer and UBSan
# (build-asan/), where any report fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")"
# Xvfb resets itself whenever its last client leaves, and drops a client
# that connects during the reset: a test's program then found no display.
suite() {
  (cd "$1" && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure)
}
scripts/setup.sh build-tests -DBUILD_TESTING=ON -DKAVELO_WERROR=ON
suite build-tests
scripts/setup.sh build-asan -DBUILD_TESTING=ON -DKAVELO_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DKAVELO_SANITIZE=ON
suite build-asan
