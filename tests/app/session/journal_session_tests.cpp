// The session alone, with no widget: its history through edits and replacements, what is
// unsaved and said so once, the recorder's state with each step, and a replacement that keeps
// the journal it replaces first or changes nothing.
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "AppTestMain.h"
#include "MemoBytes.h"
#include "TestSupport.h"
#include "journal/EarlierVersions.h"
#include "journal/JournalFile.h"
#include "journal/JournalKeeper.h"
#include "memo/JournalMemo.h"
#include "session/JournalSession.h"

namespace fs = std::filesystem;

namespace {

// Eight o'clock and `second` seconds, on a day of May 2024.
journal::ClockReading at(unsigned second) {
    return {{2024, 5, 1}, {8, 0, second, 0}, journal::Instant(std::chrono::seconds(1714550400 + second))};
}

// Types `text` at the end of the journal shown, as a view's typing does.
void typeAtEnd(JournalSession& session, const QString& text) {
    QTextCursor end(session.document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

} // namespace

class SessionTest : public QObject {
    Q_OBJECT

private slots:
    // Unsaved is what differs from the bytes last loaded or saved, however the journal got
    // there, and each change of it is said once.
    void unsavedIsWhatDiffersFromTheSavedBytes() {
        JournalSession session;
        QSignalSpy modified(&session, &JournalSession::modifiedChanged);
        memotest::show(session, "saved\r\n");
        session.markSaved();
        QVERIFY(!session.hasUnsavedChanges());
        modified.clear();

        typeAtEnd(session, QStringLiteral("x"));
        QVERIFY(session.hasUnsavedChanges());
        QCOMPARE(session.text(), std::string("saved\r\nx"));
        session.undo();
        QCOMPARE(session.text(), std::string("saved\r\n"));
        QVERIFY(!session.hasUnsavedChanges());
        session.redo();
        QVERIFY(session.hasUnsavedChanges());
        QCOMPARE(modified.count(), 3);

        // Typed and deleted again is no change; a replacement with the saved bytes is none either.
        session.undo();
        typeAtEnd(session, QStringLiteral("y"));
        QTextCursor last(session.document());
        last.movePosition(QTextCursor::End);
        last.deletePreviousChar();
        QVERIFY(!session.hasUnsavedChanges());
        memotest::show(session, "saved\r\n");
        QVERIFY(!session.hasUnsavedChanges());
        memotest::show(session, "other\r\n");
        QVERIFY(session.hasUnsavedChanges());
        session.markSaved();
        QVERIFY(!session.hasUnsavedChanges());
        QCOMPARE(memotest::serialize(session), std::string("other\r\n"));
    }

    // Undo and redo reach across replacements, each journal with its own steps, its byte-order
    // mark and the recorder's state it was made in; the caret comes back where it was left.
    void oneHistoryThroughReplacements() {
        JournalSession session;
        int caret = 0;
        session.setCaretSource([&caret] { return caret; });
        QSignalSpy shown(&session, &JournalSession::documentShown);
        QSignalSpy recorder(&session, &JournalSession::recorderStateChanged);

        memotest::show(session, "first\r\n");
        QCOMPARE(session.journalCount(), std::size_t{1}); // the untouched empty journal went
        session.start("a", at(1));
        const journal::RecorderState running = session.recorderState();
        const std::string started = session.text();
        caret = 4;
        memotest::show(session, std::string("\xef\xbb\xbf" "second\r\n"));
        QVERIFY(session.hasByteOrderMark());
        QCOMPARE(session.journalCount(), std::size_t{2});
        QVERIFY(session.recorderState() == running); // a replacement goes on measuring
        session.stop(at(3));
        const std::string stopped = session.text();
        QCOMPARE(recorder.count(), 2);

        session.undo(); // the Stop undone: measuring again
        QCOMPARE(session.text(), std::string("\xef\xbb\xbf" "second\r\n"));
        QVERIFY(session.recorderState() == running);
        session.undo(); // back to the first journal, as it was left
        QCOMPARE(session.text(), started);
        QVERIFY(!session.hasByteOrderMark());
        QVERIFY(session.recorderState() == running);
        QCOMPARE(recorder.count(), 3);
        QCOMPARE(shown.last().at(0).toInt(), 4);
        session.undo(); // the Start undone: the state before it
        QCOMPARE(session.text(), std::string("first\r\n"));
        QVERIFY(!session.measuring());
        QVERIFY(!session.canUndo());
        session.redo();
        QVERIFY(session.recorderState() == running);
        session.redo();
        session.redo();
        QCOMPARE(session.text(), stopped);
        QVERIFY(!session.measuring());
        QVERIFY(!session.canRedo());
        QCOMPARE(recorder.count(), 6);

        // An edit ends the chance to redo what was undone.
        session.undo();
        session.undo();
        typeAtEnd(session, QStringLiteral("z"));
        QVERIFY(!session.canRedo());
        QCOMPARE(session.journalCount(), std::size_t{1});
    }

    // The work in hand: a Start and a Stop each write their lines and change the state in one
    // step, said once; a Stop with nothing running is its caller's fault and writes nothing; a
    // measurement resumed after a crash is said too; the last start's values outlive its stop.
    void startAndStopAreOneStepEach() {
        JournalSession session;
        QSignalSpy recorder(&session, &JournalSession::recorderStateChanged);
        QSignalSpy changed(&session, &JournalSession::journalChanged);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, session.stop(at(0)));
        QCOMPARE(session.text(), std::string());
        QVERIFY_THROWS_EXCEPTION(std::length_error,
                                 session.start(std::string(journal::kLongestProcedureName + 1, 'n'), at(0)));
        QCOMPARE(session.text(), std::string());
        QCOMPARE(recorder.count(), 0);

        session.start("Опыт", at(5));
        QCOMPARE(session.text(), std::string("Опыт начало: 5/1/24 8:00:05\r\n"));
        QCOMPARE(session.startTime(), journal::clockTimeValue({8, 0, 5, 0}));
        QCOMPARE(recorder.count(), 1);
        QCOMPARE(changed.count(), 1);
        const journal::MeasurementStart ended = session.stop(at(9));
        QCOMPARE(journal::procedureNameOf(ended), std::string("Опыт"));
        QVERIFY(!session.measuring());
        QCOMPARE(session.startDate(), journal::clockDateValue({2024, 5, 1}));
        QCOMPARE(session.startTime(), journal::clockTimeValue({8, 0, 5, 0}));
        QCOMPARE(recorder.count(), 2);
        QCOMPARE(changed.count(), 2);

        session.resume(ended);
        QVERIFY(session.recorderState() == ended);
        session.resume(ended); // no change, nothing said
        QCOMPARE(recorder.count(), 3);
        // The Stop's lines go below its start, which is still the open one: the Stop undone.
        session.undo();
        QCOMPARE(session.text(), std::string("Опыт начало: 5/1/24 8:00:05\r\n"));
        QVERIFY(session.recorderState() == ended);
        QCOMPARE(recorder.count(), 3);
    }

    // A journal prepared a slice at a time is shown as it was prepared; one dropped, or one whose
    // replaced journal cannot be kept, changes nothing.
    void aPreparedJournalIsShownOrChangesNothing() {
        const testsupport::ScratchDirectory scratch;
        const fs::path versionsDirectory = fs::current_path() / "versions";
        journal::EarlierVersions versions(versionsDirectory, fs::current_path());
        journal::JournalKeeper keeper(versions);

        JournalSession session(JournalSession::plainDocument, {.runPositions = 3});
        memotest::show(session, "mine\r\n");
        session.markSaved();
        typeAtEnd(session, QStringLiteral("unsaved"));
        QSignalSpy changed(&session, &JournalSession::journalChanged);

        session.prepare(std::string(5000, 'a'));
        QCOMPARE(session.text(), std::string("mine\r\nunsaved"));
        QCOMPARE(changed.count(), 0);

        // The versions cannot be kept where a file stands in their place.
        testsupport::writeFile(versionsDirectory, "in the way");
        std::unique_ptr<JournalSession::Preparation> blocked = session.prepare("theirs\r\n");
        QVERIFY_THROWS_EXCEPTION(journal::JournalFileError,
                                 session.replace(std::move(blocked), keeper, journal::VersionReason::Load));
        QCOMPARE(session.text(), std::string("mine\r\nunsaved"));
        QVERIFY(session.hasUnsavedChanges());
        QCOMPARE(changed.count(), 0);
        fs::remove(versionsDirectory);

        std::unique_ptr<JournalSession::Preparation> prepared = session.prepare("theirs\r\nline two\r\n");
        while (!prepared->done()) {
            prepared->step();
        }
        session.replace(std::move(prepared), keeper, journal::VersionReason::Load);
        QCOMPARE(session.text(), std::string("theirs\r\nline two\r\n"));
        QCOMPARE(memotest::serialize(session), std::string("theirs\r\nline two\r\n"));
        QCOMPARE(versions.list().size(), std::size_t{1});
        QCOMPARE(versions.list().front().reason, journal::VersionReason::Load);
        QVERIFY(session.hasUnsavedChanges());
        session.undo();
        QCOMPARE(session.text(), std::string("mine\r\nunsaved"));
        session.markSaved();
    }

    // A session may outlive the memo that showed it, and goes on without it.
    void aSessionMayOutliveItsMemo() {
        auto memo = std::make_unique<TMemo>();
        JournalSession session(memo->documentMaker());
        memo->showSession(session);
        memo->resize(200, 100);
        memotest::show(session, "shown\r\n");
        memo.reset();
        journal::appendLine(session, "after");
        memotest::show(session, "another\r\n");
        session.undo();
        QCOMPARE(session.text(), std::string("shown\r\nafter\r\n"));
        session.markSaved();
    }

    // The program may end while a long journal is prepared: the preparation then outlives the
    // session that took its document with it.
    void aPreparationMayOutliveItsSession() {
        std::unique_ptr<JournalSession::Preparation> late;
        {
            JournalSession gone;
            late = gone.prepare(std::string(5000, 'b'));
            late->step();
        }
        late.reset();
    }
};

TIMEJOURNAL_TEST_MAIN(SessionTest)
#include "journal_session_tests.moc"
