/*
 * Cuts a date format in one pass from left to right: each step appends one piece and moves past
 * exactly the characters it covers, so no character is lost or taken twice.
 */
#include "DateFormatPieces.h"

QList<DateFormatPiece> dateFormatPieces(QStringView format) {
    QList<DateFormatPiece> pieces;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == u'\'') {
            const qsizetype close = format.indexOf(u'\'', i + 1);
            if (close == i + 1) {
                pieces.append({true, format.sliced(i + 1, 1), format.sliced(i, 2)});
                i += 2;
                continue;
            }
            // For 'at' from index 0, close is 3: text takes the two letters, written all four
            // characters. Without the closing quote both ends are the format's size.
            const qsizetype stop = close < 0 ? format.size() : close + 1;
            const qsizetype textEnd = close < 0 ? format.size() : close;
            pieces.append({true, format.sliced(i + 1, textEnd - i - 1), format.sliced(i, stop - i)});
            i = stop;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c) {
            ++run;
        }
        const QStringView characters = format.sliced(i, run);
        pieces.append({false, characters, characters});
        i += run;
    }
    return pieces;
}
