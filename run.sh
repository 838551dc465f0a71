#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Kavelo and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build -DBUILD_TESTING=OFF
exec build/src/app/kavelo
