#include "RegionalSettingsReader.h"

// QLocale follows LANG, LC_ALL and LC_TIME, and needs no compiled system locale for them.
journal::RegionalSettings systemRegionalSettings() { return regionalSettingsFrom(QLocale::system()); }
