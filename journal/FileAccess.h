#pragma once

// What the platforms' file access has in common: its messages and the names of its
// temporary files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace journal::detail {

[[noreturn]] void failCreate(std::string_view name);
[[noreturn]] void failOpen(std::string_view name);
[[noreturn]] void failWrite(std::string_view name, std::string_view reason);
[[noreturn]] void failRead(std::string_view name, std::string_view reason);
[[noreturn]] void failTooLarge(std::string_view name, std::uintmax_t limit);

// Follows symbolic links to the file that is really written, so that replacing it keeps
// the link. A dangling link names the file to create.
std::filesystem::path followLinks(std::filesystem::path path);

// A fresh name for the temporary file that becomes `target`: ".<name>.<16 hex digits>.tmp".
std::string temporaryName(const std::filesystem::path& target);

// True for exactly the names temporaryName gives for a target called `targetName`.
bool isTemporaryName(std::string_view name, std::string_view targetName);

} // namespace journal::detail
