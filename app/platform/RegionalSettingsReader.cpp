#include "RegionalSettingsReader.h"

#include "DateFormatPieces.h"

namespace {

bool isPatternLetter(QChar c) {
    const char16_t l = c.toLower().unicode();
    return l == u'd' || l == u'm' || l == u'y';
}

// Locales of right-to-left languages put invisible direction marks into their patterns
// ("d\u200F/M\u200F/yyyy") for their own display. In the journal they would only break a
// search for the date, so every bidirectional control character is left out.
bool isDirectionControl(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}

QString withoutDirectionControls(QString format) {
    format.removeIf(isDirectionControl);
    return format;
}

// A character that must stand for itself in the journal's pattern.
QString literal(QChar c) {
    if (isDirectionControl(c)) {
        return {};
    }
    if (isPatternLetter(c) || c == u'/' || c == u'\'') {
        return QStringLiteral("\"") + c + u'"';
    }
    if (c == u'"') {
        return QStringLiteral("'\"'");
    }
    return c;
}

// The first run of separator characters after the first pattern field, or an empty text.
QString separatorAfterFirstField(const QString& format, QStringView fieldLetters) {
    qsizetype i = 0;
    while (i < format.size() && !fieldLetters.contains(format[i])) {
        ++i;
    }
    while (i < format.size() && fieldLetters.contains(format[i])) {
        ++i;
    }
    QString separator;
    while (i < format.size() && !format[i].isLetter() && format[i] != u'\'' && !format[i].isSpace()) {
        separator += format[i++];
    }
    return separator;
}

} // namespace

std::string journalDatePattern(const QString& qtFormat) {
    QString pattern;
    for (const DateFormatPiece& piece : dateFormatPieces(qtFormat)) {
        const QChar field = piece.quoted ? QChar() : piece.text.front();
        const qsizetype run = piece.text.size();
        if (field == u'd' || field == u'M') {
            pattern += QString(std::min<qsizetype>(run, 4), field == u'd' ? u'd' : u'm');
        } else if (field == u'y') {
            // Qt writes a four-digit year for y and yyyy, two digits for yy.
            pattern += run == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        } else {
            for (const QChar character : piece.text) {
                pattern += literal(character);
            }
        }
    }
    return pattern.toStdString();
}

journal::RegionalSettings regionalSettingsFrom(const QLocale& locale) {
    journal::RegionalSettings settings;
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    if (!dateFormat.isEmpty()) {
        settings.shortDatePattern = journalDatePattern(dateFormat);
        const QString separator = separatorAfterFirstField(withoutDirectionControls(dateFormat), u"dMy");
        if (!separator.isEmpty()) {
            settings.dateSeparator = separator.toStdString();
        }
    }
    const QString timeFormat = withoutDirectionControls(locale.timeFormat(QLocale::ShortFormat));
    if (!timeFormat.isEmpty()) {
        settings.leadingZeroInHours = timeFormat.contains(u"HH") || timeFormat.contains(u"hh");
        const QString separator = separatorAfterFirstField(timeFormat, u"Hh");
        if (!separator.isEmpty()) {
            settings.timeSeparator = separator.toStdString();
        }
    }
    // Qt counts Monday as 1 and Sunday as 7.
    settings.firstDayOfWeek = static_cast<unsigned>(locale.firstDayOfWeek()) % 7;
    for (int month = 1; month <= 12; ++month) {
        settings.shortMonthNames[month - 1] = locale.monthName(month, QLocale::ShortFormat).toStdString();
        settings.longMonthNames[month - 1] = locale.monthName(month, QLocale::LongFormat).toStdString();
    }
    for (int day = 0; day < 7; ++day) {
        // Qt counts Monday as 1 and Sunday as 7; the journal's names start with Sunday.
        const int qtDay = day == 0 ? 7 : day;
        settings.shortDayNames[day] = locale.dayName(qtDay, QLocale::ShortFormat).toStdString();
        settings.longDayNames[day] = locale.dayName(qtDay, QLocale::LongFormat).toStdString();
    }
    return settings;
}
