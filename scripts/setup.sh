#!/usr/bin/env bash
# Installs the Debian packages the project needs, and only those that are missing.
# Quiet when everything is already there. Usage: scripts/setup.sh [run|test|bench|icons]...
set -euo pipefail

build=(g++ cmake ninja-build pkgconf qt6-base-dev qt6-base-dev-tools libgl-dev)
run=(qt6-qpa-plugins fonts-dejavu-core)
test=(libgtest-dev xvfb xauth xdotool xclip imagemagick desktop-file-utils appstream
      dbus-x11 at-spi2-core python3-pyatspi util-linux)
bench=(libbenchmark-dev)
icons=(librsvg2-bin icoutils)

wanted=("${build[@]}" "${run[@]}")
for what in "$@"; do
    case "$what" in
        run) ;;
        test) wanted+=("${test[@]}") ;;
        bench) wanted+=("${bench[@]}") ;;
        icons) wanted+=("${icons[@]}") ;;
        *) echo "setup: unknown part '$what' (run, test, bench, icons)" >&2; exit 2 ;;
    esac
done

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "setup: these packages are missing and there is no sudo: ${missing[*]}" >&2
    exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
