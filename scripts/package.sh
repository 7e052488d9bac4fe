#!/usr/bin/env bash
# Sets up, builds and packs the program into a Debian package, timejournal_<version>_<arch>.deb,
# and puts it in the folder named (the current folder by default). Works from any folder.
# Install the package with: sudo apt install ./timejournal_<version>_<arch>.deb
set -euo pipefail
out=$(realpath -m -- "${1:-.}")
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" package
cd "$root"

# Debian's own compiler and linker flags, hardening included, as a Debian build gets them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset package \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build --preset package

packages=build/package/packages
rm -f "$packages"/*.deb
cpack --preset package >/dev/null
debs=("$packages"/*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f "${debs[0]}" ]]; then
    echo "package: cpack should have made one package in $packages, not: ${debs[*]}" >&2
    exit 1
fi
mkdir -p "$out"
cp "${debs[0]}" "$out/"
echo "$out/$(basename "${debs[0]}")"
