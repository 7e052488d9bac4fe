/*
 * Loads the file's version resource into one block, takes the first language and code page listed
 * there, and looks up each reported key in that pair's string table. The pointers VerQueryValueW
 * hands back lie inside the block, so the texts are copied into QStrings while it still exists.
 */
#include "FileVersionReader.h"

#include <QDir>

#include <cwchar>
#include <string>
#include <vector>

#include <windows.h>

namespace versioninfo {

std::optional<VersionData> readVersionData(const QString& path) {
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data()))
        return std::nullopt;

    void* value = nullptr;
    UINT length = 0;
    // One language and code page pair takes two WORDs; any further pairs are ignored.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        value == nullptr || length < 2 * sizeof(WORD))
        return std::nullopt;
    const auto* pair = static_cast<const WORD*>(value);
    const QString table = tableNameFor(pair[0], pair[1]);

    VersionData data;
    for (std::string_view key : reportedKeys) {
        const QString category = QString::fromLatin1(key.data(), qsizetype(key.size()));
        const std::wstring query =
            (QStringLiteral("\\StringFileInfo\\") + table + QLatin1Char('\\') + category)
                .toStdWString();
        value = nullptr;
        length = 0;
        // A string stored with no characters at all does not count; one stored as
        // a lone terminating zero has length 1 and is reported as empty.
        if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || value == nullptr ||
            length == 0)
            continue;
        const auto* text = static_cast<const wchar_t*>(value);
        data.categories << category;
        // The length may count the terminating zero, so wcsnlen stops there: "1.0" stored with
        // length 4 gives three characters. Text without a zero ends at the length.
        data.strings << QString::fromWCharArray(text, qsizetype(wcsnlen(text, length)));
    }
    return data;
}


} // namespace versioninfo
