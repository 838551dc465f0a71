#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from the build and checks its fields and files:
# dependencies found from the linked libraries, the program, its desktop
# entry, icon and AppStream description, and nothing else.
# Usage: test_package.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1 build=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -B "$out" >"$out/log" 2>&1 || { cat "$out/log" >&2; fail "cpack"; }
version=$(dpkg-deb -f "$out"/kavelo_*.deb Version)
deb=$out/kavelo_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kavelo ] || fail "Package: $(field Package)"
[ "$(field Section)" = video ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Homepage)" ] || fail "no Homepage"
depends=$(field Depends)
for library in libmpv libqt6core6 libqt6widgets6 libqt6svg6; do
  grep -q "\b$library" <<<"$depends" || fail "Depends names no $library: $depends"
done
# A short description and a long one under it.
(($(field Description | wc -l) > 1)) || fail "no long description"

listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $NF }' <<<"$listing")
expected='./usr/bin/kavelo
./usr/share/applications/kavelo.desktop
./usr/share/icons/hicolor/scalable/apps/kavelo.svg
./usr/share/metainfo/io.github.kavelo.Kavelo.metainfo.xml'
[ "$files" = "$expected" ] || fail "files in the package: $files"
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/kavelo$' <<<"$listing" || fail "kavelo not an executable of root's"

# The software centre shows the release that is installed.
metainfo=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/metainfo/io.github.kavelo.Kavelo.metainfo.xml)
grep -q "<release version=\"$version\"" <<<"$metainfo" || fail "the metainfo has no release $version"
echo "$(basename "$deb"): $depends"
