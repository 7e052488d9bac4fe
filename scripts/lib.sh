# Sourced by the scripts that build: each of these steps written once. A step that fails returns
# its status, so that the caller's set -e stops there, and a caller's `|| ...` takes over.

timejournal_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Configures PRESET, quietly, and builds it; ARGs go to the build (--target NAME, say). CMake reads
# the presets from the folder it runs in: call this in the project's root.
# Usage: build_preset PRESET [ARG]...
build_preset() {
    local preset=$1
    shift
    cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" "$@"
}

# Exports TIMEJOURNAL_WINDOWS_SDK, the static Qt for Windows that the windows preset builds
# against, and TIMEJOURNAL_WINDOWS_LIBS, the C libraries it links, building them first if this
# machine has none (scripts/windows-sdk.sh, scripts/windows-libs.sh; progress on stderr).
use_windows_sdk() {
    TIMEJOURNAL_WINDOWS_SDK=$("$timejournal_root/scripts/windows-sdk.sh" | tail -n1) && export TIMEJOURNAL_WINDOWS_SDK &&
        TIMEJOURNAL_WINDOWS_LIBS=$("$timejournal_root/scripts/windows-libs.sh" | tail -n1) && export TIMEJOURNAL_WINDOWS_LIBS
}

# Prints the program's version, as the project() line of CMakeLists.txt gives it.
project_version() {
    local version
    version=$(sed -n 's/^project(timejournal VERSION \([0-9.]*\).*/\1/p' "$timejournal_root/CMakeLists.txt") &&
        if [[ -z "$version" ]]; then
            echo "no version in the project() line of $timejournal_root/CMakeLists.txt" >&2
            return 1
        fi &&
        echo "$version"
}
