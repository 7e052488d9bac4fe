#include "JournalMemo.h"

#include "EditedLineLayout.h"

#include "journal/Utf8.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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

// A character shown as U+FFFD, at an offset into the shown text.
struct Replacement {
    qsizetype offset;
    QByteArray original;
};

// One line's bytes as the document shows them: well-formed UTF-8 as it is; each byte that
// is not, and each character the document would take for a line break, as U+FFFD.
struct ShownLine {
    QString text;
    std::vector<Replacement> replacements;
};

ShownLine shownLine(std::string_view bytes) {
    ShownLine shown;
    shown.text.resize(static_cast<qsizetype>(bytes.size()));
    auto* const units = reinterpret_cast<char16_t*>(shown.text.data());
    std::size_t written = 0;
    const auto replace = [&](std::string_view original) {
        shown.replacements.push_back({static_cast<qsizetype>(written),
                                      QByteArray(original.data(), static_cast<qsizetype>(original.size()))});
        units[written++] = u'\uFFFD';
    };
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
            replace(bytes.substr(0, 1));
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

// Where a run of lines may start: the offset of the break before its first line in the
// bytes, and the document position of that line.
struct Cut {
    std::size_t offset;
    int position;
};

// A journal's text as the document shows it, and where it needs more than the text.
struct ShownJournal {
    QString text;
    std::vector<std::pair<int, LineBreak>> breaks; // document positions of breaks other than CR LF
    std::vector<Replacement> replacements;         // offsets are document positions
    std::vector<Cut> cuts;                         // one about every `runPositions`
    int runPositions;

    void cutAfter(const journal::Line& line, std::string_view bytes, int position) {
        const int previous = cuts.empty() ? 0 : cuts.back().position;
        if (line.lineBreak != LineBreak::None && position - previous >= runPositions) {
            cuts.push_back({static_cast<std::size_t>(line.text.data() + line.text.size() - bytes.data()), position});
        }
    }
};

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
                shown.cutAfter(line, bytes, position);
            });
            return shown;
        }
    }
    shown.text.clear();
    shown.text.reserve(static_cast<qsizetype>(bytes.size()));
    journal::forEachLine(bytes, [&](const journal::Line& line) {
        ShownLine shownText = shownLine(line.text);
        for (Replacement& r : shownText.replacements) {
            shown.replacements.push_back({shown.text.size() + r.offset, std::move(r.original)});
        }
        shown.text += shownText.text;
        if (line.lineBreak != LineBreak::None) {
            if (line.lineBreak != LineBreak::CrLf) {
                shown.breaks.emplace_back(static_cast<int>(shown.text.size()), line.lineBreak);
            }
            shown.text += QChar::ParagraphSeparator;
        }
        shown.cutAfter(line, bytes, static_cast<int>(shown.text.size()));
    });
    return shown;
}

// The runs of lines of loaded bytes, cut where `cuts` say; `positions` is the document's.
std::vector<JournalChunks::Chunk> loadedChunks(std::string_view bytes, const std::vector<Cut>& cuts, int positions) {
    std::vector<JournalChunks::Chunk> chunks;
    chunks.reserve(cuts.size() + 1);
    Cut from{0, 0};
    for (const Cut& to : cuts) {
        chunks.push_back({to.position - from.position,
                          std::make_shared<const std::string>(bytes.substr(from.offset, to.offset - from.offset))});
        from = to;
    }
    chunks.push_back({positions - from.position, std::make_shared<const std::string>(bytes.substr(from.offset))});
    return chunks;
}

void insertShownLine(QTextCursor& cursor, std::string_view bytes) {
    const ShownLine shown = shownLine(bytes);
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
            append(out, text.toUtf8());
            continue;
        }
        // Only the U+FFFD characters stand for the original bytes; a character typed
        // beside them may have taken their format.
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QChar::ReplacementCharacter) {
                append(out, text.mid(from, i - from).toUtf8());
                append(out, original);
                from = i + 1;
            }
        }
        append(out, text.mid(from).toUtf8());
    }
}

// The lines that take `positions` positions from `position` on, in runs of about
// `runPositions`; nothing when they do not begin and end with whole lines.
std::optional<std::vector<JournalChunks::Chunk>> gatherChunks(const QTextDocument& doc, int position, int positions,
                                                              int runPositions,
                                                              const std::vector<FormatMeaning>& meanings,
                                                              std::optional<char> byteBefore) {
    QTextBlock block = doc.findBlock(position);
    if (!block.isValid() || block.position() != position) {
        return std::nullopt;
    }
    const int end = position + positions;
    std::vector<JournalChunks::Chunk> chunks;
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
            chunks.push_back({next - start, std::make_shared<const std::string>(std::move(bytes))});
            bytes = std::string();
            start = next;
        }
    }
    if (start != end) {
        return std::nullopt;
    }
    return chunks;
}

// A key that types its text rather than giving a command. Ctrl with Alt is AltGr on Windows.
bool isTyping(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool ctrlAlt = (modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier);
    return ctrlAlt || !(modifiers & (Qt::ControlModifier | Qt::MetaModifier));
}

// Marks the memo's own changes to its document for as long as it lives.
class ChangingItself {
public:
    explicit ChangingItself(bool& flag) : flag_(flag) { flag_ = true; }
    ~ChangingItself() { flag_ = false; }
    ChangingItself(const ChangingItself&) = delete;
    ChangingItself& operator=(const ChangingItself&) = delete;

private:
    bool& flag_;
};

} // namespace

TMemo::TMemo(QWidget* parent, int runPositions) : QPlainTextEdit(parent), chunks_(runPositions) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QTextDocument* doc = newDocument();
    setDocument(doc);
    eras_.push_back(Era{doc, JournalChunks(runPositions), false, 0, std::nullopt, {StepState{recorderState_, false}}, {}});
    chunks_.forget(document()->characterCount());
    markClean();
}

QTextDocument* TMemo::newDocument() {
    // A layout that never lays out the whole journal at once; see EditedLineLayout.
    auto* doc = new QTextDocument(this);
    doc->setDocumentLayout(new EditedLineLayout(doc));
    doc->documentLayout()->setPaintDevice(viewport());
    doc->setDefaultFont(font());
    if (QTextDocument* shown = document()) {
        // Options set on the memo's document by its owner hold for every journal it shows.
        doc->setDefaultTextOption(shown->defaultTextOption());
    }
    watch(doc);
    return doc;
}

void TMemo::watch(QTextDocument* doc) {
    // Every journal of the history has a document; only the one shown speaks.
    connect(doc, &QTextDocument::contentsChange, this, [this, doc](int position, int removed, int added) {
        if (doc == document()) {
            // A new edit ends the chance to redo the journals that were undone; the document
            // merges typing into its last undo step without a word, so every edit counts.
            if (!changingItself_ && !undoing_) {
                dropFuture();
            }
            documentChanged(position, removed, added);
        }
    });
    connect(doc, &QTextDocument::undoCommandAdded, this, [this, doc] {
        if (doc == document() && !undoing_) {
            stepAdded();
        }
    });
    connect(doc, &QTextDocument::contentsChanged, this, [this, doc] {
        if (doc == document() && !changingItself_) {
            emit journalChanged();
        }
    });
    connect(doc, &QTextDocument::modificationChanged, this, [this, doc](bool modified) {
        // An undo or redo says where it ends up once it is done.
        if (doc != document() || changingItself_ || undoing_) {
            return;
        }
        if (!modified) {
            // Said from outside: saved, loaded or discarded, the journal is what is on disk.
            markClean();
        }
        emit modifiedChanged(modified);
    });
}

void TMemo::documentChanged(int position, int removed, int added) {
    // The memo's own changes account for themselves.
    if (!changingItself_) {
        chunks_.changed(position, removed, added, document()->characterCount());
    }
}

namespace {

// Gathers the stale runs of `chunks` from `doc`.
void freshenRuns(const QTextDocument& doc, JournalChunks& chunks) {
    if (chunks.positions() != doc.characterCount()) {
        // Asked in the middle of an edit block, whose changes are told only at its end.
        chunks.forget(doc.characterCount());
    }
    std::optional<std::vector<FormatMeaning>> meanings;
    while (const std::optional<JournalChunks::Stale> stale = chunks.firstStale()) {
        if (!meanings) {
            bool annotated = false;
            meanings = formatMeanings(doc, annotated);
        }
        std::optional<std::vector<JournalChunks::Chunk>> fresh =
            gatherChunks(doc, stale->position, stale->positions, chunks.runPositions(), *meanings,
                         chunks.byteBefore(stale->index));
        if (!fresh) {
            // The document's reports of its changes led astray. Gathered whole, the journal is
            // right all the same.
            Q_ASSERT_X(false, "freshenRuns", "a stale run of lines does not fall on whole lines");
            chunks.forget(doc.characterCount());
            continue;
        }
        chunks.replace(stale->index, std::move(*fresh));
    }
}

// Equal bytes, compared piece by piece; pieces both share are equal without a look.
bool sameBytes(const journal::JournalSnapshot& a, const journal::JournalSnapshot& b) {
    if (a.size() != b.size()) {
        return false;
    }
    std::size_t i = 0, j = 0, at = 0, bt = 0;
    while (i < a.pieces.size() && j < b.pieces.size()) {
        const std::string& x = *a.pieces[i];
        const std::string& y = *b.pieces[j];
        if (at == 0 && bt == 0 && a.pieces[i] == b.pieces[j]) {
            ++i, ++j;
            continue;
        }
        const std::size_t n = std::min(x.size() - at, y.size() - bt);
        if (std::string_view(x).substr(at, n) != std::string_view(y).substr(bt, n)) {
            return false;
        }
        at += n, bt += n;
        if (at == x.size()) {
            ++i, at = 0;
        }
        if (bt == y.size()) {
            ++j, bt = 0;
        }
    }
    return true;
}

} // namespace

void TMemo::freshen() const { freshenRuns(*document(), chunks_); }

bool TMemo::isEmpty() const { return document()->isEmpty(); }

bool TMemo::endsWithLineBreak() const {
    const QTextDocument* doc = document();
    return doc->blockCount() > 1 && doc->lastBlock().length() == 1;
}

void TMemo::appendAtEnd(std::string_view bytes) {
    dropFuture();
    const int positionsBefore = document()->characterCount();
    const ChangingItself guard(changingItself_);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    std::string_view rest = bytes;
    if (!rest.empty() && rest.front() == '\n' && endsWithLineBreak() && breakBefore(cursor.block()) == LineBreak::Cr) {
        // A bare CR at the end and an LF from the new bytes make one CR LF, as in the file.
        QTextCursor separator(document());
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
    // The bytes before stay as they were, so the journal is exactly them and the new ones.
    chunks_.appended(document()->characterCount() - positionsBefore, bytes);
    setTextCursor(cursor);
    ensureCursorVisible();
}

std::string TMemo::text() const { return snapshot().joined(); }

journal::JournalSnapshot TMemo::snapshot() const {
    freshen();
    journal::JournalSnapshot snapshot = chunks_.snapshot();
    if (byteOrderMark_ && !document()->isEmpty()) {
        static const auto mark = std::make_shared<const std::string>(journal::kByteOrderMark);
        snapshot.pieces.insert(snapshot.pieces.begin(), mark);
    }
    return snapshot;
}

std::string TMemo::serialize() const {
    const QTextDocument* doc = document();
    std::string out;
    if (byteOrderMark_ && !doc->isEmpty()) {
        out.append(journal::kByteOrderMark);
    }
    bool annotated = false;
    const std::vector<FormatMeaning> meanings = formatMeanings(*doc, annotated);
    if (!annotated) {
        // Every block is plain text followed by CR LF, and the document already joins its
        // blocks with one separator character. No block text holds U+2029 (E2 80 A9), so
        // each of them is a line break.
        const QByteArray bytes = doc->toRawText().toUtf8();
        constexpr std::string_view kSeparator = "\xE2\x80\xA9";
        const std::string_view encoded(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        out.reserve(out.size() + encoded.size());
        std::size_t from = 0;
        for (std::size_t at; (at = encoded.find(kSeparator, from)) != std::string_view::npos; from = at + kSeparator.size()) {
            out.append(encoded.substr(from, at - from));
            out.append(journal::kLineBreak);
        }
        out.append(encoded.substr(from));
        return out;
    }
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        appendBlock(out, block, meanings, !out.empty() && out.back() == '\r');
    }
    return out;
}

void TMemo::showBytes(std::string_view body, bool byteOrderMark) {
    byteOrderMark_ = byteOrderMark;
    const ShownJournal shown = shownJournal(body, chunks_.runPositions());

    QTextDocument* doc = document();
    {
        const ChangingItself guard(changingItself_);
        // The widget gives the whole new text the caret's format, which may be a break's
        // kind or a character's original bytes: give it none.
        setTextCursor(QTextCursor(doc));
        setCurrentCharFormat(QTextCharFormat());
        setPlainText(shown.text);
        if (!shown.breaks.empty() || !shown.replacements.empty()) {
            // Part of the text itself, not an edit anyone could undo.
            doc->setUndoRedoEnabled(false);
            QTextCursor cursor(doc);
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
            doc->setUndoRedoEnabled(true);
        }
    }
    chunks_.reset(loadedChunks(body, shown.cuts, doc->characterCount()));
    // The text anew is where the document's undo stack starts.
    eras_[current_].steps.assign(1, StepState{recorderState_, byteOrderMark_});
}

bool TMemo::untouched() const {
    const QTextDocument* doc = document();
    return eras_.size() == 1 && doc->isEmpty() && !doc->isUndoAvailable() && !doc->isRedoAvailable() &&
           !doc->isModified();
}

void TMemo::replaceText(std::string bytes) {
    emit aboutToReplace();
    // A file that is nothing but the mark keeps it as text, so that it comes back.
    const bool mark = bytes.size() > journal::kByteOrderMark.size() && std::string_view(bytes).starts_with(journal::kByteOrderMark);
    const std::string_view body = std::string_view(bytes).substr(mark ? journal::kByteOrderMark.size() : 0);
    if (untouched()) {
        // Where the history starts: an undo never takes the journal back to nothing.
        showBytes(body, mark);
    } else {
        dropFuture();
        park();
        QTextDocument* doc = newDocument();
        eras_.push_back(Era{doc, JournalChunks(chunks_.runPositions()), false, 0, std::nullopt, {StepState{recorderState_, false}}, {}});
        current_ = eras_.size() - 1;
        {
            const ChangingItself guard(changingItself_);
            setDocument(doc);
        }
        chunks_ = JournalChunks(chunks_.runPositions());
        showBytes(body, mark);
        bound();
    }
    emit journalChanged();
}

void TMemo::park() {
    Era& era = eras_[current_];
    era.chunks = chunks_;
    era.byteOrderMark = byteOrderMark_;
    era.caret = textCursor().position();
    era.parkedRecorder = recorderState_;
}

void TMemo::dropFuture() {
    bool dropped = false;
    while (eras_.size() > current_ + 1) {
        dropped = dropped || eras_.back().document;
        delete eras_.back().document;
        eras_.pop_back();
    }
    if (dropped) {
        emit documentsDropped();
    }
}

void TMemo::switchTo(std::size_t index) {
    park();
    current_ = index;
    Era& era = eras_[index];
    const journal::RecorderState recorderBefore = recorderState_;
    recorderState_ = era.parkedRecorder;
    if (!era.document) {
        // Kept as bytes alone: shown anew, with no undo steps of its own.
        era.document = newDocument();
        {
            const ChangingItself guard(changingItself_);
            setDocument(era.document);
        }
        const std::string body = era.bytes->joined();
        era.bytes.reset();
        showBytes(body, era.byteOrderMark);
    } else {
        const ChangingItself guard(changingItself_);
        setDocument(era.document);
        chunks_ = era.chunks;
        byteOrderMark_ = era.byteOrderMark;
    }
    QTextCursor caret(document());
    caret.setPosition(std::clamp(era.caret, 0, document()->characterCount() - 1));
    setTextCursor(caret);
    ensureCursorVisible();
    {
        // Unsaved exactly when its bytes are not those last loaded or saved.
        const ChangingItself guard(changingItself_);
        document()->setModified(differsFromClean());
    }
    bound();
    emit journalChanged();
    emit modifiedChanged(document()->isModified());
    if (recorderState_ != recorderBefore) {
        emit recorderStateChanged();
    }
}

// Keeps the history's memory bounded: the documents of journals far from the one shown go,
// their bytes stay; and the oldest journals kept as bytes leave the history when those take
// too much.
void TMemo::bound() {
    qsizetype live = 0;
    std::vector<std::size_t> byDistance;
    for (std::size_t i = 0; i < eras_.size(); ++i) {
        if (i != current_ && eras_[i].document) {
            byDistance.push_back(i);
        }
    }
    std::sort(byDistance.begin(), byDistance.end(), [this](std::size_t a, std::size_t b) {
        const auto distance = [this](std::size_t i) { return i > current_ ? i - current_ : current_ - i; };
        return distance(a) < distance(b);
    });
    bool dropped = false;
    for (const std::size_t i : byDistance) {
        Era& era = eras_[i];
        live += era.document->characterCount();
        if (live > kLiveCharacters) {
            freshenRuns(*era.document, era.chunks);
            era.bytes = era.chunks.snapshot();
            era.chunks = JournalChunks(chunks_.runPositions());
            delete std::exchange(era.document, nullptr);
            dropped = true;
        }
    }
    if (dropped) {
        emit documentsDropped();
    }
    std::size_t kept = 0;
    for (std::size_t i = eras_.size(); i-- > 0;) {
        if (eras_[i].bytes) {
            kept += eras_[i].bytes->size();
        }
    }
    while (kept > kKeptBytes && current_ > 0 && eras_.front().bytes) {
        kept -= eras_.front().bytes->size();
        eras_.erase(eras_.begin());
        --current_;
    }
}

std::size_t TMemo::liveJournalCount() const {
    return static_cast<std::size_t>(
        std::count_if(eras_.begin(), eras_.end(), [](const Era& era) { return era.document != nullptr; }));
}

void TMemo::markClean() {
    // A journal saved or loaded empty has no mark any more: text typed into it later is
    // written without one. An undo to a state that had one brings it back with that state.
    if (document()->isEmpty()) {
        byteOrderMark_ = false;
        stepState().byteOrderMark = false;
    }
    clean_ = snapshot();
}

bool TMemo::differsFromClean() const { return !sameBytes(snapshot(), clean_); }

void TMemo::settleModified() {
    if (document()->isModified() && !differsFromClean()) {
        document()->setModified(false);
    }
}

bool TMemo::canUndo() const { return document()->isUndoAvailable() || current_ > 0; }

bool TMemo::canRedo() const { return document()->isRedoAvailable() || current_ + 1 < eras_.size(); }

void TMemo::undoEdit() {
    if (document()->isUndoAvailable()) {
        stepWithin(&QPlainTextEdit::undo);
    } else if (current_ > 0) {
        switchTo(current_ - 1);
    }
}

void TMemo::redoEdit() {
    if (document()->isRedoAvailable()) {
        stepWithin(&QPlainTextEdit::redo);
    } else if (current_ + 1 < eras_.size()) {
        switchTo(current_ + 1);
    }
}

void TMemo::stepWithin(void (QPlainTextEdit::*step)()) {
    const bool before = document()->isModified();
    undoing_ = true;
    (this->*step)();
    undoing_ = false;
    const std::vector<StepState>& steps = eras_[current_].steps;
    const auto place = static_cast<std::size_t>(document()->availableUndoSteps());
    const std::optional<StepState> reached = place < steps.size() ? std::optional(steps[place]) : std::nullopt;
    if (reached) {
        byteOrderMark_ = reached->byteOrderMark;
    }
    // The document's own idea of unmodified is a place in its undo stack, which a save in
    // another journal of the history, or typing that was deleted again, leaves behind: only
    // the bytes tell.
    const bool unsaved = differsFromClean();
    if (unsaved != document()->isModified()) {
        const ChangingItself guard(changingItself_);
        document()->setModified(unsaved);
    }
    if (unsaved != before) {
        emit modifiedChanged(unsaved);
    }
    if (reached) {
        followRecorder(reached->recorder);
    }
}

void TMemo::stepAdded() {
    std::vector<StepState>& steps = eras_[current_].steps;
    const auto place = static_cast<std::size_t>(document()->availableUndoSteps());
    // Steps undone before it are gone from the document: their states go too.
    steps.resize(place + 1);
    steps[place] = StepState{recorderState_, byteOrderMark_};
}

TMemo::StepState& TMemo::stepState() {
    std::vector<StepState>& steps = eras_[current_].steps;
    const auto place = static_cast<std::size_t>(document()->availableUndoSteps());
    if (steps.size() <= place) {
        steps.resize(place + 1, StepState{recorderState_, byteOrderMark_});
    }
    return steps[place];
}

void TMemo::setRecorderState(const journal::RecorderState& state) {
    recorderState_ = state;
    stepState().recorder = state;
}

void TMemo::followRecorder(const journal::RecorderState& state) {
    if (state != recorderState_) {
        recorderState_ = state;
        emit recorderStateChanged();
    }
}

void TMemo::typeText(const QString& text) {
    // A clean format: typed text must not take a break's kind or a character's original bytes
    // from its neighbours.
    // The widget's own caret stood where the text goes, so it ends up after it. Setting it
    // anew, or scrolling to it now, would reach for a layout that a drop's open edit block
    // has not made yet.
    QTextCursor cursor = textCursor();
    cursor.insertText(text, QTextCharFormat());
    QMetaObject::invokeMethod(this, &TMemo::ensureCursorVisible, Qt::QueuedConnection);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    const bool ctrlY = event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier;
    if (event->matches(QKeySequence::Undo)) {
        undoEdit();
    } else if (event->matches(QKeySequence::Redo) || ctrlY) {
        redoEdit();
    } else if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator)) {
        typeText(QStringLiteral("\n"));
    } else if (const QString typed = event->text(); !typed.isEmpty() && typed.front().isPrint() && isTyping(*event)) {
        typeText(typed);
    } else {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    if (source->hasText()) {
        typeText(source->text());
    }
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    // Undo and redo reach replacements too, which the document's own history does not hold.
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-undo")) {
            action->disconnect();
            action->setEnabled(canUndo());
            connect(action, &QAction::triggered, this, &TMemo::undoEdit);
        } else if (action->objectName() == QLatin1String("edit-redo")) {
            action->disconnect();
            action->setEnabled(canRedo());
            connect(action, &QAction::triggered, this, &TMemo::redoEdit);
        }
    }
    menu->exec(event->globalPos());
}
