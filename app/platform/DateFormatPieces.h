#pragma once

#include <QList>
#include <QStringView>

// A piece of a date format in Qt's pattern language: quoted text, or a run of one character
// repeated outside quotes (a field such as "MM" or "yyyy", or a separator).
struct DateFormatPiece {
    // Quoted text; two quotes in a row outside quoted text are quoted text of one quote.
    bool quoted = false;
    // What the piece stands for: a quoted piece's text without its quotes, a run's characters.
    QStringView text;
    // The piece as the format writes it, its quotes included.
    QStringView written;
};

// `format` cut into its pieces, in order, their `written` parts together `format` again; a
// quote never closed quotes the rest. The pieces view `format`, which must outlive them.
QList<DateFormatPiece> dateFormatPieces(QStringView format);
