#pragma once

// How each platform finds the version strings a program file carries; FileVersionInfo.cpp
// holds what they share, FileVersionInfo_posix.cpp and FileVersionInfo_win.cpp the rest.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>

namespace versioninfo {

// Only these are reported, in this order; anything else stored is ignored.
inline constexpr std::array<std::string_view, 8> reportedKeys = {
    "CompanyName",    "FileDescription",  "FileVersion", "InternalName",
    "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion",
};

struct VersionData {
    QStringList categories;
    QStringList strings;
};

// The name of a string table: language and code page as four upper-case hex digits each.
QString tableNameFor(unsigned language, unsigned codePage);

// The version strings of the file at `path`, or nothing when it carries none or they are
// damaged. Throws nothing but std::bad_alloc.
std::optional<VersionData> readVersionData(const QString& path);

} // namespace versioninfo
