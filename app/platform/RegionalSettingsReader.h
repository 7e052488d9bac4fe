#pragma once

#include <QLocale>
#include <QString>

#include "journal/DateTimeText.h"

// The regional settings the journal's date and time texts use, taken from a locale:
// its short date format in the journal's pattern language, the separators, whether hours
// get a leading zero, and the day and month names. The journal writes its numbers in ASCII
// digits whatever digits the locale uses, and without the locale's invisible direction marks.
journal::RegionalSettings regionalSettingsFrom(const QLocale& locale);

// The user's regional settings, read from the system once at start; where an item cannot be
// read, the journal's fallback for it.
journal::RegionalSettings systemRegionalSettings();

// A date format in Qt's pattern language, rewritten in the journal's, direction marks left out.
std::string journalDatePattern(const QString& qtFormat);
