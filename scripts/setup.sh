#!/usr/bin/env bash
# Installs the Debian packages the project needs, and only those that are missing.
# Quiet when everything is already there.
# Usage: scripts/setup.sh [run|test|bench|icons|fuzz|package]...
set -euo pipefail

build=(g++ cmake ninja-build pkgconf qt6-base-dev qt6-base-dev-tools libgl-dev)
run=(qt6-qpa-plugins fonts-dejavu-core)
test=(libgtest-dev xvfb xauth xdotool xclip imagemagick desktop-file-utils appstream
      dbus-x11 at-spi2-core python3 python3-pyatspi util-linux locales xxd dpkg-dev lintian)
bench=(libbenchmark-dev)
icons=(librsvg2-bin icoutils)
fuzz=(clang-14 libclang-rt-14-dev)
package=(dpkg-dev)

wanted=("${build[@]}" "${run[@]}")
for what in "$@"; do
    case "$what" in
        run) ;;
        test) wanted+=("${test[@]}") ;;
        bench) wanted+=("${bench[@]}") ;;
        icons) wanted+=("${icons[@]}") ;;
        fuzz) wanted+=("${fuzz[@]}") ;;
        package) wanted+=("${package[@]}") ;;
        *) echo "setup: unknown part '$what' (run, test, bench, icons, fuzz, package)" >&2; exit 2 ;;
    esac
done

as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "setup: needs root or sudo for: $*" >&2
        exit 1
    fi
}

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

# The end-to-end tests run the program in a Russian locale, as its users do.
if [[ " $* " == *" test "* ]] && ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
    echo "setup: generating the ru_RU.UTF-8 locale"
    as_root localedef -i ru_RU -c -f UTF-8 ru_RU.UTF-8
fi
