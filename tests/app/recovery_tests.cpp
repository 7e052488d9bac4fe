/*
 * Checks that unsaved journal text outlives the window that held it, and that its copy on disk
 * goes once it is saved, loaded over or discarded. The tests open TForm1 windows over a fresh
 * scratch directory, change the journal through the Start button or a text cursor, and compare the
 * .journal files with the memo's bytes. Others plant a leftover copy first with leaveOrphan and
 * let offerRecovery find it. Windows of one test share the clock and the directory, so they stand
 * for programs running side by side.
 */
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

#include <functional>

#include "AppTestMain.h"
#include "JournalMemo.h"
#include "RecoveryCopy.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

namespace {

std::string readBytes(const QString& path) { return testsupport::readFile(QFile::encodeName(path).toStdString()); }

} // namespace

class RecoveryTest : public QObject {
    Q_OBJECT

    testsupport::FixedClock clock;
    std::unique_ptr<testsupport::ScratchDirectory> scratch;
    QString directory;

    std::unique_ptr<TForm1> newWindow() {
        auto form = std::make_unique<TForm1>(clock, journal::RegionalSettings{}, directory);
        form->show();
        return form;
    }

    // What a program that died leaves: a copy, and a lock naming a process that is gone.
    void leaveOrphan(const QString& id, const std::string& bytes, bool withLock = true) {
        // init() only names the directory, so it has to be made before the copy is written.
        QDir().mkpath(directory);
        testsupport::writeFile(QFile::encodeName(directory + "/" + id + ".journal").toStdString(), bytes);
        if (withLock) {
            QFile lock(directory + "/" + id + ".lock");
            QVERIFY(lock.open(QIODevice::WriteOnly));
            // QLockFile's own layout: process id, application name, host name, one to a line. The
            // id must belong to no live process, or the copy would count as in use.
            lock.write("2147483600\ntimejournal\n\n"); // no such process
        }
    }

    // Lock files are filtered out, so the count is of journals alone.
    QStringList copies() const { return QDir(directory).entryList({"*.journal"}, QDir::Files); }

private slots:
    void init() {
        scratch = std::make_unique<testsupport::ScratchDirectory>();
        directory = QString::fromStdString((scratch->path() / "recovery").string());
        clock.set(2024, 5, 1, 8, 0, 0);
    }
    void cleanup() { scratch.reset(); }

    void copyFollowsTheJournalUntilSaved() {
        auto form = newWindow();
        const QString copy = form->recoveryCopy().path();
        QVERIFY(!QFile::exists(copy));

        QTest::mouseClick(form->Button1, Qt::LeftButton); // at once after Start
        QVERIFY(QFile::exists(copy));
        QCOMPARE(readBytes(copy), form->Memo1->text());

        QTextCursor cursor(form->Memo1->document());
        // A new cursor stands at position 0, so the note goes in front of the start line.
        cursor.insertText("note ");
        QTRY_COMPARE_WITH_TIMEOUT(readBytes(copy), form->Memo1->text(), 1500); // within a second

        form->MenuItem1Click(); // saved: nothing to recover
        QVERIFY(!QFile::exists(copy));

        cursor.insertText("more ");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy), 1500);
        form->MenuItem2Click(); // loaded: nothing unsaved either
        QVERIFY(!QFile::exists(copy));
    }

    void closingWithDiscardLeavesNothing() {
        auto form = newWindow();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        // Must exist before close(), which returns only after the question has been answered.
        windowtest::BoxAnswerer discard(windowtest::press(QStringLiteral("Не сохранять")));
        QVERIFY(form->close());
        form.reset();
        QVERIFY(copies().isEmpty());
        QVERIFY(RecoveryCopy::orphans(directory).empty());
    }

    void runningProgramsNeverShareOrOfferEachOthersCopies() {
        auto first = newWindow();
        auto second = newWindow();
        QVERIFY(first->recoveryCopy().path() != second->recoveryCopy().path());
        QTest::mouseClick(first->Button1, Qt::LeftButton);
        QTest::mouseClick(second->Button1, Qt::LeftButton);
        // The second click stops this measurement, so the two journals differ and a mixed-up copy
        // would fail the comparisons below.
        QTest::mouseClick(second->Button1, Qt::LeftButton);
        QCOMPARE(copies().size(), 2);
        QCOMPARE(readBytes(first->recoveryCopy().path()), first->Memo1->text());
        QCOMPARE(readBytes(second->recoveryCopy().path()), second->Memo1->text());
        QVERIFY(RecoveryCopy::orphans(directory).empty());
        // A window destroyed with its journal still modified leaves its copy behind, as
        // unsavedChangesOutliveTheWindow shows.
        first->Memo1->document()->setModified(false);
        second->Memo1->document()->setModified(false);
    }

    void unsavedChangesOutliveTheWindow() {
        auto form = newWindow();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        // Taken now because the memo is destroyed with the form.
        const std::string journal = form->Memo1->text();
        form.reset(); // as at a logout, without the close question
        const auto orphans = RecoveryCopy::orphans(directory);
        QCOMPARE(orphans.size(), std::size_t{1});
        QCOMPARE(orphans.front().bytes(), journal);
    }

    void orphanIsRestoredAsUnsaved() {
        // Mixed line ends and a byte that is not valid UTF-8: a restore that normalised or
        // re-encoded the text would not give these bytes back.
        const std::string lost = "lost\r\nbytes \xff kept\n";
        leaveOrphan("12345-deadbeef", lost);
        auto form = newWindow();
        windowtest::BoxAnswerer restore(windowtest::press(QStringLiteral("Восстановить")));
        form->offerRecovery();
        QVERIFY(restore.text.contains(QStringLiteral("Восстановить его?")));
        QCOMPARE(form->Memo1->text(), lost);
        QVERIFY(form->Memo1->document()->isModified());
        // The orphan is gone, and the journal lives on in this program's own copy.
        QCOMPARE(copies(), QStringList{QFileInfo(form->recoveryCopy().path()).fileName()});
        QCOMPARE(readBytes(form->recoveryCopy().path()), lost);
        form->Memo1->document()->setModified(false);
    }

    void declinedOrphanIsRemoved() {
        // Without a lock file, the copy must still be offered as an orphan.
        leaveOrphan("12345-deadbeef", "old", false);
        auto form = newWindow();
        windowtest::BoxAnswerer remove(windowtest::press(QStringLiteral("Удалить")));
        form->offerRecovery();
        QVERIFY(remove.seen);
        QVERIFY(form->Memo1->isEmpty());
        QVERIFY(!form->Memo1->document()->isModified());
        QVERIFY(copies().isEmpty());
    }

    void nothingToOfferAsksNothing() {
        auto other = newWindow(); // alive: its copy is not an orphan
        QTest::mouseClick(other->Button1, Qt::LeftButton);
        auto form = newWindow();
        windowtest::BoxAnswerer any(windowtest::press(QStringLiteral("Восстановить")));
        form->offerRecovery();
        // Runs the event loop briefly, so a question put late would also be seen.
        QTest::qWait(50);
        QVERIFY(!any.seen);
        QVERIFY(form->Memo1->isEmpty());
        other->Memo1->document()->setModified(false);
    }
};

TIMEJOURNAL_TEST_MAIN(RecoveryTest)
#include "recovery_tests.moc"
