#!/usr/bin/env bash
# Builds the static Qt for 64-bit Windows that the Windows build of the program links against,
# once per machine, and prints its prefix as the last line:
#
#   sdk=$(scripts/windows-sdk.sh | tail -n1)
#
# Qt is Debian's own source of the same version as the host's moc, rcc and uic, cross-compiled
# with MinGW-w64. The result is cached outside the repository, in a folder named after Qt's
# version, the build options and the toolchain file. Progress goes to stderr.
# A first build takes about 35 minutes on two cores and leaves about 100 MB.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

say() { echo "windows-sdk: $*" >&2; }

source "$root/scripts/as-root.sh"

# Source entries for the archive this machine takes Debian's packages from: each of its own
# entries for Debian's binaries, address, suites, components and keyring as they stand, as a
# deb-src entry in deb822 form. apt names each entry as file:N, the N-th stanza of a .sources
# file or the N-th line of a one-line list.
source "$root/scripts/debian-sources.sh"
source "$root/scripts/build-cache.sh"

"$root/scripts/setup.sh" windows-sdk >&2
# The C libraries the program links, built beside Qt (a later call finds them at once).
"$root/scripts/windows-libs.sh" >/dev/null

# The target Qt must be the version of the host tools it borrows.
deb_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
qt_version=${deb_version%%+*}

options=(
    -G Ninja
    -DCMAKE_BUILD_TYPE=Release
    # moc, rcc and uic come from the host; Debian keeps Qt's CMake files in the multiarch path.
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++
    # One self-contained executable: no Qt, libstdc++ or libgcc DLLs beside it.
    -DBUILD_SHARED_LIBS=OFF
    -DFEATURE_static_runtime=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    # Window tests run the Windows build under Wine.
    -DFEATURE_testlib=ON
    # Debian's source leaves out the Wintab headers that tablet input needs.
    -DFEATURE_tabletevent=OFF
    # The program draws with the raster engine. Switching OpenGL off as a feature leaves
    # the dynamic-OpenGL define behind; switching off its input does not.
    -DINPUT_opengl=no
    # Direct2D itself stays: without it the DirectWrite font database is referenced but not
    # built. Its 1.1 paint engine is only the optional direct2d platform plugin.
    -DFEATURE_direct2d1_1=OFF
    # Modules and codecs the program does not use, off to save build time and size.
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_zstd=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_androiddeployqt=OFF
    # Third-party libraries from Qt's own tree: the MinGW sysroot has none of them.
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF
)

# The cache is named after what shapes the build (the options above and the toolchain file), so
# changing either builds a fresh one while edits elsewhere in this script keep the built Qt.
hash=$( (printf '%s\n' "${options[@]}"; cat "$toolchain") | sha256sum | cut -c1-12)
sdk="$build_cache/qt-$qt_version-mingw64-$hash"
if claim_build "$sdk"; then
    echo "$sdk"
    exit 0
fi

work="$sdk.work"
stage="$work/stage"
# Qt's installed qt.toolchain.cmake includes the toolchain it was built with by absolute path,
# so the SDK gets a copy of its own that outlives the work folder and any later repository edits.
sdk_toolchain="$sdk.toolchain.cmake"
options+=(-DCMAKE_INSTALL_PREFIX="$sdk" -DCMAKE_TOOLCHAIN_FILE="$sdk_toolchain")

mkdir -p "$work"
cp "$toolchain" "$sdk_toolchain"

if [[ ! -d "$work/src" ]]; then
    have_debian_source qt6-base "$deb_version"
    say "fetching qt6-base $deb_version source"
    rm -rf "$work/src.part"
    mkdir "$work/src.part"
    (cd "$work/src.part" && apt-get source -qq "qt6-base=$deb_version") >&2
    mv "$work/src.part" "$work/src"
fi
src=$(echo "$work"/src/qt6-base-*/)

say "configuring Qt $qt_version in $work/build"
start=$SECONDS
nice -n 19 cmake -S "$src" -B "$work/build" "${options[@]}" >&2
say "configured in $((SECONDS - start)) s; building"
start=$SECONDS
nice -n 19 ninja -C "$work/build" -j"$(nproc)" >&2
say "built in $((SECONDS - start)) s; installing"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$work/build" >/dev/null

finish_build "$stage$sdk" "$sdk"
rm -rf "$work"
say "installed $(du -sh "$sdk" | cut -f1) in $sdk"
echo "$sdk"
