#include "FileVersionInfo.h"

#include <QFileInfo>

#include <new>

#include "FileVersionReader.h"

using versioninfo::VersionData;

namespace versioninfo {

QString tableNameFor(unsigned language, unsigned codePage) {
    return QString::asprintf("%04X%04X", language & 0xFFFFu, codePage & 0xFFFFu);
}

} // namespace versioninfo

void TFileVersionInfo::setFileName(const QString& fileName) {
    VersionStrings.clear();
    VersionCategories.clear();
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists() || info.isDir()) {
        m_fileName.clear();
        return;
    }
    m_fileName = fileName;
    // Devices and pipes carry no version data, and opening a pipe could block.
    if (!info.isFile())
        return;
    std::optional<VersionData> data;
    try {
        data = versioninfo::readVersionData(fileName);
    } catch (const std::bad_alloc&) {
        // Every read is capped, so this is the machine running out of memory, not
        // a bad file; a title without a version is the right answer either way.
        return;
    }
    if (!data)
        return;
    VersionCategories = std::move(data->categories);
    VersionStrings = std::move(data->strings);
}
