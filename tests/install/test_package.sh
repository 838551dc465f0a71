#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from the build and checks its fields and files:
# dependencies found from the linked libraries, the program, its desktop
# entry, icon and AppStream description, its manual pages, copyright and
# changelog, and nothing else; then what Debian's tools make of them.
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

# The changelog's newest entry is the package's version.
logged=$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Version)
[ "$logged" = "$version" ] || fail "the changelog's version is $logged, the package's $version"

# Lintian at its default level: not one error or warning. Debian wants the
# maintainer's e-mail address, and the project has none to give yet: until a
# packager names one, lintian may say that, and only that.
command -v lintian >/dev/null || fail "no lintian"
report=$(lintian "$deb" 2>/dev/null) || true
if ! grep -q '<' <<<"$(field Maintainer)"; then
  report=$(grep -v -e '^E: kavelo: malformed-contact Maintainer ' \
    -e '^W: kavelo: syntax-error-in-debian-changelog "badly formatted trailer line" ' \
    -e '^W: kavelo: syntax-error-in-debian-changelog "found eof where expected more change data or trailer" ' <<<"$report" || true)
fi
! grep -q '^[EW]: ' <<<"$report" || fail "lintian: $report"
echo "$(basename "$deb"): $depends"
