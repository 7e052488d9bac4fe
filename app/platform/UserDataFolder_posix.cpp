#include "UserDataFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
        return user->pw_dir;
    }
    return "/";
}

} // namespace

std::filesystem::path userDataFolder() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base = dataHome ? std::filesystem::path(dataHome) : std::filesystem::path();
    if (!base.is_absolute()) {
        base = homeFolder() / ".local" / "share";
    }
    return base / "timejournal";
}
