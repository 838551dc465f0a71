#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from the build and checks its fields and files:
# dependencies found from the linked libraries, the program, its desktop
# entry, icon and AppStream description, its manual pages, copyright and
# changelog, and nothing else; then what Debian's tools make of them. The
# maintainer is whoever configures: a second configure of the sources, with a
# test identity, gives the package its fields and changelog, and the build
# its program, so the build folder itself stays as it is.
# Usage: test_package.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1 build=$2
cmake=$(dirname "$cpack")/cmake
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Configures $out/identity with the environment given (NAME=value ...), dch's
# variables and SOURCE_DATE_EPOCH left out unless named, and with the cmake
# options after a --; then makes its changelog.
identity=$out/identity
configure() {
  local environment=()
  while (($#)) && [ "$1" != -- ]; do
    environment+=("$1")
    shift
  done
  (($#)) && shift
  env -u DEBFULLNAME -u DEBEMAIL -u SOURCE_DATE_EPOCH "${environment[@]}" \
    "$cmake" -S "$source" -B "$identity" -DBUILD_TESTING=OFF "$@" >"$out/configure.log" 2>&1 ||
    { cat "$out/configure.log" >&2; fail "configure with $*"; }
  "$cmake" --build "$identity" --target kavelo_docs >"$out/docs.log" 2>&1 || { cat "$out/docs.log" >&2; fail "kavelo_docs"; }
}
# The maintainer that configure gave the package and the changelog.
cpack_maintainer() {
  sed -n 's/^set(CPACK_DEBIAN_PACKAGE_MAINTAINER "\(.*\)")$/\1/p' "$identity/CPackConfig.cmake"
}
changelog() { dpkg-parsechangelog -l "$identity/dist/changelog" "$@"; }

tester='Kavelo Tester <tester@example.org>'
configure DEBFULLNAME='Kavelo Tester' DEBEMAIL=tester@example.org
# The build's own files, then the changelog that names the tester over its own.
"$cpack" --config "$identity/CPackConfig.cmake" -B "$out" \
  -D "CPACK_INSTALL_CMAKE_PROJECTS=$build;Kavelo;ALL;/;$identity/dist;Kavelo;ALL;/" >"$out/log" 2>&1 ||
  { cat "$out/log" >&2; fail "cpack"; }
version=$(dpkg-deb -f "$out"/kavelo_*.deb Version)
deb=$out/kavelo_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kavelo ] || fail "Package: $(field Package)"
[ "$(field Section)" = video ] || fail "Section: $(field Section)"
[ "$(field Maintainer)" = "$tester" ] || fail "Maintainer: $(field Maintainer)"
depends=$(field Depends)
for library in libmpv libqt6core6 libqt6widgets6 libqt6svg6 qt6-translations-l10n; do
  grep -q "\b$library" <<<"$depends" || fail "Depends names no $library: $depends"
done
# A short description and a long one under it.
(($(field Description | wc -l) > 1)) || fail "no long description"

listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $NF }' <<<"$listing")
expected='./usr/bin/kavelo
./usr/share/applications/kavelo.desktop
./usr/share/doc/kavelo/changelog.gz
./usr/share/doc/kavelo/copyright
./usr/share/icons/hicolor/scalable/apps/kavelo.svg
./usr/share/man/ja/man1/kavelo.1.gz
./usr/share/man/man1/kavelo.1.gz
./usr/share/metainfo/io.github.kavelo.Kavelo.metainfo.xml'
[ "$files" = "$expected" ] || fail "files in the package: $files"
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/kavelo$' <<<"$listing" || fail "kavelo not an executable of root's"

# The software centre shows the release that is installed.
metainfo=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/metainfo/io.github.kavelo.Kavelo.metainfo.xml)
grep -q "<release version=\"$version\"" <<<"$metainfo" || fail "the metainfo has no release $version"

root=$out/root
dpkg-deb -x "$deb" "$root"
# Linked with -z now, as Debian's hardening asks.
LC_ALL=C readelf -d "$root/usr/bin/kavelo" | grep -q 'FLAGS.*\bNOW\b' || fail "kavelo binds its symbols lazily"
doc=$root/usr/share/doc/kavelo

# The copyright file is machine-readable (DEP-5): python-debian's strict
# parser takes it, it names a known format, the program's files are under the
# GPL, and every licence a Files paragraph names has its text in the file.
/usr/bin/python3 - "$doc/copyright" <<'PYTHON' || fail "copyright is not DEP-5"
import sys
from debian.copyright import Copyright, FilesParagraph, LicenseParagraph

with open(sys.argv[1], encoding="utf-8") as f:
    dep5 = Copyright(f, strict=True)
paragraphs = list(dep5.all_paragraphs())
texts = {p.license.synopsis for p in paragraphs if isinstance(p, LicenseParagraph) and p.license.text}
assert dep5.header.known_format(), dep5.header.format
assert dep5.find_files_paragraph("src/app/main.cpp").license.synopsis == "GPL-3+"
for p in paragraphs:
    if isinstance(p, FilesParagraph):
        assert p.license.text or p.license.synopsis in texts, f"{p.license.synopsis}: no text"
PYTHON

# Both manual pages render as lintian renders them, without a word from groff.
for page in man1 ja/man1; do
  file=$root/usr/share/man/$page/kavelo.1.gz
  rendered=$(LC_ALL=C.UTF-8 man --warnings=w -E UTF-8 -l -Tutf8 "$file" 2>"$out/man.err") || fail "man $page/kavelo.1"
  [ ! -s "$out/man.err" ] || fail "$page/kavelo.1: $(cat "$out/man.err")"
  grep -q '^KAVELO(1)' <<<"$rendered" || fail "$page/kavelo.1 rendered as: $rendered"
done

# The changelog parses; its newest entry is the package's version, by the
# tester, dated as the last commit (or as the sources say when git has none).
logged=$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Version) || fail "the changelog does not parse"
[ "$logged" = "$version" ] || fail "the changelog's version is $logged, the package's $version"
logged=$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Maintainer)
[ "$logged" = "$tester" ] || fail "the changelog's maintainer is $logged"
if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" -ef "$source" ]; then
  committed=$(git -C "$source" log -1 --format=%ct)
  logged=$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Timestamp)
  [ "$logged" = "$committed" ] || fail "the changelog's time is $logged, the last commit's $committed"
else
  logged=$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Date)
  [ "$logged" = 'Tue, 15 Dec 2026 19:44:32 +0000' ] || fail "the changelog's date is $logged"
fi

# Lintian at its default level: not one error or warning.
command -v lintian >/dev/null || fail "no lintian"
report=$(lintian "$deb" 2>/dev/null) || true
! grep -q '^[EW]: ' <<<"$report" || fail "lintian: $report"

# Configured again in the same folder, the environment of the time counts:
# DEBEMAIL alone as "Name <address>", DEBFULLNAME over its name, the option
# over both, and with nobody named the project's own name and a hint.
# SOURCE_DATE_EPOCH dates the changelog.
named='Named Tester <named@example.org>'
configure DEBEMAIL="$named" SOURCE_DATE_EPOCH=1700000000
[ "$(cpack_maintainer)" = "$named" ] || fail "DEBEMAIL=$named made $(cpack_maintainer)"
[ "$(changelog -S Maintainer)" = "$named" ] || fail "DEBEMAIL=$named: the changelog's maintainer is $(changelog -S Maintainer)"
[ "$(changelog -S Date)" = 'Tue, 14 Nov 2023 22:13:20 +0000' ] || fail "SOURCE_DATE_EPOCH=1700000000: $(changelog -S Date)"
configure DEBFULLNAME='Full Name' DEBEMAIL="$named"
[ "$(cpack_maintainer)" = 'Full Name <named@example.org>' ] || fail "DEBFULLNAME over DEBEMAIL's name made $(cpack_maintainer)"
[ "$(changelog -S Maintainer)" = 'Full Name <named@example.org>' ] || fail "the changelog's maintainer is $(changelog -S Maintainer)"
configure DEBFULLNAME='Kavelo Tester' DEBEMAIL=tester@example.org -- -DKAVELO_MAINTAINER='Option Tester <option@example.org>'
[ "$(cpack_maintainer)" = 'Option Tester <option@example.org>' ] || fail "the option lost to the environment: $(cpack_maintainer)"
[ "$(changelog -S Maintainer)" = 'Option Tester <option@example.org>' ] || fail "the changelog's maintainer is $(changelog -S Maintainer)"
configure DEBEMAIL=address@example.org -- -DKAVELO_MAINTAINER=
[ "$(cpack_maintainer)" = 'Kavelo developers' ] || fail "an address with no name made $(cpack_maintainer)"
# No address to parse: the trailer as written.
grep -q '^ -- Kavelo developers  ' "$identity/dist/changelog" || fail "the changelog's trailer: $(tail -1 "$identity/dist/changelog")"
grep -q 'DEBFULLNAME and DEBEMAIL.*KAVELO_MAINTAINER' "$out/configure.log" || fail "no hint how to name oneself: $(cat "$out/configure.log")"
echo "$(basename "$deb"): $depends"
