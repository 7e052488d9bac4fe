#include "FilePath.h"

std::filesystem::path toFilePath(const QString& name) {
    // UTF-16 both: no code page between them, which could not name most of the world's folders.
    return std::filesystem::path(name.toStdWString());
}

QString toolkitName(const std::filesystem::path& path) { return QString::fromStdWString(path.native()); }
