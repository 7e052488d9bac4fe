#pragma once

#include <QString>
#include <QStringList>

// Reads the version strings that a program file carries: the VERSIONINFO
// resource on Windows, the ".note.timejournal.version" ELF note elsewhere (see
// cmake/VersionInfo.cmake for its layout).
//
// Setting fileName reads the file at once. VersionCategories then holds the keys
// that were found, in the order CompanyName, FileDescription, FileVersion,
// InternalName, LegalCopyright, OriginalFilename, ProductName, ProductVersion,
// and VersionStrings the value of each, index for index; a value stored empty
// is there as an empty string. Any file may be given: when it has no version
// data, or the data is damaged, both lists are empty. Nothing here throws.
class TFileVersionInfo {
public:
    TFileVersionInfo() = default;
    explicit TFileVersionInfo(const QString& fileName) { setFileName(fileName); }

    // Empty when the last name given was missing or a directory.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName);

    QStringList VersionStrings;
    QStringList VersionCategories;

private:
    QString m_fileName;
};
