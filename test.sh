#!/usr/bin/env bash
# Installs what is missing, builds Kavelo with its tests and runs every test
# headless: logic on Qt's offscreen platform, rendering and playback under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build-tests -DBUILD_TESTING=ON -DKAVELO_WERROR=ON
cd build-tests
exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure
