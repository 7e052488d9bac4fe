/*
 * Converts the UTF-8 text from journal::pathText into a QString for display.
 */
#include "FilePath.h"

#include "journal/PathText.h"

QString shownPath(const std::filesystem::path& path) { return QString::fromStdString(journal::pathText(path)); }
