/*
 * Checks that journal bytes survive a round trip through a QTextDocument, which by itself would
 * merge line-break kinds and lose invalid UTF-8. Each journal in the table goes in through
 * JournalBuild, whose finish() fills the document and returns runs pairing document positions with
 * their bytes; documentBytes and JournalRuns then have to give the same bytes back. The later
 * tests start from a built document, append bytes or edit through a cursor, and compare the whole
 * result. The byte-order mark split is tested on plain bytes, with no document involved.
 */
#include <QTextCursor>
#include <QTextDocument>

#include <string>
#include <utility>
#include <vector>

#include "AppTestMain.h"
#include "journal/Journal.h"
#include "session/JournalBuild.h"
#include "session/JournalDocument.h"

namespace {

// The explicit size keeps embedded NULs, where building from the pointer alone would stop at the
// first one. For the NUL entry, 6 counts a, NUL, b, CR, LF and NUL, and leaves out the literal's
// own terminator.
std::string bytes(const char* text, std::size_t size) { return {text, size}; }

// Bytes the document on its own would not give back.
const std::vector<std::pair<const char*, std::string>> kJournals{
    {"empty", ""},
    {"only CR LF", "\r\n"},
    {"CR LF lines", "Опыт 1\r\nОпыт 2\r\n"},
    {"bare LF", "one\ntwo\n"},
    {"bare CR", "one\rtwo\r"},
    {"mixed breaks", "a\r\nb\nc\rd\n\re\r\r\n"},
    {"CR and LF apart", "\r\r\n\n\r"},
    {"no final break", "Опыт\r\nlast"},
    {"byte-order mark as text", "\xef\xbb\xbf" "start\r\n\xef\xbb\xbf" "again"},
    {"NUL", bytes("a\0b\r\n\0", 6)},
    {"line separator", "a\xe2\x80\xa8" "b"},
    {"paragraph separator", "a\xe2\x80\xa9" "b\r\nc"},
    {"frame markers", "a\xef\xb7\x90" "b\xef\xb7\x91"},
    {"outside the basic plane", "\xf0\x9f\x98\x80\r\n"},
    {"invalid UTF-8", "bad \xff\xfe tail\r\n\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82"},
    {"invalid bytes beside breaks", "\xff\r\n\xfe\n\x80\r"},
    {"cut sequence at the end", "\xd0"},
    {"tab and controls", "\t\x01\x1b[0m\x7f\r\n"},
};

// Dereferences the bytes of each run, so it is only for runs that all hold some, as finish()
// returns them; a run whose bytes were reset would be a null dereference here.
std::string joined(const std::vector<JournalRuns::Run>& runs) {
    std::string out;
    for (const JournalRuns::Run& run : runs) {
        out += *run.bytes;
    }
    return out;
}

// The sum has to match characterCount(), which includes the separator Qt keeps after the last
// block: even the empty journal must have runs covering 1 position.
int positionsOf(const std::vector<JournalRuns::Run>& runs) {
    int positions = 0;
    for (const JournalRuns::Run& run : runs) {
        positions += run.positions;
    }
    return positions;
}

} // namespace

class DocumentTest : public QObject {
    Q_OBJECT

private slots:
    // Shown in a document, in slices of any size, every journal comes back byte for byte:
    // gathered from the whole document, from its runs as shown, and from runs gathered anew;
    // each line a line of the document.
    void journalsComeBackByteForByte() {
        for (const auto& [name, journal] : kJournals) {
            // Small slices put the cuts inside CR LF pairs and multi-byte characters, and runs of
            // one position put a run boundary beside each character. The last pair uses the
            // default sizes. Only the first pair names its type; the bare braces after it take
            // theirs from it.
            for (const auto& [runPositions, sliceBytes] : {std::pair<int, std::size_t>{1, 1}, {3, 2},
                                                           {JournalRuns::kPositions, 5},
                                                           {JournalRuns::kPositions, JournalBuild::kSliceBytes}}) {
                const QByteArray where = QByteArray(name) + ", runs of " + QByteArray::number(runPositions) +
                                         ", slices of " + QByteArray::number(qulonglong(sliceBytes));
                QTextDocument document;
                const std::vector<JournalRuns::Run> runs =
                    JournalBuild(document, journal, runPositions, sliceBytes).finish();
                QVERIFY2(documentBytes(document) == journal, where.constData());
                QVERIFY2(joined(runs) == journal, where.constData());
                QVERIFY2(positionsOf(runs) == document.characterCount(), where.constData());
                // A QTextDocument has at least one block, so splitLines must give one line for the
                // empty journal, and an empty last line after a final break.
                QVERIFY2(static_cast<int>(journal::splitLines(journal).size()) == document.blockCount(),
                         where.constData());
                // Filling the document must leave no undo step, or an undo could take the loaded
                // text away.
                QVERIFY2(!document.isUndoAvailable(), where.constData());

                JournalRuns gathered(runPositions);
                // These runs take nothing from the build, so the bytes in the snapshot can only
                // have been gathered from the document by freshenRuns.
                gathered.forget(document.characterCount());
                freshenRuns(document, gathered);
                QVERIFY2(gathered.snapshot().joined() == journal, where.constData());

                // Each run as built holds the bytes its lines gather to on their own, as an
                // edit in it, or in the run before it, has them gathered.
                for (std::size_t i = 0; i < runs.size(); ++i) {
                    // A fresh copy for each round leaves exactly one run stale, so a wrong byte
                    // points to the run named in the message.
                    std::vector<JournalRuns::Run> oneStale = runs;
                    // Only the bytes go; the run keeps its position count, so the stretch of the
                    // document to gather is still known.
                    oneStale[i].bytes.reset();
                    JournalRuns edited(runPositions);
                    edited.reset(std::move(oneStale));
                    freshenRuns(document, edited);
                    QVERIFY2(edited.snapshot().joined() == journal,
                             (where + ", run " + QByteArray::number(qulonglong(i)) + " gathered anew").constData());
                }
            }
        }
    }

    // Bytes appended to any journal make exactly the journal and the bytes, whatever the
    // journal's last line and break.
    void appendedBytesFollowTheJournal() {
        // An LF appended after a bare CR turns two breaks into one: "one\rtwo\r" and "\n" must end
        // in a CR LF. The Cyrillic text begins with the byte 0xD0, which must not complete the cut
        // sequence that ends one of the journals.
        const std::vector<std::string> appended{"\r\n", "\n", "\nnext", "Опыт 3\r\n", "\xff\r", "x"};
        for (const auto& [name, journal] : kJournals) {
            for (const std::string& more : appended) {
                QTextDocument document;
                JournalBuild(document, journal, JournalRuns::kPositions).finish();
                appendJournalBytes(document, more);
                QVERIFY2(documentBytes(document) == journal + more,
                         qPrintable(QString(name) + " + " + QByteArray::fromStdString(more).toHex()));
                // The document's answer must agree with the one taken from the bytes, also when
                // the appended "x" leaves a last line without a break.
                QCOMPARE(endsWithLineBreak(document), journal::endsWithLineBreak(journal + more));
            }
        }
    }

    // Edits keep what the formats say about the characters they did not touch.
    void editsKeepTheBytesOfWhatTheyDidNotTouch_data() {
        // Both from and to are document positions, where a break counts as one even if it is CR
        // LF. In "a\ry\nb" the y lies between 2 and 3.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("after");
        // A character typed beside one shown as U+FFFD takes its format, not its bytes.
        QTest::newRow("typed after an invalid byte") << QByteArray("a\xff" "b") << 2 << 2 << "k"
                                                      << QByteArray("a\xff" "kb");
        QTest::newRow("typed before an invalid byte") << QByteArray("a\xff" "b") << 1 << 1 << "k"
                                                       << QByteArray("ak\xff" "b");
        // Emptying the line between a bare CR and a bare LF must not make them one CR LF.
        QTest::newRow("empty the line between CR and LF") << QByteArray("a\ry\nb") << 2 << 3 << ""
                                                          << QByteArray("a\r\r\nb");
        // Positions 3 to 4 hold the LF alone. Removing it joins the two lines, and the CR before b
        // must stay a CR.
        QTest::newRow("join a LF line to a CR line") << QByteArray("a\rb\nc") << 3 << 4 << ""
                                                     << QByteArray("a\rbc");
    }

    void editsKeepTheBytesOfWhatTheyDidNotTouch() {
        QFETCH(QByteArray, before);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, typed);
        QFETCH(QByteArray, after);
        QTextDocument document;
        JournalBuild(document, before.toStdString(), JournalRuns::kPositions).finish();
        QTextCursor cursor(&document);
        cursor.setPosition(from);
        // Equal positions select nothing, which makes the row a plain insertion; otherwise the
        // range is selected for removal.
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        if (typed.isEmpty()) {
            cursor.removeSelectedText();
        } else {
            cursor.insertText(typed);
        }
        QCOMPARE(QByteArray::fromStdString(documentBytes(document)), after);
    }

    void theMarkIsTheFilesAlone_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("none") << QByteArray("a\r\n") << false << QByteArray("a\r\n");
        QTest::newRow("empty") << QByteArray() << false << QByteArray();
        QTest::newRow("mark and text") << QByteArray("\xef\xbb\xbf" "a") << true << QByteArray("a");
        // A mark with no text after it stays in the body and is not reported as a mark.
        QTest::newRow("nothing but the mark") << QByteArray("\xef\xbb\xbf") << false << QByteArray("\xef\xbb\xbf");
        QTest::newRow("mark later") << QByteArray("a\xef\xbb\xbf") << false << QByteArray("a\xef\xbb\xbf");
    }

    void theMarkIsTheFilesAlone() {
        QFETCH(QByteArray, file);
        QFETCH(bool, mark);
        QFETCH(QByteArray, body);
        // The named string keeps the bytes alive while the split result is read below. Its name
        // hides the helper bytes() in this function.
        const std::string bytes = file.toStdString();
        const MarkedBytes split = splitByteOrderMark(bytes);
        QCOMPARE(split.byteOrderMark, mark);
        // The size is passed along because the body need not end in a NUL and could contain one.
        QCOMPARE(QByteArray(split.body.data(), static_cast<qsizetype>(split.body.size())), body);
    }
};

TIMEJOURNAL_TEST_MAIN(DocumentTest)
#include "journal_document_tests.moc"
