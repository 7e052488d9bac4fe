/*
 * Asks Qt itself where its installed translations are kept.
 */
#include "ToolkitTranslation.h"

#include <QLibraryInfo>

QString toolkitTranslationsDirectory() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }
