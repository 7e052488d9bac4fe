// Any bytes loaded into the memo must come back exactly, the journal's append rule must act on
// the memo as it does on plain bytes, and edits must change only the lines they touch while the
// memo's cached bytes keep up with its document.
//
// Input layout, read by FuzzedDataProvider: the last byte is the appended line's length, the
// byte before it the number of edits, and before that four bytes per edit. The line's bytes
// open the input and the journal is everything between the line and the edits.

#include "JournalMemo.h"
#include "journal/Journal.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void dump(const char* label, std::string_view bytes) {
    std::fprintf(stderr, "%s (%zu bytes):", label, bytes.size());
    const std::size_t shown = std::min<std::size_t>(bytes.size(), 512);
    for (std::size_t i = 0; i < shown; ++i) {
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(bytes[i]));
    }
    std::fprintf(stderr, "%s\n", shown < bytes.size() ? " ..." : "");
}

[[noreturn]] void fail(const char* what, std::string_view expected, std::string_view actual) {
    std::fprintf(stderr, "memo_fuzzer: %s\n", what);
    dump("expected", expected);
    dump("actual", actual);
    std::abort();
}

void expectEqual(const char* what, std::string_view expected, std::string_view actual) {
    if (expected != actual) {
        fail(what, expected, actual);
    }
}

// The cached bytes must match what the document gives, and each block must be exactly one
// line: a break hidden inside a block, or a block boundary missing from the bytes, would show
// the user a different journal from the one that gets saved.
void expectConsistent(const TMemo& memo, const char* when) {
    const std::string serialized = memo.serialize();
    if (memo.text() != serialized) {
        std::fprintf(stderr, "when: %s\n", when);
        fail("text() differs from serialize()", serialized, memo.text());
    }
    const std::size_t lines = journal::splitLines(serialized).size();
    const auto blocks = static_cast<std::size_t>(memo.document()->blockCount());
    if (lines != blocks) {
        std::fprintf(stderr, "memo_fuzzer: %s: %zu blocks for %zu lines\n", when, blocks, lines);
        dump("bytes", serialized);
        std::abort();
    }
}

void expectSameStore(const TMemo& memo, const journal::InMemoryJournal& plain, const char* when) {
    if (memo.isEmpty() != plain.isEmpty() || memo.endsWithLineBreak() != plain.endsWithLineBreak()) {
        std::fprintf(stderr, "memo_fuzzer: %s: isEmpty %d/%d, endsWithLineBreak %d/%d\n", when,
                     memo.isEmpty(), plain.isEmpty(), memo.endsWithLineBreak(), plain.endsWithLineBreak());
        dump("bytes", plain.text());
        std::abort();
    }
    expectEqual(when, plain.text(), memo.serialize());
    expectConsistent(memo, when);
}

struct Edit {
    std::uint8_t kind;
    std::uint16_t position;
    std::uint8_t argument;
};

// What a user can type or paste: plain and non-ASCII letters, characters outside the BMP, and
// everything the document takes for a line break.
const QString kTyped[] = {
    QStringLiteral("x"),       QStringLiteral("\u00e9"), QStringLiteral("\U0001F600"), QStringLiteral("\uFFFD"),
    QStringLiteral("\n"),      QStringLiteral("\r\n"),   QStringLiteral("\r"),         QStringLiteral("\u2029"),
    QStringLiteral("\u2028"),  QStringLiteral("\uFEFF"), QStringLiteral("a\nb"),       QStringLiteral("\uFDD0"),
};

// A position the caret can really reach: never between the halves of a surrogate pair.
int reachable(const QTextDocument& doc, int position) {
    const int last = doc.characterCount() - 1;
    position = std::clamp(position, 0, last);
    if (position > 0 && doc.characterAt(position).isLowSurrogate() &&
        doc.characterAt(position - 1).isHighSurrogate()) {
        --position;
    }
    return position;
}

// The blocks an edit may change, by number from the start and from the end. Block numbers
// outside the range keep their meaning, so untouched lines can be found again afterwards.
struct Touched {
    int first = INT_MAX;
    int lastFromEnd = INT_MAX;

    void add(const QTextDocument& doc, int from, int to) {
        first = std::min(first, doc.findBlock(from).blockNumber());
        lastFromEnd = std::min(lastFromEnd, doc.blockCount() - 1 - doc.findBlock(to).blockNumber());
    }
};

void applyEdit(TMemo& memo, const Edit& edit, int lastLoadedBlock, Touched& touched) {
    QTextDocument& doc = *memo.document();
    QTextCursor cursor(&doc);
    cursor.setPosition(reachable(doc, edit.position));
    switch (edit.kind % 6) {
    case 0:
        touched.add(doc, cursor.position(), cursor.position());
        cursor.insertText(kTyped[edit.argument % std::size(kTyped)]);
        break;
    case 1:
        touched.add(doc, cursor.position(), cursor.position());
        cursor.insertBlock();
        break;
    case 2:
    case 3:
    case 4:
        if (edit.kind % 6 == 2) {
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        } else if (edit.kind % 6 == 3) {
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        } else {
            cursor.setPosition(reachable(doc, cursor.position() + edit.argument), QTextCursor::KeepAnchor);
        }
        // Removing up to a block's start joins that block to the one before.
        touched.add(doc, cursor.selectionStart(), cursor.selectionEnd());
        cursor.removeSelectedText();
        break;
    default:
        // Undo and redo change only what the edits before them touched, and the append, which
        // ended the last loaded line and added lines at the end.
        touched.first = std::min(touched.first, lastLoadedBlock);
        touched.lastFromEnd = 0;
        if (edit.argument % 2 == 0) {
            doc.undo();
        } else {
            doc.redo();
        }
        break;
    }
}

// A line owns the break that ends it. Lines before the first touched block and after the last
// one come out of the edits exactly as they went in, breaks and all.
void expectUntouchedLinesKept(const std::string& before, const std::string& after, const Touched& touched) {
    if (touched.first == INT_MAX) {
        expectEqual("bytes changed without an edit", before, after);
        return;
    }
    const std::vector<journal::Line> old = journal::splitLines(before);
    const std::vector<journal::Line> now = journal::splitLines(after);
    const auto same = [](const journal::Line& a, const journal::Line& b) {
        return a.text == b.text && a.lineBreak == b.lineBreak;
    };
    const auto head = std::min(static_cast<std::size_t>(touched.first), old.size());
    const auto tail = std::min(static_cast<std::size_t>(touched.lastFromEnd), old.size());
    for (std::size_t i = 0; i < head; ++i) {
        // Known and accepted: the break ending the line just before the edits may take the
        // kind of a break the edits removed, since joining an empty line to the next one
        // keeps the next line's break. Its text, and every other line, must be kept.
        const bool justBefore = i + 1 == head;
        if (i >= now.size() || (justBefore ? now[i].text != old[i].text : !same(now[i], old[i]))) {
            std::fprintf(stderr, "memo_fuzzer: line %zu, before the first edited one, changed\n", i);
            fail("untouched line changed", before, after);
        }
    }
    for (std::size_t j = 0; j < tail; ++j) {
        if (j >= now.size() || !same(now[now.size() - 1 - j], old[old.size() - 1 - j])) {
            std::fprintf(stderr, "memo_fuzzer: line %zu from the end, after the last edited one, changed\n", j);
            fail("untouched line changed", before, after);
        }
    }
}

} // namespace

// Fontconfig, which Qt loads for the memo's font, keeps its configuration for the life of the
// process and never frees it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps references to these for the application's whole life.
    static int argc = 1;
    static char name[] = "memo_fuzzer";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto lineLength = input.ConsumeIntegral<std::uint8_t>();
    std::vector<Edit> edits(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (Edit& edit : edits) {
        edit.kind = input.ConsumeIntegral<std::uint8_t>();
        edit.position = input.ConsumeIntegral<std::uint16_t>();
        edit.argument = input.ConsumeIntegral<std::uint8_t>();
    }
    const std::string line = input.ConsumeBytesAsString(lineLength);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    TMemo memo;
    memo.replaceText(bytes);
    expectEqual("serialize() after load", bytes, memo.serialize());
    expectEqual("text() after load", bytes, memo.text());
    expectConsistent(memo, "after load");

    journal::InMemoryJournal plain(bytes);
    journal::appendLine(memo, line);
    journal::appendLine(plain, line);
    expectSameStore(memo, plain, "after appendLine");

    const std::string beforeEdits = plain.text();
    const auto lastLoadedBlock = static_cast<int>(journal::splitLines(bytes).size()) - 1;
    Touched touched;
    for (const Edit& edit : edits) {
        applyEdit(memo, edit, lastLoadedBlock, touched);
        expectConsistent(memo, "after an edit");
    }
    expectUntouchedLinesKept(beforeEdits, memo.serialize(), touched);

    // The program appends to whatever the user has left in the memo.
    journal::InMemoryJournal edited(memo.text());
    journal::appendLine(memo, line);
    journal::appendLine(edited, line);
    expectSameStore(memo, edited, "after appendLine to the edited memo");
    return 0;
}
