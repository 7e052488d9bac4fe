#include "JournalMemo.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>

using journal::LineBreak;

namespace {

constexpr char16_t kBlockSeparators[] = {u'\u2029', u'\uFDD0', u'\uFDD1'};

bool hasBlockSeparator(QStringView text) {
    for (char16_t c : kBlockSeparators) {
        if (text.contains(QChar(c))) {
            return true;
        }
    }
    return false;
}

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

// The text that shows `bytes` in the document. Invalid sequences become U+FFFD and block
// separators inside the line become U+FFFD too, so that the block structure stays the
// line structure. A leading byte-order mark is kept as a character.
Shown shownText(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    bool faithful = !decoder.hasError();
    if (hasBlockSeparator(text)) {
        faithful = false;
        for (char16_t c : kBlockSeparators) {
            text.replace(QChar(c), QChar::ReplacementCharacter);
        }
    }
    return {std::move(text), faithful};
}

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
}

bool TMemo::isEmpty() const { return document()->isEmpty(); }

bool TMemo::endsWithLineBreak() const {
    const QTextDocument* doc = document();
    return doc->blockCount() > 1 && doc->lastBlock().length() == 1;
}

void TMemo::appendAtEnd(std::string_view bytes) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    const std::vector<journal::Line> lines = journal::splitLines(bytes);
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
    setTextCursor(cursor);
    ensureCursorVisible();
}

std::string TMemo::text() const {
    const QTextDocument* doc = document();
    QByteArray bytes;
    if (*annotatedBlocks_ == 0) {
        // Every block is plain text followed by CR LF, and the document already joins its
        // blocks with one separator character.
        QString raw = doc->toRawText();
        raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
        bytes = raw.toUtf8();
    } else {
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            if (block != doc->begin()) {
                const LineData* data = dataOf(block);
                const std::string_view lineBreak =
                    journal::lineBreakBytes(data ? data->breakBefore : LineBreak::CrLf);
                bytes.append(lineBreak.data(), static_cast<qsizetype>(lineBreak.size()));
            }
            appendBlockBytes(block, bytes);
        }
    }
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

void TMemo::replaceText(std::string bytes) {
    const std::vector<journal::Line> lines = journal::splitLines(bytes);

    // The usual journal is valid UTF-8 with nothing the document would misread: decode it
    // whole and let the document split it, which is far quicker than line by line.
    Shown whole = shownText(bytes);
    std::vector<std::pair<int, QByteArray>> originals;
    if (!whole.faithful) {
        whole.text.clear();
        whole.text.reserve(static_cast<qsizetype>(bytes.size()));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Shown line = shownText(lines[i].text);
            if (!line.faithful) {
                originals.emplace_back(static_cast<int>(i),
                                       QByteArray(lines[i].text.data(), static_cast<qsizetype>(lines[i].text.size())));
            }
            whole.text += line.text;
            if (lines[i].lineBreak != LineBreak::None) {
                whole.text += QChar::ParagraphSeparator;
            }
        }
    }

    QTextDocument* doc = document();
    setPlainText(whole.text);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].lineBreak != LineBreak::CrLf) {
            setBreakBefore(doc->findBlockByNumber(static_cast<int>(i + 1)), lines[i].lineBreak, annotatedBlocks_);
        }
    }
    for (auto& [number, original] : originals) {
        const QTextBlock block = doc->findBlockByNumber(number);
        LineData& data = ensureData(block, annotatedBlocks_);
        data.original = std::move(original);
        data.shownAs = block.text();
    }
}
