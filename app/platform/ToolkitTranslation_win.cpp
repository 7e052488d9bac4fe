#include "ToolkitTranslation.h"

// app/platform/CMakeLists.txt builds them in under this prefix.
QString toolkitTranslationsDirectory() { return QStringLiteral(":/qt/translations"); }
