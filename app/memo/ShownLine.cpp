/*
 * Decodes the bytes as UTF-8, replaces characters one for one, then cuts; a cut line has `longest`
 * + 1 UTF-16 units, ellipsis included.
 */
#include "ShownLine.h"

QString shownLine(std::string_view bytes, qsizetype longest) {
    QString line = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = QChar::ReplacementCharacter;
        }
    }
    return line.size() > longest ? line.left(longest) + QStringLiteral("…") : line;
}
