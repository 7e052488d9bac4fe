#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppTestMain.h"
#include "journal/Journal.h"
#include "journal/Recorder.h"
#include "session/JournalBuild.h"
#include "session/JournalDocument.h"
#include "session/JournalHistory.h"

namespace {

journal::RecorderState running(double startTime) {
    journal::MeasurementStart start;
    start.StartTime = startTime;
    return start;
}

// What stepReached gives for a step made in `state`.
std::optional<journal::RecorderState> madeIn(const journal::RecorderState& state) { return state; }

// A history over bare documents, told of their edits as the memo tells it.
struct Documents {
    QObject owner;
    int dropped = 0;
    std::unique_ptr<JournalHistory> history;

    explicit Documents(HistoryLimits limits = {}, int runPositions = 3) {
        history = std::make_unique<JournalHistory>([this] { return newDocument(); }, [this] { ++dropped; },
                                                   runPositions, limits);
    }

    QTextDocument* newDocument() {
        auto* doc = new QTextDocument(&owner);
        QObject::connect(doc, &QTextDocument::contentsChange, &owner, [this, doc](int at, int removed, int added) {
            if (doc == history->document()) {
                history->runs().changed(at, removed, added, doc->characterCount());
            }
        });
        QObject::connect(doc, &QTextDocument::undoCommandAdded, &owner, [this, doc] {
            if (doc == history->document()) {
                history->stepAdded();
            }
        });
        return doc;
    }

    // Shows `file` in the shown journal's document, as a load does.
    void show(const std::string& file) { show(splitByteOrderMark(file)); }
    void show(MarkedBytes file) {
        QTextDocument& doc = *history->document();
        const bool blocked = doc.blockSignals(true); // the whole text anew is no edit
        doc.clear();
        std::vector<JournalRuns::Run> runs = JournalBuild(doc, file.body, history->runPositions()).finish();
        doc.blockSignals(blocked);
        history->shownAnew(std::move(runs), file.byteOrderMark);
    }
    void replace(const std::string& file, int caret = 0) {
        history->add(caret, newDocument());
        show(file);
        history->bound();
    }
    // Goes to the journal at `index`, showing it anew if it was kept as bytes alone.
    int moveTo(std::size_t index, int caret = 0) {
        JournalHistory::Reached reached = history->moveTo(index, caret);
        if (reached.body) {
            show(MarkedBytes{history->byteOrderMark(), *reached.body});
        }
        return reached.caret;
    }
    void type(int position, const QString& text) {
        QTextCursor cursor(history->document());
        cursor.setPosition(position);
        cursor.insertText(text);
    }
    void typeAtEnd(const QString& text) {
        QTextCursor cursor(history->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
    void removeAll() {
        QTextCursor cursor(history->document());
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
    }
    std::string text() const { return history->snapshot().joined(); }
};

} // namespace

class HistoryTest : public QObject {
    Q_OBJECT

private slots:
    void startsUntouchedAndSavedEmpty() {
        Documents d;
        QVERIFY(d.history->untouched());
        QCOMPARE(d.history->journalCount(), std::size_t{1});
        QCOMPARE(d.text(), std::string());
        QVERIFY(!d.history->differsFromSaved());
        d.type(0, "a");
        QVERIFY(!d.history->untouched());
        QVERIFY(d.history->differsFromSaved());
    }

    // Each journal keeps its bytes with its mark, its caret and its own undo steps; going
    // back and forth shows each as it was left, and a new journal put in after an earlier
    // one ends the later ones.
    void journalsKeepTheirStateAcrossMoves() {
        Documents d;
        d.show("\xef\xbb\xbf" "one\nx\xff");
        d.type(0, "1");
        d.replace("two\r\n", 3);
        d.replace("three\r", 5);
        QCOMPARE(d.history->journalCount(), std::size_t{3});
        QCOMPARE(d.history->current(), std::size_t{2});

        QCOMPARE(d.moveTo(0, 6), 3);
        QCOMPARE(d.text(), std::string("\xef\xbb\xbf" "1one\nx\xff"));
        QVERIFY(d.history->byteOrderMark());
        QVERIFY(d.history->document()->isUndoAvailable());
        QCOMPARE(d.moveTo(2), 6);
        QCOMPARE(d.text(), std::string("three\r"));
        QCOMPARE(d.moveTo(1), 5);
        QCOMPARE(d.text(), std::string("two\r\n"));

        QCOMPARE(d.dropped, 0);
        d.replace("four");
        QCOMPARE(d.history->journalCount(), std::size_t{3});
        QCOMPARE(d.dropped, 1);
        QCOMPARE(d.moveTo(1), 0);
        QCOMPARE(d.text(), std::string("two\r\n"));
    }

    // Documents of journals far from the one shown go first, and their bytes come back byte
    // for byte, mark and all; past the limit of kept bytes the oldest journals leave.
    void farJournalsKeepTheirBytesWithinTheLimits() {
        HistoryLimits limits;
        limits.liveCharacters = 20;
        limits.keptBytes = 30;
        Documents d(limits);
        std::vector<std::string> files;
        for (int n = 0; n < 4; ++n) {
            files.push_back((n % 2 ? "\xef\xbb\xbf" : "") + std::string("journal ") + std::to_string(n) + "\r\n\xff\n");
            if (n == 0) {
                d.show(files.back());
            } else {
                d.replace(files.back());
            }
        }
        QCOMPARE(d.history->journalCount(), std::size_t{4});
        QCOMPARE(d.history->liveJournalCount(), std::size_t{2}); // the one shown and the one before it
        QVERIFY(d.dropped > 0);
        for (std::size_t n = 4; n-- > 0;) {
            d.moveTo(n);
            QCOMPARE(d.text(), files[n]);
        }

        // Three journals of 13 bytes kept as bytes alone are past the limit.
        limits.liveCharacters = 0;
        Documents tight(limits);
        tight.show(files[0]);
        for (int n = 1; n < 4; ++n) {
            tight.replace(files[static_cast<std::size_t>(n)]);
        }
        QCOMPARE(tight.history->journalCount(), std::size_t{3});
        QCOMPARE(tight.history->current(), std::size_t{2});
        tight.moveTo(0);
        QCOMPARE(tight.text(), files[1]);
    }

    // The journal an edit of the whole replaced keeps its document while it is one undo
    // away, however long: the undo shows it at once. Further away it is bounded as any.
    void aJournalEditedWholeStaysWholeOneUndoAway() {
        HistoryLimits limits;
        limits.liveCharacters = 0;
        Documents d(limits);
        d.show("\xef\xbb\xbf" "a long journal\r\n");
        QTextDocument* whole = d.history->document();
        auto* edited = d.newDocument();
        QTextCursor(edited).insertText(QStringLiteral("x"));
        d.history->addEdited(0, edited);
        d.history->bound();
        QCOMPARE(d.history->liveJournalCount(), std::size_t{2});
        QCOMPARE(d.text(), std::string("\xef\xbb\xbfx")); // the mark is the file's
        d.moveTo(0);
        QCOMPARE(d.history->document(), whole);
        QCOMPARE(d.text(), std::string("\xef\xbb\xbf" "a long journal\r\n"));

        d.moveTo(1);
        d.replace("loaded\r\n");
        QCOMPARE(d.history->liveJournalCount(), std::size_t{1});
        d.moveTo(0);
        QCOMPARE(d.text(), std::string("\xef\xbb\xbf" "a long journal\r\n"));
    }

    // Unsaved is what differs from the bytes last loaded or saved, however the journal got
    // there; saved empty, the journal loses its mark for what is typed next, and an undo to a
    // state that had it brings it back.
    void savedBytesAndTheMark() {
        Documents d;
        d.show("\xef\xbb\xbf" "ab");
        d.history->markSaved();
        QVERIFY(!d.history->differsFromSaved());
        d.type(2, "c");
        QVERIFY(d.history->differsFromSaved());
        d.history->document()->undo();
        QVERIFY(!d.history->differsFromSaved());

        d.removeAll();
        QCOMPARE(d.text(), std::string());
        QVERIFY(d.history->differsFromSaved());
        d.history->markSaved();
        QVERIFY(!d.history->byteOrderMark());
        d.type(0, "n");
        QCOMPARE(d.text(), std::string("n"));
        d.history->document()->undo();
        d.history->stepReached();
        QCOMPARE(d.text(), std::string());
        d.history->document()->undo();
        d.history->stepReached();
        QCOMPARE(d.text(), std::string("\xef\xbb\xbf" "ab"));
        QVERIFY(d.history->differsFromSaved());

        // Another journal of the history is compared with the same saved bytes.
        d.replace("");
        QVERIFY(!d.history->differsFromSaved());
    }

    // The recorder's state comes back with the state of the journal it was set in: across
    // the undo steps of one journal and across journals.
    void theRecorderFollowsTheJournal() {
        Documents d;
        d.show("log\r\n");
        d.typeAtEnd("start\n");
        d.history->setRecorderState(running(1));
        d.typeAtEnd("stop\n");
        d.history->setRecorderState(std::nullopt);
        d.typeAtEnd("start\n");
        d.history->setRecorderState(running(2));

        d.history->document()->undo();
        QVERIFY(d.history->stepReached() == madeIn(std::nullopt));
        d.history->document()->undo();
        QVERIFY(d.history->stepReached() == madeIn(running(1)));
        d.history->followRecorder(running(1));
        d.history->document()->undo();
        QVERIFY(d.history->stepReached() == madeIn(std::nullopt));
        d.history->document()->redo();
        QVERIFY(d.history->stepReached() == madeIn(running(1)));

        d.replace("other\r\n");
        QVERIFY(d.history->recorderState() == running(1)); // a replacement keeps the recorder's state
        d.history->setRecorderState(running(3));
        d.moveTo(0);
        QVERIFY(d.history->recorderState() == running(1));
        d.moveTo(1);
        QVERIFY(d.history->recorderState() == running(3));
    }
};

TIMEJOURNAL_TEST_MAIN(HistoryTest)
#include "journal_history_tests.moc"
