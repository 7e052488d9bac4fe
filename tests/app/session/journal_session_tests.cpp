// The session alone, with no widget: its history through edits and replacements, what is
// unsaved and said so once, the recorder's state with each step, and a replacement that keeps
// the journal it replaces first or changes nothing.
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <filesystem>
#include <memory>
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

journal::RecorderState runningSince(double startTime) {
    journal::MeasurementStart start;
    start.StartTime = startTime;
    return start;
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
        session.replaceText("saved\r\n");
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
        session.replaceText("saved\r\n");
        QVERIFY(!session.hasUnsavedChanges());
        session.replaceText("other\r\n");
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

        session.replaceText("first\r\n");
        QCOMPARE(session.journalCount(), std::size_t{1}); // the untouched empty journal went
        session.setRecorderState(runningSince(1));
        journal::appendLine(session, "start");
        caret = 4;
        session.replaceText(std::string("\xef\xbb\xbf" "second\r\n"));
        QVERIFY(session.hasByteOrderMark());
        QCOMPARE(session.journalCount(), std::size_t{2});
        session.setRecorderState(std::nullopt);

        session.undo(); // back to the first journal, as it was left
        QCOMPARE(session.text(), std::string("first\r\nstart\r\n"));
        QVERIFY(!session.hasByteOrderMark());
        QVERIFY(session.recorderState() == runningSince(1));
        QCOMPARE(recorder.count(), 1);
        QCOMPARE(shown.last().at(0).toInt(), 4);
        session.undo(); // its append undone: the recorder's state the append was made in
        QCOMPARE(session.text(), std::string("first\r\n"));
        QVERIFY(!session.canUndo());
        session.redo();
        session.redo();
        QCOMPARE(session.text(), std::string("\xef\xbb\xbf" "second\r\n"));
        QVERIFY(session.recorderState() == std::nullopt);
        QVERIFY(!session.canRedo());

        // An edit ends the chance to redo what was undone.
        session.undo();
        typeAtEnd(session, QStringLiteral("z"));
        QVERIFY(!session.canRedo());
        QCOMPARE(session.journalCount(), std::size_t{1});
    }

    // A journal prepared a slice at a time is shown as it was prepared; one dropped, or one whose
    // replaced journal cannot be kept, changes nothing.
    void aPreparedJournalIsShownOrChangesNothing() {
        const testsupport::ScratchDirectory scratch;
        const fs::path versionsDirectory = fs::current_path() / "versions";
        journal::EarlierVersions versions(versionsDirectory, fs::current_path());
        journal::JournalKeeper keeper(versions);

        JournalSession session(JournalSession::plainDocument, {.runPositions = 3});
        session.replaceText("mine\r\n");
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
        session.replaceText("shown\r\n");
        memo.reset();
        journal::appendLine(session, "after");
        session.replaceText("another\r\n");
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
