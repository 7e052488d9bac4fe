#include "JournalMemo.h"

#include "journal/Utf8.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>
#include <utility>

using journal::LineBreak;

namespace {

constexpr char16_t kBlockSeparators[] = {u'\u2029', u'\uFDD0', u'\uFDD1'};

// What the document holds beyond a block's text. A block keeps the break that comes before
// it: when the user splits a line, the new second half gets an ordinary CR LF, and when two
// lines are joined the break between them goes with the second one, as it should.
class LineData final : public QTextBlockUserData {
public:
    explicit LineData(std::shared_ptr<int> counter) : counter_(std::move(counter)) { ++*counter_; }
    ~LineData() override { --*counter_; }

    LineBreak breakBefore = LineBreak::CrLf;
    // The line's original bytes, valid while the block still shows `shownAs`.
    std::optional<QByteArray> original;
    QString shownAs;

private:
    std::shared_ptr<int> counter_;
};

struct Shown {
    QString text;
    bool faithful; // the text gives back the bytes it came from
};

bool hasBlockSeparator(QStringView text) {
    for (char16_t c : kBlockSeparators) {
        if (text.contains(QChar(c))) {
            return true;
        }
    }
    return false;
}

// The bytes as the document's text when they are well-formed UTF-8 without block
// separators, so that the text gives back exactly these bytes.
std::optional<QString> faithfulText(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    const auto units = journal::decodeUtf8(bytes, reinterpret_cast<char16_t*>(text.data()));
    if (!units) {
        return std::nullopt;
    }
    text.truncate(static_cast<qsizetype>(*units));
    if (hasBlockSeparator(text)) {
        return std::nullopt;
    }
    return text;
}

// The text that shows `bytes` in the document. Invalid sequences become U+FFFD and block
// separators inside the line become U+FFFD too, so that the block structure stays the
// line structure. A leading byte-order mark is kept as a character.
Shown shownText(std::string_view bytes) {
    if (std::optional<QString> text = faithfulText(bytes)) {
        return {std::move(*text), true};
    }
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    for (char16_t c : kBlockSeparators) {
        text.replace(QChar(c), QChar::ReplacementCharacter);
    }
    return {std::move(text), false};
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

LineData* dataOf(const QTextBlock& block) { return static_cast<LineData*>(block.userData()); }

LineData& ensureData(QTextBlock block, const std::shared_ptr<int>& counter) {
    if (!block.userData()) {
        block.setUserData(new LineData(counter));
    }
    return *dataOf(block);
}

void setBreakBefore(const QTextBlock& block, LineBreak lineBreak, const std::shared_ptr<int>& counter) {
    if (lineBreak != LineBreak::CrLf || block.userData()) {
        ensureData(block, counter).breakBefore = lineBreak;
    }
}

void appendBlockBytes(const QTextBlock& block, QByteArray& out) {
    const LineData* data = dataOf(block);
    if (data && data->original && block.text() == data->shownAs) {
        out += *data->original;
    } else {
        out += block.text().toUtf8();
    }
}

QByteArray blockBytes(const QTextBlock& block) {
    QByteArray bytes;
    appendBlockBytes(block, bytes);
    return bytes;
}

} // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(document(), &QTextDocument::contentsChange, this, &TMemo::forgetBytes);
}

void TMemo::forgetBytes(int, int, int) {
    if (!changingItself_) {
        bytes_.reset();
    }
}

bool TMemo::isEmpty() const { return document()->isEmpty(); }

bool TMemo::endsWithLineBreak() const {
    const QTextDocument* doc = document();
    return doc->blockCount() > 1 && doc->lastBlock().length() == 1;
}

void TMemo::appendAtEnd(std::string_view bytes) {
    // Known bytes are put back only once the whole append has gone through.
    std::optional<std::string> known = std::exchange(bytes_, std::nullopt);
    const ChangingItself guard(changingItself_);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    std::string_view rest = bytes;
    const LineData* last = dataOf(cursor.block());
    if (!rest.empty() && rest.front() == '\n' && endsWithLineBreak() && last && last->breakBefore == LineBreak::Cr) {
        // A bare CR at the end and an LF from the new bytes make one CR LF, as in the file.
        setBreakBefore(cursor.block(), LineBreak::CrLf, annotatedBlocks_);
        rest.remove_prefix(1);
    }
    const std::vector<journal::Line> lines = journal::splitLines(rest);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const journal::Line& line = lines[i];
        if (i > 0) {
            cursor.insertBlock();
            setBreakBefore(cursor.block(), lines[i - 1].lineBreak, annotatedBlocks_);
        }
        if (line.text.empty()) {
            continue;
        }
        QTextBlock block = cursor.block();
        const Shown added = shownText(line.text);
        const LineData* before = dataOf(block);
        if (added.faithful && !(before && before->original)) {
            cursor.insertText(added.text);
        } else {
            // The block now stands for its old bytes and the new ones together.
            QByteArray joined = blockBytes(block);
            joined.append(line.text.data(), static_cast<qsizetype>(line.text.size()));
            cursor.insertText(added.text);
            LineData& data = ensureData(block, annotatedBlocks_);
            data.original = std::move(joined);
            data.shownAs = block.text();
        }
    }
    cursor.endEditBlock();
    if (known) {
        known->append(bytes);
        bytes_ = std::move(known);
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

std::string TMemo::text() const {
    if (!bytes_) {
        bytes_ = serialize();
    }
    return *bytes_;
}

std::string TMemo::serialize() const {
    const QTextDocument* doc = document();
    QByteArray bytes;
    if (*annotatedBlocks_ == 0) {
        // Every block is plain text followed by CR LF, and the document already joins its
        // blocks with one separator character.
        // The separator U+2029 encodes as E2 80 A9; no block text holds one, so each of them
        // is a line break. Turning the three bytes into CR LF shrinks the text in place.
        bytes = doc->toRawText().toUtf8();
        constexpr std::string_view kSeparator = "\xE2\x80\xA9";
        const std::string_view encoded(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        std::string out;
        out.reserve(encoded.size());
        std::size_t from = 0;
        for (std::size_t at; (at = encoded.find(kSeparator, from)) != std::string_view::npos; from = at + kSeparator.size()) {
            out.append(encoded.substr(from, at - from));
            out.append(journal::kLineBreak);
        }
        out.append(encoded.substr(from));
        return out;
    } else {
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            if (block != doc->begin()) {
                const LineData* data = dataOf(block);
                LineBreak lineBreak = data ? data->breakBefore : LineBreak::CrLf;
                // An edit that empties the line between a bare CR and a bare LF would bring
                // them together as one CR LF, and a line would vanish on the next load.
                if (lineBreak == LineBreak::Lf && bytes.endsWith('\r')) {
                    lineBreak = LineBreak::CrLf;
                }
                const std::string_view breakBytes = journal::lineBreakBytes(lineBreak);
                bytes.append(breakBytes.data(), static_cast<qsizetype>(breakBytes.size()));
            }
            appendBlockBytes(block, bytes);
        }
    }
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

void TMemo::replaceText(std::string bytes) {
    // The usual journal is well-formed UTF-8 with nothing the document would misread: decode
    // it whole and let the document split it, which is far quicker than line by line.
    std::optional<QString> text = faithfulText(bytes);
    std::vector<std::pair<int, QByteArray>> originals;
    if (!text) {
        text.emplace();
        text->reserve(static_cast<qsizetype>(bytes.size()));
        int number = 0;
        journal::forEachLine(bytes, [&](const journal::Line& line) {
            const Shown shown = shownText(line.text);
            if (!shown.faithful) {
                originals.emplace_back(number, QByteArray(line.text.data(), static_cast<qsizetype>(line.text.size())));
            }
            *text += shown.text;
            if (line.lineBreak != LineBreak::None) {
                *text += QChar::ParagraphSeparator;
            }
            ++number;
        });
    }

    QTextDocument* doc = document();
    bytes_.reset();
    {
        const ChangingItself guard(changingItself_);
        setPlainText(*text);
    }
    int number = 0;
    journal::forEachLine(bytes, [&](const journal::Line& line) {
        ++number;
        if (line.lineBreak != LineBreak::CrLf && line.lineBreak != LineBreak::None) {
            setBreakBefore(doc->findBlockByNumber(number), line.lineBreak, annotatedBlocks_);
        }
    });
    for (auto& [blockNumber, original] : originals) {
        const QTextBlock block = doc->findBlockByNumber(blockNumber);
        LineData& data = ensureData(block, annotatedBlocks_);
        data.original = std::move(original);
        data.shownAs = block.text();
    }
    bytes_ = std::move(bytes);
}
