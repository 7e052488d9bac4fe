#include "RegionalSettingsReader.h"

#include <QRegularExpression>

#include <iterator>
#include <optional>

#include <windows.h>

namespace {

// One item of the thread's locale, or nothing when it cannot be read.
std::optional<QString> localeItem(const wchar_t* locale, LCTYPE item) {
    wchar_t buffer[128];
    const int length = GetLocaleInfoEx(locale, item, buffer, static_cast<int>(std::size(buffer)));
    if (length <= 1) {
        return std::nullopt;
    }
    return QString::fromWCharArray(buffer, length - 1);
}

} // namespace

journal::RegionalSettings systemRegionalSettings() {
    // Day and month names, and a start for everything else, from the toolkit's view of the
    // same locale; the four items the texts depend on from Windows itself.
    journal::RegionalSettings settings = regionalSettingsFrom(QLocale::system());
    const journal::RegionalSettings fallback;
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    const wchar_t* locale = LCIDToLocaleName(GetThreadLocale(), name, LOCALE_NAME_MAX_LENGTH, 0) > 0
                                ? name
                                : LOCALE_NAME_USER_DEFAULT;

    const std::optional<QString> pattern = localeItem(locale, LOCALE_SSHORTDATE);
    // Windows writes a year of one or two digits for "y"; the journal's "y" is two.
    settings.shortDatePattern =
        pattern ? journalDatePattern(QString(*pattern).replace(QRegularExpression(QStringLiteral("(?<!y)y(?!y)")),
                                                               QStringLiteral("yy")))
                : fallback.shortDatePattern;
    const std::optional<QString> dateSeparator = localeItem(locale, LOCALE_SDATE);
    settings.dateSeparator = dateSeparator ? dateSeparator->toStdString() : fallback.dateSeparator;
    const std::optional<QString> timeSeparator = localeItem(locale, LOCALE_STIME);
    settings.timeSeparator = timeSeparator ? timeSeparator->toStdString() : fallback.timeSeparator;
    const std::optional<QString> leadingZero = localeItem(locale, LOCALE_ITLZERO);
    settings.leadingZeroInHours = leadingZero ? *leadingZero != QLatin1String("0") : fallback.leadingZeroInHours;
    // The user's own choice of the week's first day: "0" is Monday, "6" Sunday.
    const std::optional<QString> firstDay = localeItem(locale, LOCALE_IFIRSTDAYOFWEEK);
    bool isNumber = false;
    const int monday0 = firstDay ? firstDay->toInt(&isNumber) : -1;
    settings.firstDayOfWeek = isNumber && monday0 >= 0 && monday0 <= 6 ? static_cast<unsigned>(monday0 + 1) % 7
                                                                       : settings.firstDayOfWeek;
    return settings;
}
