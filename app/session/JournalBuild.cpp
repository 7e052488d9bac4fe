#include "JournalBuild.h"

#include "FilledLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the slice that starts at `from` ends: after the first line break from `want` bytes
// on; in a line longer than that, where a character begins and not between a CR and an LF.
std::size_t sliceEnd(std::string_view body, std::size_t from, std::size_t want) {
    if (body.size() - from <= want) {
        return body.size();
    }
    const std::size_t target = from + want;
    const std::size_t limit = std::min(body.size(), target + want);
    for (std::size_t i = target; i < limit; ++i) {
        if (body[i] == '\n' || (body[i] == '\r' && (i + 1 == body.size() || body[i + 1] != '\n'))) {
            return i + 1;
        }
    }
    std::size_t cut = target;
    // Past four bytes that all continue a character, none of them belongs to a valid one.
    for (int k = 0; k < 4 && cut < body.size() && continuesCharacter(body[cut]); ++k) {
        ++cut;
    }
    if (cut < body.size() && body[cut - 1] == '\r' && body[cut] == '\n') {
        ++cut; // a CR LF stays whole
    }
    return cut;
}

} // namespace

JournalBuild::JournalBuild(QTextDocument& document, std::string_view body, int runPositions, std::size_t sliceBytes)
    : document_(document), body_(body), runPositions_(runPositions), sliceBytes_(std::max<std::size_t>(sliceBytes, 1)) {
    if (!done()) {
        document_.setUndoRedoEnabled(false);
        filling(true);
    }
}

void JournalBuild::step() {
    if (done()) {
        return;
    }
    const std::size_t end = sliceEnd(body_, at_, sliceBytes_);
    const std::string_view slice = body_.substr(at_, end - at_);
    ShownJournal shown = shownJournal(slice, runPositions_);
    // The slice goes at the end, in the last line, which the slice before may have left open.
    const int base = document_.characterCount() - 1;
    QTextCursor cursor(&document_);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shown.text, QTextCharFormat());
    for (auto& [position, lineBreak] : shown.breaks) {
        position += base;
    }
    for (ShownJournal::Replacement& r : shown.replacements) {
        r.offset += base;
    }
    markShownJournal(document_, shown);
    for (const ShownJournal::Cut& cut : shown.cuts) {
        endRun({cut.offset + at_, cut.position + base});
    }
    // A slice that ends with a line break ends a run. Like every run but the first, the next
    // one starts with the break before its first line: the bytes of the break are its own.
    const int after = document_.characterCount() - 1;
    if (end < body_.size() && (body_[end - 1] == '\n' || body_[end - 1] == '\r') && runStart_.position != after) {
        const bool crLf = body_[end - 1] == '\n' && end >= 2 && body_[end - 2] == '\r';
        endRun({end - (crLf ? 2 : 1), after});
    }
    at_ = end;
    if (done()) {
        document_.setUndoRedoEnabled(true);
        filling(false);
    }
}

void JournalBuild::filling(bool filling) {
    if (auto* layout = dynamic_cast<FilledLayout*>(document_.documentLayout())) {
        layout->setFilling(filling);
    }
}

void JournalBuild::endRun(ShownJournal::Cut next) {
    runs_.push_back({next.position - runStart_.position, std::make_shared<const std::string>(body_.substr(
                                                              runStart_.offset, next.offset - runStart_.offset))});
    runStart_ = next;
}

std::vector<JournalRuns::Run> JournalBuild::finish() {
    while (!done()) {
        step();
    }
    document_.setUndoRedoEnabled(true);
    std::vector<JournalRuns::Run> runs = std::move(runs_);
    runs.push_back({document_.characterCount() - runStart_.position,
                    std::make_shared<const std::string>(body_.substr(runStart_.offset))});
    return runs;
}

double JournalBuild::progress() const {
    return body_.empty() ? 1.0 : static_cast<double>(at_) / static_cast<double>(body_.size());
}

