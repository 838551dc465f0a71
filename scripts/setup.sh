#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Kavelo needs (only what is missing) and builds it.
# Tests are built, and what they need installed, unless -DBUILD_TESTING=OFF is given.
set -euo pipefail
usage="usage: scripts/setup.sh BUILD_DIR [extra cmake arguments]"
if (($# < 1)); then
  echo "$usage" >&2
  exit 2
fi
build_dir=$1
shift
cd "$(dirname "$0")/.."

# What building and running need. dpkg-dev and file make the Debian package:
# CPack picks out the programs with file and asks dpkg-shlibdeps what they need.
packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libqt6svg6 libmpv-dev libxcb1-dev
  libxcb-screensaver0-dev libfontconfig-dev
  libgl1-mesa-dri fonts-noto-cjk qt6-translations-l10n
  dpkg-dev file
)
# What the tests add: an X server, the clip maker, a sound server and its
# recorder, the desktop-file and AppStream validators, input for the install
# test, a window manager, the tools that read where it put a window and
# that ask it to move, resize, maximize it as a user does, a
# notification area (trayer), XTEST keys for the first-frame bench,
# private session buses with a mock screen saver and an MPRIS client, xset,
# the screen savers and power managers of Debian's desktops (MATE's,
# xscreensaver, Xfce's), and what checks the package: lintian, a DEP-5 parser
# and man to render the manual pages; the accessibility bus and Python's
# client of it; a Wayland compositor (Weston, headless) and Qt's Wayland
# platform.
test_packages=(
  xvfb xauth ffmpeg
  pulseaudio pulseaudio-utils
  desktop-file-utils appstream
  xdotool openbox wmctrl x11-utils trayer libxcb-xfixes0-dev libxcb-xtest0-dev
  dbus python3-dbusmock playerctl x11-xserver-utils
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  mate-screensaver mate-session-manager xscreensaver xfce4-power-manager xfconf
  lintian python3-debian man-db groff-base
  weston qt6-wayland
)
case " $* " in
  *" -DBUILD_TESTING=OFF "*) ;;
  *) packages+=("${test_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  # sudo resets the environment, so the variable goes after it.
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build_dir" -j "$(nproc)"
