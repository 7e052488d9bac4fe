#pragma once

#include <QByteArray>
#include <QString>
#include <QTextCursor>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "JournalRuns.h"
#include "journal/Journal.h"

class QTextDocument;

// A journal's bytes shown in a QTextDocument, and gathered back from it byte for byte. The
// document shows the text; what the document alone would lose rides on the characters
// themselves, as properties of their formats, so that every edit, undo and redo carries it
// along exactly as it carries the text: a line break's kind (CR LF, LF or CR) on the break,
// and the original bytes of a character shown as U+FFFD (one the document would take for a
// line break) on that character. A byte that is no part of well-formed UTF-8 is a character
// of its own, a lone surrogate no well-formed text has (U+DC80 to U+DCFF), so that a file of
// any bytes costs the document what text of its size does. A byte-order mark at the start
// of a file belongs to the file and is kept outside the document.

// A file's bytes: whether they start with a byte-order mark, and the rest. A file that is
// nothing but the mark keeps it as text, so that it comes back.
struct MarkedBytes {
    bool byteOrderMark;
    std::string_view body;
};
MarkedBytes splitByteOrderMark(std::string_view bytes);

// A journal's text as the document shows it, and where it needs more than the text.
struct ShownJournal {
    // A character shown as U+FFFD, at a document position.
    struct Replacement {
        qsizetype offset;
        QByteArray original;
    };
    // Where a run of lines may start: the offset of the break before its first line in the
    // bytes, and the document position of that line.
    struct Cut {
        std::size_t offset;
        int position;
    };

    QString text;
    std::vector<std::pair<int, journal::LineBreak>> breaks; // document positions of breaks other than CR LF
    std::vector<Replacement> replacements;
    std::vector<Cut> cuts; // one about every `runPositions`
    int runPositions = JournalRuns::kPositions;
};

// `body` is without the mark.
ShownJournal shownJournal(std::string_view body, int runPositions);
// Gives the document, whose plain text is now `shown.text`, what the text alone does not say:
// part of the text itself, not an edit anyone could undo.
void markShownJournal(QTextDocument& document, const ShownJournal& shown);

// Text typed, pasted or dropped as the journal takes it: each lone surrogate becomes U+FFFD,
// since in the document one stands for a byte of a file.
QString withoutLoneSurrogates(QString text);

// Text as a copy gives it to other programs, which is the toolkit's plain text of what the
// document shows: every line break, and every character plain text takes for one, an LF; a
// no-break space a space; a byte of a file that is no UTF-8 U+FFFD. Of the document's
// positions [from, to):
QString copiedText(const QTextDocument& document, int from, int to);
// and of a journal's bytes, as the document shows them.
QString copiedText(std::string_view bytes);

// Appends bytes at the end of the document, as one edit; returns a cursor after them.
QTextCursor appendJournalBytes(QTextDocument& document, std::string_view bytes);
bool endsWithLineBreak(const QTextDocument& document);

// Gathers the stale runs of `runs` from `document`.
void freshenRuns(const QTextDocument& document, JournalRuns& runs);
// The document's bytes, without the mark, gathered from every line anew.
std::string documentBytes(const QTextDocument& document);
