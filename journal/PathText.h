#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace journal {

// A path's name as it is stored in a file of ours: UTF-8 on Windows, where names are UTF-16;
// the name's own bytes elsewhere, where a name is any bytes at all, valid UTF-8 or not. Read
// back, it gives the same path.
std::string pathBytes(const std::filesystem::path& path);
std::filesystem::path pathFromBytes(std::string_view bytes);

// A path as a message shows it: its name in UTF-8 (the bytes as they are where names are
// bytes), with the system's own separators throughout.
std::string pathText(const std::filesystem::path& path);

// Whether two names are one folder: the same name, or two roads to the same place.
bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace journal
