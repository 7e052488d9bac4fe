#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh into a scratch folder and checks it as a
# fresh machine would meet it: lintian, the control fields, the files it installs, that the
# installed program finds every library it links and starts, its version data and its
# desktop entry. Usage: package_test.sh <project root> <version> [version probe]
set -euo pipefail
root=$1
version=$2
probe=${3:-}

fail() { echo "FAIL: $*"; exit 1; }
for tool in dpkg-deb lintian desktop-file-validate appstreamcli ldd readelf; do
    command -v "$tool" >/dev/null || fail "missing tool: $tool (scripts/setup.sh test installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/scripts/package.sh" "$work/out" >"$work/package.log" 2>&1 ||
    { tail -n 40 "$work/package.log"; fail "scripts/package.sh failed"; }
deb="$work/out/timejournal_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || fail "no $(basename "$deb"); the folder holds: $(ls "$work/out")"
[[ $(ls "$work/out" | wc -l) -eq 1 ]] || fail "scripts/package.sh left more than the package: $(ls "$work/out")"

echo "== lintian"
lintian --fail-on error,warning --display-info "$deb" | tee "$work/lintian.log" ||
    fail "lintian found errors or warnings"

echo "== control fields"
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == timejournal ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), not $version"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is no name and address: $(field Maintainer)"
# A synopsis and an extended description of several lines.
[[ $(field Description | wc -l) -ge 3 ]] || fail "Description has no extended text: $(field Description)"
depends=$(field Depends)
echo "Depends: $depends"
# The platform plugins and the translations are loaded at run time, unseen by dpkg-shlibdeps.
for loaded in qt6-qpa-plugins qt6-translations-l10n; do
    [[ ",$depends," =~ [,\ ]$loaded[,\ ] ]] || fail "Depends lacks $loaded"
done

echo "== installed files"
dpkg-deb -x "$deb" "$work/root"
(cd "$work/root" && find . -type f | sort) >"$work/files"
{
    echo ./usr/bin/timejournal
    echo ./usr/share/applications/org.timejournal.TimeJournal.desktop
    echo ./usr/share/doc/timejournal/changelog.gz
    echo ./usr/share/doc/timejournal/copyright
    for size in 128 16 256 32 48 64; do
        echo "./usr/share/icons/hicolor/${size}x${size}/apps/org.timejournal.TimeJournal.png"
    done
    echo ./usr/share/icons/hicolor/scalable/apps/org.timejournal.TimeJournal.svg
    echo ./usr/share/man/man1/timejournal.1.gz
    echo ./usr/share/metainfo/org.timejournal.TimeJournal.metainfo.xml
} | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the expected ones"
head -n 1 "$work/root/usr/share/doc/timejournal/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"

echo "== libraries"
program="$work/root/usr/bin/timejournal"
ldd "$program" >"$work/ldd" || fail "ldd failed on the installed program"
! grep 'not found' "$work/ldd" || fail "the installed program misses libraries"
# Every library the program links directly comes from a package it depends on.
for needed in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(awk -v lib="$needed" '$1 == lib { print $3 }' "$work/ldd")
    [[ -n "$path" ]] || fail "ldd does not resolve $needed"
    owner=$(dpkg -S "$path" 2>/dev/null | sed -n '1s/:.*//p') ||
        owner=$(dpkg -S "$(realpath "$path")" | sed -n '1s/:.*//p')
    [[ ",$depends," =~ [,\ ]"$owner"[\ ,] ]] || fail "$needed comes from $owner, which Depends does not name"
    echo "$needed: $owner"
done

echo "== the version in the manual page and the metadata"
man_title=$(gzip -dc "$work/root/usr/share/man/man1/timejournal.1.gz" | sed -n 1p)
[[ $man_title == *"\"timejournal $version\""* ]] || fail "the manual page names another version: $man_title"
grep -qF "<release version=\"$version\"" "$work/root/usr/share/metainfo/org.timejournal.TimeJournal.metainfo.xml" ||
    fail "the metadata's release is not $version"

echo "== the installed program"
if [[ -n "$probe" ]]; then
    probed=$("$probe" "$program")
    grep -qx "FileVersion=$version" <<<"$probed" || fail "the installed program lost its version data: $probed"
fi
mkdir -p "$work/run"
status=0
(cd "$work/run" && XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen \
    timeout 3 "$program" >"$work/program.log" 2>&1) || status=$?
[[ $status -eq 124 ]] || { cat "$work/program.log"; fail "the installed program ended at once (exit $status)"; }

echo "== desktop entry and metadata"
desktop-file-validate "$work/root/usr/share/applications/org.timejournal.TimeJournal.desktop" ||
    fail "desktop-file-validate rejects the installed desktop entry"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.timejournal.TimeJournal.metainfo.xml" ||
    fail "appstreamcli rejects the installed metadata"
echo "PASS"
