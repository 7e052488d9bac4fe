/*
 * Converts paths to and from bytes through char8_t strings, so Windows reads them as UTF-8, not
 * its code page.
 */
#include "PathText.h"

#include <system_error>

namespace journal {

std::string pathBytes(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return {reinterpret_cast<const char*>(name.data()), name.size()};
}

std::filesystem::path pathFromBytes(std::string_view bytes) {
    return std::u8string(reinterpret_cast<const char8_t*>(bytes.data()), bytes.size());
}

std::string pathText(const std::filesystem::path& path) {
    std::filesystem::path shown = path;
    return pathBytes(shown.make_preferred());
}

bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    // Equal names match even where no such folder exists; with ec, a failed lookup gives false
    // instead of throwing.
    return a == b || std::filesystem::equivalent(a, b, ec);
}

} // namespace journal
