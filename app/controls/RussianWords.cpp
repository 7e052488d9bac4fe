/*
 * Puts numbers into Russian text: a count with the noun form it takes, and a file size in bytes,
 * КБ or МБ. Small sizes go through the counting function, larger ones are divided by powers of
 * 1024.
 */
#include "RussianWords.h"

#include <QLocale>

QString countedInRussian(long long count, const QString& one, const QString& few, const QString& many) {
    const long long last = (count < 0 ? -count : count) % 10;
    const long long lastTwo = (count < 0 ? -count : count) % 100;
    // The last two digits are checked because the teens break the rule of the last one: 21 takes
    // `one`, 11 takes `many`, 22 takes `few`, 12 takes `many`.
    const QString& noun = last == 1 && lastTwo != 11                                  ? one
                          : last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14) ? few
                                                                                      : many;
    return QStringLiteral("%1 %2").arg(QLocale(QLocale::Russian).toString(count), noun);
}

QString sizeInRussian(long long bytes) {
    constexpr long long kKilobyte = 1024;
    if (bytes < 10 * kKilobyte) {
        return countedInRussian(bytes, QStringLiteral("байт"), QStringLiteral("байта"), QStringLiteral("байт"));
    }
    const QLocale russian(QLocale::Russian);
    const auto inUnits = [&russian](double value, const QString& unit) {
        return QStringLiteral("%1 %2").arg(russian.toString(value, 'f', value < 10 ? 1 : 0), unit);
    };
    if (bytes < kKilobyte * kKilobyte) {
        return inUnits(static_cast<double>(bytes) / kKilobyte, QStringLiteral("КБ"));
    }
    return inUnits(static_cast<double>(bytes) / (kKilobyte * kKilobyte), QStringLiteral("МБ"));
}
