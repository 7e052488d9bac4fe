#!/usr/bin/env bash
# Builds, once per machine, the C libraries the Windows program links, from the source of the
# same Debian packages the Linux build links: libgit2 (the join of journals by lines) and what
# it needs, zlib, http-parser and PCRE2. Static, for MinGW-w64, into ~/.cache/timejournal/.
# Prints the prefix they are installed in as its last line:
#   libs=$(scripts/windows-libs.sh | tail -n1)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

say() { echo "windows-libs: $*" >&2; }

source "$root/scripts/as-root.sh"
source "$root/scripts/debian-sources.sh"
source "$root/scripts/build-cache.sh"

"$root/scripts/setup.sh" windows-sdk >&2

version_of() { dpkg-query -W -f='${Version}' "$1"; }
# The versions of the Linux build's own packages: both builds join with the same code.
declare -A versions=(
    [libgit2]=$(apt-cache policy libgit2-dev | sed -n 's/^  Candidate: //p')
    [zlib]=$(apt-cache policy zlib1g-dev | sed -n 's/^  Candidate: //p')
    [http-parser]=$(apt-cache policy libhttp-parser-dev | sed -n 's/^  Candidate: //p')
    [pcre2]=$(apt-cache policy libpcre2-dev | sed -n 's/^  Candidate: //p')
)
for package in "${!versions[@]}"; do
    [[ -n "${versions[$package]}" ]] || { say "apt knows no version of $package"; exit 1; }
done

# libgit2 with what the join needs and nothing that talks to a network.
git2_options=(
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_CLI=OFF -DBUILD_EXAMPLES=OFF
    -DUSE_HTTPS=OFF -DUSE_SSH=OFF -DUSE_NTLMCLIENT=OFF -DUSE_GSSAPI=OFF -DUSE_WINHTTP=OFF
    -DUSE_HTTP_PARSER=system -DREGEX_BACKEND=pcre2 -DUSE_SHA1=CollisionDetection -DUSE_SHA256=Builtin
    # PCRE2 is linked statically: its declarations must not ask for a DLL.
    -DCMAKE_C_FLAGS=-DPCRE2_STATIC
)

# Named after what shapes the build: the versions, the options, this script and the toolchain.
hash=$( (for package in "${!versions[@]}"; do echo "$package=${versions[$package]}"; done | sort
         printf '%s\n' "${git2_options[@]}"; cat "$0" "$toolchain") | sha256sum | cut -c1-12)
prefix="$build_cache/libgit2-mingw64-$hash"
if claim_build "$prefix"; then
    echo "$prefix"
    exit 0
fi

work="$prefix.work"
stage="$work/stage"
rm -rf "$work"
mkdir -p "$work/src" "$stage/lib" "$stage/include"
for package in "${!versions[@]}"; do
    have_debian_source "$package" "${versions[$package]}"
    say "fetching $package ${versions[$package]} source"
    (cd "$work/src" && apt-get source -qq "$package=${versions[$package]}") >&2
done
source_of() { find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" -print -quit; }
cmake_for_windows() {
    local name=$1 src=$2
    shift 2
    nice -n 19 cmake -S "$src" -B "$work/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" "$@" >&2
}
start=$SECONDS

# zlib: Debian's source leaves out the Windows resources, so the static library alone.
zlib=$(source_of zlib)
cmake_for_windows zlib "$zlib"
nice -n 19 ninja -C "$work/build-zlib" zlibstatic >&2
cp "$work/build-zlib/libzlibstatic.a" "$stage/lib/libz.a"
cp "$zlib/zlib.h" "$work/build-zlib/zconf.h" "$stage/include/"

# http-parser: one file, built as its Makefile builds it.
http=$(source_of http-parser)
x86_64-w64-mingw32-gcc-posix -O2 -c "$http/http_parser.c" -o "$work/http_parser.o"
x86_64-w64-mingw32-ar rcs "$stage/lib/libhttp_parser.a" "$work/http_parser.o"
cp "$http/http_parser.h" "$stage/include/"

cmake_for_windows pcre2 "$(source_of pcre2)" -DBUILD_SHARED_LIBS=OFF -DPCRE2_BUILD_PCRE2GREP=OFF \
    -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_JIT=OFF
nice -n 19 ninja -C "$work/build-pcre2" install >&2

cmake_for_windows libgit2 "$(source_of libgit2)" "${git2_options[@]}" -DCMAKE_PREFIX_PATH="$stage" \
    -DZLIB_LIBRARY="$stage/lib/libz.a" -DZLIB_INCLUDE_DIR="$stage/include" \
    -DPCRE2_LIBRARY="$stage/lib/libpcre2-8.a" -DPCRE2_INCLUDE_DIR="$stage/include" \
    -DHTTP_PARSER_LIBRARY="$stage/lib/libhttp_parser.a" -DHTTP_PARSER_INCLUDE_DIR="$stage/include"
nice -n 19 ninja -C "$work/build-libgit2" install >&2
say "built in $((SECONDS - start)) s"

finish_build "$stage" "$prefix"
rm -rf "$work"
echo "$prefix"
