#include "FilePath.h"

#include <QFile>

std::filesystem::path toFilePath(const QString& name) {
    // The toolkit's own encoding of names, so that the file meant is the one the toolkit
    // would open.
    const QByteArray bytes = QFile::encodeName(name);
    return std::filesystem::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString toolkitName(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}
