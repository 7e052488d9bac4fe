#!/usr/bin/env bash
# Installs the Debian packages the project needs, and only those that are missing.
# Quiet when everything is already there.
# Usage: scripts/setup.sh [run|test|bench|icons|fuzz|windows|windows-package|windows-sdk|package|repeat]...
set -euo pipefail

build=(g++ cmake ninja-build pkgconf qt6-base-dev qt6-base-dev-tools libgl-dev libgit2-dev)
# The toolkit's translations: loaded at run time on Linux, built into the Windows executable.
run=(qt6-qpa-plugins fonts-dejavu-core qt6-translations-l10n)
test=(libgtest-dev xvfb xauth xdotool xclip imagemagick desktop-file-utils appstream
      dbus-x11 dbus-daemon at-spi2-core python3 python3-pyatspi util-linux locales xxd dpkg-dev lintian
      openbox tint2 faketime syncthing iproute2 poppler-utils
      binutils-mingw-w64-x86-64)
# bc: the bench scripts work out their ratios with it.
bench=(libbenchmark-dev bc)
icons=(librsvg2-bin icoutils)
fuzz=(clang-14 libclang-rt-14-dev)
# The Windows build's tests under Wine; scripts/windows-sdk.sh installs the cross compilers.
windows=(wine wine64 python3-pefile xvfb xauth xdotool xclip imagemagick python3 locales nsis zip unzip
         openbox tint2 faketime poppler-utils)
windows_package=(nsis zip)
# Building Qt for Windows (scripts/windows-sdk.sh): the cross compilers, and the host's Qt tools
# and CMake files of the same version.
windows_sdk=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
             dpkg-dev cmake ninja-build qt6-base-dev qt6-base-dev-tools perl python3)
package=(dpkg-dev)
# scripts/test.sh repeat with BUSY_CORES: cores kept busy meanwhile.
repeat=(stress-ng)

wanted=("${build[@]}" "${run[@]}")
for what in "$@"; do
    case "$what" in
        run) ;;
        test) wanted+=("${test[@]}") ;;
        bench) wanted+=("${bench[@]}") ;;
        icons) wanted+=("${icons[@]}") ;;
        fuzz) wanted+=("${fuzz[@]}") ;;
        windows) wanted+=("${windows[@]}") ;;
        windows-package) wanted+=("${windows_package[@]}") ;;
        windows-sdk) wanted+=("${windows_sdk[@]}") ;;
        package) wanted+=("${package[@]}") ;;
        repeat) wanted+=("${repeat[@]}") ;;
        *) echo "setup: unknown part '$what' (run, test, bench, icons, fuzz, windows, windows-package, windows-sdk, package, repeat)" >&2; exit 2 ;;
    esac
done

source "$(dirname "$0")/as-root.sh"

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -qq
    as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The end-to-end tests run the program in a Russian locale, as its users do; the Windows ones
# in an English locale too.
generate_locale() {
    local locales
    locales=$(locale -a 2>/dev/null || true)
    if ! grep -qix "$1.utf8" <<<"$locales"; then
        echo "setup: generating the $1.UTF-8 locale"
        as_root localedef -i "$1" -c -f UTF-8 "$1.UTF-8"
    fi
}
if [[ " $* " == *" test "* || " $* " == *" windows "* ]]; then
    generate_locale ru_RU
fi
if [[ " $* " == *" windows "* ]]; then
    generate_locale en_US
fi
