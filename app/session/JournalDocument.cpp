#include "JournalDocument.h"

#include "journal/Utf8.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using journal::LineBreak;

namespace {

// A break's kind, on the break; absent for CR LF, the journal's own.
constexpr int kBreakKind = QTextFormat::UserProperty + 1;
// The bytes a U+FFFD character stands for.
constexpr int kOriginalBytes = QTextFormat::UserProperty + 2;

constexpr char16_t kBlockSeparators[] = {u'\u2029', u'\uFDD0', u'\uFDD1'};

// A byte that is no part of well-formed UTF-8 (always 0x80 or more) is the lone low surrogate
// U+DC00 + the byte: plain text, with no format to hold, which no well-formed bytes decode
// to, and which the document shows as a replacement character.
constexpr char16_t kEscapes = 0xDC00;
char16_t escaped(char byte) { return static_cast<char16_t>(kEscapes | static_cast<unsigned char>(byte)); }

// Appends the bytes of text as the document shows it: escapes as their bytes, the rest as
// UTF-8 (typed text has no lone surrogates: see withoutLoneSurrogates).
void appendShown(std::string& out, QStringView text) {
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0xDC80 && c <= 0xDCFF && !(i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()))) {
            const QByteArray before = text.mid(from, i - from).toUtf8();
            out.append(before.constData(), static_cast<std::size_t>(before.size()));
            out.push_back(static_cast<char>(c & 0xFF));
            from = i + 1;
        }
    }
    const QByteArray rest = text.mid(from).toUtf8();
    out.append(rest.constData(), static_cast<std::size_t>(rest.size()));
}

bool isBlockSeparator(char16_t c) {
    return std::find(std::begin(kBlockSeparators), std::end(kBlockSeparators), c) != std::end(kBlockSeparators);
}

QTextCharFormat breakFormat(LineBreak lineBreak) {
    QTextCharFormat format;
    if (lineBreak == LineBreak::Lf || lineBreak == LineBreak::Cr) {
        format.setProperty(kBreakKind, static_cast<int>(lineBreak));
    }
    return format;
}

QTextCharFormat originalFormat(const QByteArray& bytes) {
    QTextCharFormat format;
    format.setProperty(kOriginalBytes, bytes);
    return format;
}

using Replacement = ShownJournal::Replacement;
using Cut = ShownJournal::Cut;

// One line's bytes as the document shows them: well-formed UTF-8 as it is; each byte that
// is not as its escape; each character the document would take for a line break as U+FFFD,
// with its bytes in its format.
struct ShownText {
    QString text;
    std::vector<Replacement> replacements;
};

ShownText shownText(std::string_view bytes) {
    ShownText shown;
    shown.text.resize(static_cast<qsizetype>(bytes.size()));
    auto* const units = reinterpret_cast<char16_t*>(shown.text.data());
    std::size_t written = 0;
    while (!bytes.empty()) {
        const journal::DecodedPrefix valid = journal::decodeUtf8Prefix(bytes, units + written);
        std::size_t at = 0;
        for (std::size_t unit = written; unit < written + valid.units;) {
            const auto lead = static_cast<unsigned char>(bytes[at]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (isBlockSeparator(units[unit])) {
                shown.replacements.push_back({static_cast<qsizetype>(unit), QByteArray(bytes.data() + at, 3)});
                units[unit] = u'\uFFFD';
            }
            unit += length == 4 ? 2 : 1;
            at += length;
        }
        written += valid.units;
        bytes.remove_prefix(valid.bytes);
        if (!bytes.empty()) {
            units[written++] = escaped(bytes.front());
            bytes.remove_prefix(1);
        }
    }
    shown.text.truncate(static_cast<qsizetype>(written));
    return shown;
}

// The number of UTF-16 units that well-formed UTF-8 decodes to.
qsizetype utf16Length(std::string_view bytes) {
    qsizetype units = 0;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

void cutAfter(ShownJournal& shown, const journal::Line& line, std::string_view bytes, int position) {
    const int previous = shown.cuts.empty() ? 0 : shown.cuts.back().position;
    if (line.lineBreak != LineBreak::None && position - previous >= shown.runPositions) {
        shown.cuts.push_back({static_cast<std::size_t>(line.text.data() + line.text.size() - bytes.data()), position});
    }
}

void insertShownLine(QTextCursor& cursor, std::string_view bytes) {
    const ShownText shown = shownText(bytes);
    qsizetype from = 0;
    for (const Replacement& r : shown.replacements) {
        if (r.offset > from) {
            cursor.insertText(shown.text.mid(from, r.offset - from), QTextCharFormat());
        }
        cursor.insertText(QString(QChar::ReplacementCharacter), originalFormat(r.original));
        from = r.offset + 1;
    }
    if (from < shown.text.size()) {
        cursor.insertText(shown.text.mid(from), QTextCharFormat());
    }
}

// The characters of `shown`, as the document shows them, as a copy gives them.
QString asCopied(QString shown) {
    for (QChar& c : shown) {
        switch (c.unicode()) {
        case u'\u2029':
        case u'\u2028':
        case u'\uFDD0':
        case u'\uFDD1':
            c = u'\n';
            break;
        case u'\u00A0':
            c = u' ';
            break;
        default:
            break;
        }
    }
    return withoutLoneSurrogates(std::move(shown));
}

// What the memo's formats say beyond the text, by format index.
struct FormatMeaning {
    LineBreak lineBreak = LineBreak::CrLf;
    QByteArray original;
};

std::vector<FormatMeaning> formatMeanings(const QTextDocument& document, bool& any) {
    const QList<QTextFormat> formats = document.allFormats();
    std::vector<FormatMeaning> meanings(static_cast<std::size_t>(formats.size()));
    any = false;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        const QTextFormat& format = formats[i];
        if (format.hasProperty(kBreakKind)) {
            meanings[static_cast<std::size_t>(i)].lineBreak = static_cast<LineBreak>(format.intProperty(kBreakKind));
            any = true;
        }
        if (format.hasProperty(kOriginalBytes)) {
            meanings[static_cast<std::size_t>(i)].original = format.property(kOriginalBytes).toByteArray();
            any = true;
        }
    }
    return meanings;
}

// The break before `block`: the format of the separator that ends the block before it.
LineBreak breakBefore(const QTextBlock& block) {
    const QVariant kind = block.charFormat().property(kBreakKind);
    return kind.isValid() ? static_cast<LineBreak>(kind.toInt()) : LineBreak::CrLf;
}

void append(std::string& out, const QByteArray& bytes) { out.append(bytes.constData(), static_cast<std::size_t>(bytes.size())); }

// Appends a line's bytes: the break before it (none before the first), then its text.
// `afterCr` says whether the last byte written before it is a CR.
void appendBlock(std::string& out, const QTextBlock& block, const std::vector<FormatMeaning>& meanings, bool afterCr) {
    if (block.position() > 0) {
        LineBreak lineBreak = meanings[static_cast<std::size_t>(block.charFormatIndex())].lineBreak;
        // An edit that empties the line between a bare CR and a bare LF would bring
        // them together as one CR LF, and a line would vanish on the next load.
        if (lineBreak == LineBreak::Lf && afterCr) {
            lineBreak = LineBreak::CrLf;
        }
        out.append(journal::lineBreakBytes(lineBreak));
    }
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QString text = fragment.text();
        const QByteArray& original = meanings[static_cast<std::size_t>(fragment.charFormatIndex())].original;
        if (original.isEmpty()) {
            appendShown(out, text);
            continue;
        }
        // Only the U+FFFD characters stand for the original bytes; a character typed
        // beside them may have taken their format.
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QChar::ReplacementCharacter) {
                appendShown(out, QStringView(text).mid(from, i - from));
                append(out, original);
                from = i + 1;
            }
        }
        appendShown(out, QStringView(text).mid(from));
    }
}

// The lines that take `positions` positions from `position` on, in runs of about
// `runPositions`; nothing when they do not begin and end with whole lines.
std::optional<std::vector<JournalRuns::Run>> gatherRuns(const QTextDocument& doc, int position, int positions,
                                                              int runPositions,
                                                              const std::vector<FormatMeaning>& meanings,
                                                              std::optional<char> byteBefore) {
    QTextBlock block = doc.findBlock(position);
    if (!block.isValid() || block.position() != position) {
        return std::nullopt;
    }
    const int end = position + positions;
    std::vector<JournalRuns::Run> runs;
    std::string bytes;
    int start = position;
    char last = byteBefore.value_or('\0');
    for (; block.isValid() && block.position() < end; block = block.next()) {
        appendBlock(bytes, block, meanings, last == '\r');
        if (!bytes.empty()) {
            last = bytes.back();
        }
        const int next = block.position() + block.length();
        if (next - start >= runPositions || next >= end) {
            runs.push_back({next - start, std::make_shared<const std::string>(std::move(bytes))});
            bytes = std::string();
            start = next;
        }
    }
    if (start != end) {
        return std::nullopt;
    }
    return runs;
}

} // namespace

MarkedBytes splitByteOrderMark(std::string_view bytes) {
    const bool mark = bytes.size() > journal::kByteOrderMark.size() && bytes.starts_with(journal::kByteOrderMark);
    return {mark, bytes.substr(mark ? journal::kByteOrderMark.size() : 0)};
}

ShownJournal shownJournal(std::string_view bytes, int runPositions) {
    ShownJournal shown;
    shown.runPositions = runPositions;
    // The usual journal is well-formed UTF-8 with nothing the document would misread: decode
    // it whole and let the document split it, which is far quicker than line by line.
    shown.text.resize(static_cast<qsizetype>(bytes.size()));
    const std::optional<std::size_t> units =
        journal::decodeUtf8(bytes, reinterpret_cast<char16_t*>(shown.text.data()));
    if (units) {
        shown.text.truncate(static_cast<qsizetype>(*units));
        const bool separators = std::any_of(shown.text.cbegin(), shown.text.cend(),
                                            [](QChar c) { return isBlockSeparator(c.unicode()); });
        if (!separators) {
            int position = 0;
            journal::forEachLine(bytes, [&](const journal::Line& line) {
                position += static_cast<int>(utf16Length(line.text));
                if (line.lineBreak == LineBreak::Lf || line.lineBreak == LineBreak::Cr) {
                    shown.breaks.emplace_back(position, line.lineBreak);
                }
                ++position;
                cutAfter(shown, line, bytes, position);
            });
            return shown;
        }
    }
    shown.text.clear();
    shown.text.reserve(static_cast<qsizetype>(bytes.size()));
    journal::forEachLine(bytes, [&](const journal::Line& line) {
        ShownText lineShown = shownText(line.text);
        for (Replacement& r : lineShown.replacements) {
            shown.replacements.push_back({shown.text.size() + r.offset, std::move(r.original)});
        }
        shown.text += lineShown.text;
        if (line.lineBreak != LineBreak::None) {
            if (line.lineBreak != LineBreak::CrLf) {
                shown.breaks.emplace_back(static_cast<int>(shown.text.size()), line.lineBreak);
            }
            shown.text += QChar::ParagraphSeparator;
        }
        cutAfter(shown, line, bytes, static_cast<int>(shown.text.size()));
    });
    return shown;
}

void markShownJournal(QTextDocument& document, const ShownJournal& shown) {
    if (shown.breaks.empty() && shown.replacements.empty()) {
        return;
    }
    // Part of the text, not an edit anyone could undo.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    const auto mark = [&cursor](int position, const QTextCharFormat& format) {
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    };
    for (const auto& [position, lineBreak] : shown.breaks) {
        mark(position, breakFormat(lineBreak));
    }
    for (const Replacement& r : shown.replacements) {
        mark(static_cast<int>(r.offset), originalFormat(r.original));
    }
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undo);
}

QString withoutLoneSurrogates(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
    return text;
}

QString copiedText(const QTextDocument& document, int from, int to) {
    QString text;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        const int separator = block.position() + block.length() - 1;
        const int start = std::max(from, block.position());
        const int end = std::min(to, separator);
        if (end > start) {
            text += block.text().mid(start - block.position(), end - start);
        }
        if (separator < to) {
            text += u'\n';
        }
    }
    return asCopied(std::move(text));
}

QString copiedText(std::string_view bytes) {
    QString shown(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    auto* const units = reinterpret_cast<char16_t*>(shown.data());
    if (const std::optional<std::size_t> decoded = journal::decodeUtf8(bytes, units)) {
        // The usual journal, decoded whole: its line breaks are the document's, and a
        // character the document would take for one is U+FFFD inside its line.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < *decoded; ++i) {
            char16_t c = units[i];
            if (c == u'\r') {
                if (i + 1 < *decoded && units[i + 1] == u'\n') {
                    ++i;
                }
                c = u'\n';
            } else if (isBlockSeparator(c)) {
                c = u'\uFFFD';
            }
            units[kept++] = c;
        }
        shown.truncate(static_cast<qsizetype>(kept));
        return asCopied(std::move(shown));
    }
    shown.clear();
    journal::forEachLine(bytes, [&shown](const journal::Line& line) {
        shown += shownText(line.text).text;
        if (line.lineBreak != LineBreak::None) {
            shown += QChar::ParagraphSeparator;
        }
    });
    return asCopied(std::move(shown));
}

bool endsWithLineBreak(const QTextDocument& document) {
    return document.blockCount() > 1 && document.lastBlock().length() == 1;
}

QTextCursor appendJournalBytes(QTextDocument& document, std::string_view bytes) {
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    std::string_view rest = bytes;
    if (!rest.empty() && rest.front() == '\n' && endsWithLineBreak(document) &&
        breakBefore(cursor.block()) == LineBreak::Cr) {
        // A bare CR at the end and an LF from the new bytes make one CR LF, as in the file.
        QTextCursor separator(&document);
        separator.setPosition(cursor.block().position() - 1);
        separator.setPosition(cursor.block().position(), QTextCursor::KeepAnchor);
        separator.setCharFormat(breakFormat(LineBreak::CrLf));
        rest.remove_prefix(1);
    }
    const std::vector<journal::Line> lines = journal::splitLines(rest);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            cursor.insertBlock(QTextBlockFormat(), breakFormat(lines[i - 1].lineBreak));
        }
        insertShownLine(cursor, lines[i].text);
    }
    cursor.endEditBlock();
    return cursor;
}

void freshenRuns(const QTextDocument& doc, JournalRuns& runs) {
    if (runs.positions() != doc.characterCount()) {
        // Asked in the middle of an edit block, whose changes are told only at its end.
        runs.forget(doc.characterCount());
    }
    std::optional<std::vector<FormatMeaning>> meanings;
    while (const std::optional<JournalRuns::Stale> stale = runs.firstStale()) {
        if (!meanings) {
            bool annotated = false;
            meanings = formatMeanings(doc, annotated);
        }
        std::optional<std::vector<JournalRuns::Run>> fresh =
            gatherRuns(doc, stale->position, stale->positions, runs.runPositions(), *meanings,
                         runs.byteBefore(stale->index));
        if (!fresh) {
            // The document's reports of its changes led astray. Gathered whole, the journal is
            // right all the same.
            Q_ASSERT_X(false, "freshenRuns", "a stale run of lines does not fall on whole lines");
            runs.forget(doc.characterCount());
            continue;
        }
        runs.replace(stale->index, std::move(*fresh));
    }
}

std::string documentBytes(const QTextDocument& doc) {
    std::string out;
    bool annotated = false;
    const std::vector<FormatMeaning> meanings = formatMeanings(doc, annotated);
    if (!annotated) {
        // Every block is plain text followed by CR LF, and the document already joins its
        // blocks with one separator character, which no block's text holds.
        const QString raw = doc.toRawText();
        out.reserve(static_cast<std::size_t>(raw.size()));
        const QStringView text(raw);
        qsizetype from = 0;
        for (qsizetype at; (at = text.indexOf(QChar::ParagraphSeparator, from)) >= 0; from = at + 1) {
            appendShown(out, text.mid(from, at - from));
            out.append(journal::kLineBreak);
        }
        appendShown(out, text.mid(from));
        return out;
    }
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        appendBlock(out, block, meanings, !out.empty() && out.back() == '\r');
    }
    return out;
}
