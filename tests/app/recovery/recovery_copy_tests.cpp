#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QTextCursor>
#include <QTimer>

#include <functional>
#include <type_traits>
#include <mutex>
#include <vector>

#include "MemoBytes.h"
#include "AppTestMain.h"
#include "recovery/BackgroundWriter.h"
#include "memo/JournalMemo.h"
#include "recovery/OrphanCopy.h"
#include "recovery/RecoveryCopy.h"
#include "platform/SystemLock.h"
#include "journal/EarlierVersions.h"
#include "journal/PathText.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "watching/JournalWatch.h"
#include "WindowTestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string readBytes(const QString& path) { return testsupport::readFile(path.toStdU16String()); }

// A path the program made, as the toolkit names it.
QString named(const fs::path& path) { return QString::fromStdU16String(path.u16string()); }

// A file's bytes, or a word that no journal here holds when it is absent.
QByteArray onDisk(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(absent)");
}

QByteArray bytesOf(const JournalSession& journal) { return QByteArray::fromStdString(journal.text()); }

// How long a wait for the writer's thread or the copy's timer may take before the test calls
// it hung. Not a figure: a busy machine or a sanitizer build may take seconds.
constexpr int kHungMs = 30000;

// Answers a box with its default button, as Enter does.
void pressDefault(QMessageBox& box) {
    QVERIFY2(box.defaultButton(), "the box has no default button");
    box.defaultButton()->click();
}

// Picks the boxes whose text holds `mark`.
windowtest::BoxAnswerer::Filter holding(const QString& mark) {
    return [mark](const QMessageBox& box) { return box.text().contains(mark); };
}

} // namespace

class RecoveryTest : public QObject {
    Q_OBJECT

    testsupport::FixedClock clock;
    std::unique_ptr<testsupport::ScratchDirectory> scratch;
    fs::path directory;

    std::unique_ptr<TForm1> newWindow() {
        auto form = std::make_unique<TForm1>(clock, journal::RegionalSettings{}, directory);
        form->show();
        return form;
    }

    // What a program that died leaves: a copy, and its lock file, whose system lock is free.
    // Locks of older versions named a process, which may be alive again under that number.
    void leaveOrphan(const QString& id, const std::string& bytes, bool withLock = true) {
        fs::create_directories(directory);
        testsupport::writeFile(directory / (id.toStdString() + ".journal"), bytes);
        if (withLock) {
            QFile lock(named(directory / (id.toStdString() + ".lock")));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(QByteArray::number(QCoreApplication::applicationPid()) + "\ntimejournal\n\n"); // this very one
        }
    }

    // The program dies with its copy up to date, and a new one restores its journal.
    void dieAndRestore(std::unique_ptr<TForm1>& form) {
        form->recoveryCopy().update();
        form.reset();
        form = newWindow();
        windowtest::BoxAnswerer restore(windowtest::press(QStringLiteral("Восстановить")));
        form->offerRecovery();
        QVERIFY(restore.seen);
        QCOMPARE(restore.heard, QStringLiteral("Восстановить журнал?"));
    }

    QStringList copies() const { return QDir(named(directory)).entryList({"*.journal"}, QDir::Files); }

    // A window started in `folder` (made if need be) that dies with `journal` unsaved.
    void dieWithUnsavedJournal(const fs::path& folder, const std::string& journal) {
        fs::create_directories(folder);
        fs::current_path(folder);
        auto form = newWindow();
        memotest::show(form->session(), journal);
        form->recoveryCopy().update();
        form.reset(); // its lock goes, its copy stays
        fs::current_path(scratch->path());
    }

    // As a message shows a folder: bytes that are no text as replacement characters.
    QString shown(const fs::path& folder) const {
        const std::u8string name = folder.u8string();
        return QDir::toNativeSeparators(QString::fromUtf8(reinterpret_cast<const char*>(name.data()),
                                                          static_cast<qsizetype>(name.size())));
    }

private slots:
    void init() {
        scratch = std::make_unique<testsupport::ScratchDirectory>();
        directory = scratch->path() / "data" / "recovery";
        clock.set(2024, 5, 1, 8, 0, 0);
    }
    void cleanup() { scratch.reset(); }

    void copyFollowsTheJournalUntilSaved() {
        auto form = newWindow();
        const QString copy = named(form->recoveryCopy().path());
        QVERIFY(!QFile::exists(copy));

        // Taken at the click itself, not by the timer that follows typing: once the writer
        // is idle, the copy is there.
        QTest::mouseClick(form->Button1, Qt::LeftButton); // Start
        form->recoveryCopy().waitForWrites();
        QCOMPARE(onDisk(copy), bytesOf(form->session()));
        QTest::mouseClick(form->Button1, Qt::LeftButton); // and Stop
        form->recoveryCopy().waitForWrites();
        QCOMPARE(onDisk(copy), bytesOf(form->session()));

        QTextCursor cursor(form->Memo1->document());
        cursor.insertText("note ");
        QTRY_COMPARE_WITH_TIMEOUT(readBytes(copy), form->session().text(), kHungMs); // by the timer

        form->MenuItem1Click(); // saved: nothing to recover
        QVERIFY(!QFile::exists(copy));

        cursor.insertText("more ");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy), kHungMs);
        form->MenuItem2Click(); // loaded: nothing unsaved either
        QVERIFY(!QFile::exists(copy));
    }

    // What a kill leaves: the files on disk as they are, nothing the window would write or
    // remove as it goes. The lock goes with the program, as the system's lock does; a lock
    // held without sharing on Windows could not be copied anyway.
    void kill(std::unique_ptr<TForm1>& form) {
        form->recoveryCopy().waitForWrites();
        std::vector<std::pair<fs::path, std::string>> left;
        for (const fs::directory_entry& file : fs::directory_iterator(directory)) {
            if (file.is_regular_file() && file.path().extension() != ".lock") {
                left.emplace_back(file.path(), testsupport::readFile(file.path()));
            }
        }
        form.reset();
        for (const fs::directory_entry& file : fs::directory_iterator(directory)) {
            if (file.path().extension() != ".lock") {
                fs::remove(file.path());
            }
        }
        for (const auto& [path, bytes] : left) {
            testsupport::writeFile(path, bytes);
        }
    }

    // A running measurement is kept for its folder from Start to Stop, whatever became of its
    // journal: the next start offers it back, the name field and the button as they were, and
    // Stop writes the real time since the Start below its start line, or below the start line
    // written again where the journal no longer ends in it.
    void aRunningMeasurementOutlivesEveryEnd_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("startLineKept");
        QTest::newRow("closed, saved") << "close:Сохранить" << true;
        QTest::newRow("closed, not saved") << "close:Не сохранять" << false;
        QTest::newRow("saved, then closed without a question") << "save,close" << true;
        QTest::newRow("saved, then killed") << "save,kill" << true;
        QTest::newRow("saved, the start line deleted, killed") << "save,clear,kill" << false;
        QTest::newRow("the start line deleted, killed") << "clear,kill" << false;
    }
    void aRunningMeasurementOutlivesEveryEnd() {
        QFETCH(QString, road);
        QFETCH(bool, startLineKept);
        const std::string start = "Отстаивание начало: 5/1/24 8:00:00\r\n";
        {
            auto form = newWindow();
            form->Edit1->setText(QStringLiteral("Отстаивание"));
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            for (const QString& step : road.split(u',')) {
                if (step == "save") {
                    form->MenuItem1Click();
                } else if (step == "clear") {
                    QTest::keySequence(form->Memo1, QKeySequence::SelectAll);
                    QTest::keyClick(form->Memo1, Qt::Key_Delete);
                    form->recoveryCopy().updateSoon(); // as its timer does, a second later
                } else if (step == "kill") {
                    kill(form);
                } else if (step == "close") {
                    QVERIFY(form->close());
                } else if (step.startsWith("close:")) {
                    windowtest::BoxAnswerer answer(windowtest::press(step.mid(6)));
                    QVERIFY(form->close());
                    QVERIFY(answer.seen);
                    QVERIFY2(answer.text.contains(QStringLiteral("Идёт измерение «Отстаивание», 0:00:00.")),
                             qPrintable(answer.text));
                }
            }
        }
        clock.set(2024, 5, 1, 8, 12, 34);
        auto form = newWindow();
        windowtest::BoxAnswerer restore(pressDefault);
        form->offerRecovery();
        QVERIFY(restore.seen);
        QVERIFY2(restore.text.contains(QStringLiteral("Измерение «Отстаивание» идёт с 5/1/24 8:00:00 — 0:12:34.")),
                 qPrintable(restore.text));
        QCOMPARE(form->Button1->text(), QStringLiteral("Stop"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("Отстаивание"));
        QCOMPARE(form->session().text(), startLineKept ? start : std::string());
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->session().text(), start + "            Конец: 5/1/24 8:12:34\r\n"
                                              "            Всего веремни:  0:12:34\r\n");
        form->session().markSaved();
        form.reset();
        // Stopped, it is offered no more.
        QVERIFY(orphanCopiesIn(directory).empty());
        QVERIFY(QDir(named(directory)).entryList({"*.measurement"}, QDir::Files).isEmpty());
    }

    // A measurement restored over research.txt that ends in another procedure's open start
    // (saved while that one ran) stops as itself: its start line written again, and a total
    // that is the difference of its own stamps.
    void aRestoredMeasurementStopsAsItselfUnderAnotherOpenStart() {
        const std::string alpha = "Alpha начало: 5/1/24 8:00:00\r\n";
        {
            auto form = newWindow();
            form->Edit1->setText(QStringLiteral("Alpha"));
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            form->MenuItem1Click();
            clock.set(2024, 5, 1, 8, 0, 5);
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            clock.set(2024, 5, 1, 8, 0, 10);
            form->Edit1->setText(QStringLiteral("Beta"));
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            windowtest::BoxAnswerer discard(windowtest::press(QStringLiteral("Не сохранять")));
            QVERIFY(form->close());
            QVERIFY(discard.seen);
        }
        QCOMPARE(testsupport::readFile("research.txt"), alpha);
        clock.set(2024, 5, 1, 8, 0, 31);
        auto form = newWindow();
        windowtest::BoxAnswerer restore(pressDefault);
        form->offerRecovery();
        QVERIFY2(restore.text.contains(QStringLiteral("Измерение «Beta» идёт с 5/1/24 8:00:10 — 0:00:21.")),
                 qPrintable(restore.text));
        QCOMPARE(form->session().text(), alpha);
        // Its running time is painted beside its own start line alone, not Alpha's.
        QVERIFY(!form->Memo1->runningNote().isEmpty());
        QVERIFY(!form->Memo1->openStartBlock());
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->session().text(), alpha + "Beta начало: 5/1/24 8:00:10\r\n"
                                                 "            Конец: 5/1/24 8:00:31\r\n"
                                                 "            Всего веремни:  0:00:21\r\n");
        form->session().markSaved();
    }

    // Where research.txt cannot be shown any more (a line too long for the window, say), the
    // restored measurement runs on all the same in the window's journal, and the window says
    // why and what Stop will do; Stop writes it whole, and it is offered no more.
    void aRestoreOverAResearchTxtRefusedStillBringsTheMeasurementBack() {
        {
            auto form = newWindow();
            form->Edit1->setText(QStringLiteral("Beta"));
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            windowtest::BoxAnswerer discard(windowtest::press(QStringLiteral("Не сохранять")));
            QVERIFY(form->close());
        }
        const std::string refused = std::string(40 << 10, 'x') + "\r\n";
        testsupport::writeFile("research.txt", refused);
        clock.set(2024, 5, 1, 8, 1, 0);
        auto form = newWindow();
        windowtest::BoxAnswerer restore(pressDefault, holding(QStringLiteral("Восстановить его?")));
        windowtest::BoxAnswerer told(windowtest::press(QMessageBox::Ok), holding(QStringLiteral("не показан")));
        form->offerRecovery();
        QVERIFY(restore.seen);
        QVERIFY(told.seen);
        QVERIFY2(told.text.contains(QStringLiteral("Измерение «Beta» идёт дальше в журнале окна. Stop запишет в него "
                                                   "начало измерения, конец и итог")),
                 qPrintable(told.text));
        QCOMPARE(form->Button1->text(), QStringLiteral("Stop"));
        QVERIFY2(form->windowTitle().startsWith(QStringLiteral("0:01:00 Beta — ")), qPrintable(form->windowTitle()));
        QVERIFY(form->session().isEmpty());
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->session().text(), std::string("Beta начало: 5/1/24 8:00:00\r\n"
                                                     "            Конец: 5/1/24 8:01:00\r\n"
                                                     "            Всего веремни:  0:01:00\r\n"));
        QCOMPARE(testsupport::readFile("research.txt"), refused);
        form->session().markSaved();
        form.reset();
        QVERIFY(orphanCopiesIn(directory).empty());
    }

    void closingWithDiscardLeavesNoJournal() {
        auto form = newWindow();
        QTest::keyClicks(form->Memo1, "typed");
        windowtest::BoxAnswerer discard(windowtest::press(QStringLiteral("Не сохранять")));
        QVERIFY(form->close());
        form.reset();
        QVERIFY(copies().isEmpty());
        QVERIFY(orphanCopiesIn(directory).empty());
    }

    void runningProgramsNeverShareOrOfferEachOthersCopies() {
        auto first = newWindow();
        auto second = newWindow();
        QVERIFY(first->recoveryCopy().path() != second->recoveryCopy().path());
        QTest::mouseClick(first->Button1, Qt::LeftButton);
        QTest::mouseClick(second->Button1, Qt::LeftButton);
        QTest::mouseClick(second->Button1, Qt::LeftButton);
        first->recoveryCopy().waitForWrites();
        second->recoveryCopy().waitForWrites();
        QCOMPARE(onDisk(named(first->recoveryCopy().path())), bytesOf(first->session()));
        QCOMPARE(onDisk(named(second->recoveryCopy().path())), bytesOf(second->session()));
        QCOMPARE(copies().size(), 2);
        QVERIFY(orphanCopiesIn(directory).empty());
        first->session().markSaved();
        second->session().markSaved();
    }

    void unsavedChangesOutliveTheWindow() {
        auto form = newWindow();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        const std::string journal = form->session().text();
        form.reset(); // as at a logout, without the close question
        const auto orphans = orphanCopiesIn(directory);
        QCOMPARE(orphans.size(), std::size_t{1});
        QCOMPARE(orphans.front().bytes(), journal);
    }

    void orphanIsRestoredAsUnsaved() {
        const std::string lost = "lost\r\nbytes \xff kept\n";
        leaveOrphan("12345-deadbeef", lost);
        auto form = newWindow();
        windowtest::BoxAnswerer restore(windowtest::press(QStringLiteral("Восстановить")));
        form->offerRecovery();
        QVERIFY(restore.text.contains(QStringLiteral("Восстановить его?")));
        QCOMPARE(form->session().text(), lost);
        QVERIFY(form->Memo1->document()->isModified());
        // The orphan is gone, and the journal lives on in this program's own copy.
        QCOMPARE(copies(), QStringList{QFileInfo(named(form->recoveryCopy().path())).fileName()});
        QCOMPARE(readBytes(named(form->recoveryCopy().path())), lost);
        form->session().markSaved();
    }

    // Whether a copy's program runs is its system lock alone: held, the copy is left alone,
    // whatever its lock file says; free, it is an orphan.
    void aHeldLockKeepsTheCopyFromBeingOffered() {
        leaveOrphan("32-cafebabe", "still being written\r\n");
        {
            SystemLock held(directory / "32-cafebabe.lock");
            QVERIFY(held.tryLock());
            QVERIFY(orphanCopiesIn(directory).empty());
            SystemLock second(directory / "32-cafebabe.lock");
            QVERIFY(!second.tryLock());
        }
        const auto orphans = orphanCopiesIn(directory);
        QCOMPARE(orphans.size(), std::size_t{1});
        QCOMPARE(orphans.front().bytes(), std::string("still being written\r\n"));
        // While this start holds it, no other start offers it.
        QVERIFY(orphanCopiesIn(directory).empty());
    }

    // A measurement running when the program died runs on in the restored journal: Stop,
    // hours later, writes the end line and the real total.
    void aRunningMeasurementComesBackWithItsJournal() {
        {
            auto form = newWindow();
            QTest::mouseClick(form->Button1, Qt::LeftButton); // Start at 08:00:00
            form->recoveryCopy().update();
        } // dies: the copy and its measurement stay
        clock.set(2024, 5, 1, 10, 30, 15);
        auto form = newWindow();
        windowtest::BoxAnswerer restore(windowtest::press(QStringLiteral("Восстановить")));
        form->offerRecovery();
        QVERIFY(restore.seen);
        QCOMPARE(form->Button1->text(), QStringLiteral("Stop"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
        QCOMPARE(form->session().text(), std::string(" начало: 5/1/24 8:00:00\r\n"
                                                  "            Конец: 5/1/24 10:30:15\r\n"
                                                  "            Всего веремни:  2:30:15\r\n"));
        // Stopped, nothing of it is left beside the copy.
        QVERIFY(QDir(named(directory)).entryList({"*.measurement"}, QDir::Files).isEmpty());
        form->session().markSaved();
    }

    // The end of the session reaches the program as the system's request to quit (on X11 and
    // on Windows alike): it ends at once, asking nothing that nobody is there to answer, and
    // leaves its copy on disk with the running measurement, for the next start to offer.
    void theSessionsEndAsksNothingAndKeepsTheCopy() {
        std::string copied;
        {
            auto form = newWindow();
            QTest::mouseClick(form->Button1, Qt::LeftButton); // Start
            form->Memo1->moveCursor(QTextCursor::End);
            QTest::keyClicks(form->Memo1, "notes");
            // A question answered "stay" would keep the program running: it ends the wait.
            windowtest::BoxAnswerer question([](QMessageBox& box) {
                box.reject();
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
            });
            QTimer::singleShot(0, qApp, [] { QGuiApplication::quit(); });
            QCOMPARE(QCoreApplication::exec(), 0);
            QVERIFY2(!question.seen, qPrintable(question.text));
            copied = form->session().text();
            QCOMPARE(testsupport::readFile(form->recoveryCopy().path()), copied);
        }

        auto next = newWindow();
        windowtest::BoxAnswerer restore(pressDefault);
        next->offerRecovery();
        QVERIFY(restore.seen);
        QCOMPARE(next->session().text(), copied);
        QCOMPARE(next->Button1->text(), QStringLiteral("Stop"));
        next->session().markSaved();
    }

    // "Удалить" keeps the journal among the earlier versions before its copy goes; when it
    // cannot be kept there, the copy stays for the next start.
    void aDeletedOrphanIsKeptAmongTheEarlierVersions() {
        const fs::path versions = directory.parent_path() / "versions";
        fs::create_directories(directory.parent_path());
        testsupport::writeFile(versions, "a file where the versions would go");
        leaveOrphan("12345-deadbeef", "old", false);
        {
            auto form = newWindow();
            windowtest::BoxAnswerer remove(windowtest::press(QStringLiteral("Удалить")));
            QString error;
            try {
                form->offerRecovery();
            } catch (const journal::JournalFileError& e) {
                error = QString::fromUtf8(e.what());
            }
            QCOMPARE(error, QStringLiteral("Не удалось сохранить прежнюю версию журнала. Не удалось создать папку "
                                           "«%1»: на её месте не папка. Резервная копия журнала не удалена.")
                                .arg(named(versions)));
            QVERIFY2(remove.text.contains(QStringLiteral("«Удалить» оставит его среди прежних версий.")),
                     qPrintable(remove.text));
            QCOMPARE(copies().size(), 1);
        }
        fs::remove(versions);
        auto form = newWindow();
        windowtest::BoxAnswerer remove(windowtest::press(QStringLiteral("Удалить")));
        form->offerRecovery();
        QVERIFY(remove.seen);
        QVERIFY(form->session().isEmpty());
        QVERIFY(!form->Memo1->document()->isModified());
        QVERIFY(copies().isEmpty());
        const std::vector<journal::EarlierVersion> kept = form->earlierVersions().list();
        QCOMPARE(kept.size(), std::size_t{1});
        QVERIFY(kept[0].reason == journal::VersionReason::DeletedAtStart);
        QCOMPARE(form->earlierVersions().read(kept[0]), std::string("old"));
    }

    void nothingToOfferAsksNothing() {
        auto other = newWindow(); // alive: its copy is not an orphan
        QTest::mouseClick(other->Button1, Qt::LeftButton);
        auto form = newWindow();
        windowtest::BoxAnswerer any(windowtest::press(QStringLiteral("Восстановить")));
        form->offerRecovery();
        QTest::qWait(50);
        QVERIFY(!any.seen);
        QVERIFY(form->session().isEmpty());
        other->session().markSaved();
    }

    // Copies while typing are written on a thread of their own: one at a time, and of those
    // that wait for it only the newest, which holds everything before it.
    void writerKeepsOnlyTheNewestWaitingWrite() {
        BackgroundWriter writer;
        std::mutex mutex;
        std::vector<int> ran;
        QStringList errors;
        QObject::connect(&writer, &BackgroundWriter::finished, &writer,
                         [&](const QString& error) {
                             const std::lock_guard lock(mutex);
                             errors << error;
                         },
                         Qt::DirectConnection);
        QSemaphore started, release;
        writer.submit([&] {
            started.release();
            release.acquire();
            const std::lock_guard lock(mutex);
            ran.push_back(1);
        });
        QVERIFY(started.tryAcquire(1, 10000)); // the first is in flight
        for (int n = 2; n <= 4; ++n) {
            writer.submit([&, n] {
                const std::lock_guard lock(mutex);
                ran.push_back(n);
            });
        }
        release.release();
        writer.waitUntilIdle();
        const std::lock_guard lock(mutex);
        QCOMPARE(ran, (std::vector<int>{1, 4}));
        QCOMPARE(errors, QStringList({QString(), QString()}));
    }

    // A copy that cannot be written is said once, on the window's thread, however often it
    // fails after that; once it works again, the next failure is news again.
    void failedCopiesAreReportedOnce() {
        auto form = newWindow();
        const QString copy = named(form->recoveryCopy().path());
        QVERIFY(QDir().mkpath(copy + "/taken")); // a directory where the copy goes
        windowtest::BoxAnswerer first(windowtest::press(QMessageBox::Ok));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(first.seen, kHungMs);
        QCOMPARE(first.text, QStringLiteral("Резервная копия несохранённого журнала не записана. Не удалось создать "
                                            "файл «%1». Журнал в окне не изменён; сохраните его, чтобы изменения "
                                            "не пропали.\n\nPress OK to ignore and risk data corruption.\n"
                                            "Press Cancel to kill the program.")
                                 .arg(copy));

        windowtest::BoxAnswerer again(windowtest::press(QMessageBox::Ok));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTextCursor(form->Memo1->document()).insertText("typed ");
        form->recoveryCopy().updateSoon(); // the copy after typing falls due, and fails too
        form->recoveryCopy().waitForWrites();
        QTest::qWait(50); // the failure's report, queued to the window's thread
        QVERIFY2(!again.seen, qPrintable(again.text));

        QVERIFY(QDir(copy).removeRecursively());
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        form->recoveryCopy().waitForWrites();
        QCOMPARE(onDisk(copy), bytesOf(form->session()));
        QVERIFY(!again.seen);
        QVERIFY(QFile::remove(copy));
        QVERIFY(QDir().mkpath(copy + "/taken"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(again.seen, kHungMs);
        form->session().markSaved();
        QVERIFY(QDir(copy).removeRecursively());
    }

    // A copy still being written when the journal becomes unmodified, and one waiting
    // behind it, must not bring the copy back once it is gone.
    void noCopyComesBackOnceNothingIsUnsaved() {
        auto form = newWindow();
        const QString copy = named(form->recoveryCopy().path());
        std::string journal;
        while (journal.size() < (8u << 20)) {
            journal += "Опыт 1 начало: 23.03.2011 09:05:07\r\n";
        }
        memotest::show(form->session(), journal);
        for (int round = 0; round < 3; ++round) {
            form->recoveryCopy().updateSoon(); // in flight
            QTextCursor(form->Memo1->document()).insertText("x");
            form->recoveryCopy().updateSoon(); // waiting
            form->session().markSaved();
            form->recoveryCopy().waitForWrites();
            QTest::qWait(20);
            QVERIFY(!QFile::exists(copy));
            QTextCursor(form->Memo1->document()).insertText("y"); // unsaved again
        }
        form->session().markSaved();
    }

    // Loading over unsaved changes keeps them: one undo brings them back, and they are kept
    // among the earlier versions, which outlive the program; the recovery copy goes, as
    // nothing is unsaved any more.
    void loadOverUnsavedChangesKeepsThem() {
        testsupport::writeFile("research.txt", "loaded\r\n");
        const std::string unsaved = "unsaved \xff\n";
        {
            auto form = newWindow();
            memotest::show(form->session(), unsaved);
            form->recoveryCopy().update();
            form->MenuItem2Click();
            QCOMPARE(form->session().text(), std::string("loaded\r\n"));
            QVERIFY(!form->Memo1->document()->isModified());
            QVERIFY(copies().isEmpty());

            QTest::keySequence(form->Memo1, QKeySequence::Undo);
            QCOMPARE(form->session().text(), unsaved);
            QVERIFY(form->Memo1->document()->isModified());
            form->recoveryCopy().update();
            QCOMPARE(copies().size(), 1);
            QTest::keySequence(form->Memo1, QKeySequence::Redo);
            QCOMPARE(form->session().text(), std::string("loaded\r\n"));
            QVERIFY(!form->Memo1->document()->isModified());
            QVERIFY(copies().isEmpty());
        }

        auto form = newWindow();
        const std::vector<journal::EarlierVersion> versions = form->earlierVersions().list();
        QCOMPARE(versions.size(), std::size_t{1});
        QCOMPARE(form->earlierVersions().read(versions.front()), unsaved);
        QCOMPARE(versions.front().reason, journal::VersionReason::Load);
        // And nothing is offered as if a program had died.
        windowtest::BoxAnswerer unexpected(pressDefault);
        form->offerRecovery();
        QTest::qWait(50);
        QVERIFY(!unexpected.seen);
    }

    // Roads through load, restore, edit, undo, redo and save, step by step: after each step
    // the journal, research.txt, the recovery copy (written at once) and the earlier versions
    // hold exactly the bytes listed. A step is one word: "type:TEXT" at the end of the
    // journal, "backspace", "start" or "stop" (the button), "load", "save", "undo", "redo",
    // "disk:BYTES" (another program writes research.txt), or "die+restore" (the program
    // dies, a new one restores its journal).
    void roadsKeepEveryState_data() {
        QTest::addColumn<QByteArray>("disk");
        QTest::addColumn<QStringList>("steps");
        // Per step: "journal|research.txt|copy|versions, newest first, joined by +"; "-" is none.
        QTest::addColumn<QStringList>("expected");
        // The windows here have the fallback regional settings.
        const QString startLine = QStringLiteral(" начало: 5/1/24 8:00:00\r\n");
        const QString stopLines = QStringLiteral("            Конец: 5/1/24 8:00:00\r\n"
                                                 "            Всего веремни:  0:00:00\r\n");
        QTest::newRow("restore, then undo and redo: the restored journal stays, and its copy")
            << QByteArray("disk line\r\n")
            << QStringList{"load", "type:two hours", "die+restore", "undo", "redo"}
            << QStringList{"disk line\r\n|disk line\r\n|-|-", "disk line\r\ntwo hours|disk line\r\n|disk line\r\ntwo hours|-",
                           "disk line\r\ntwo hours|disk line\r\n|disk line\r\ntwo hours|-",
                           "disk line\r\ntwo hours|disk line\r\n|disk line\r\ntwo hours|-",
                           "disk line\r\ntwo hours|disk line\r\n|disk line\r\ntwo hours|-"};
        QTest::newRow("forgot to load: yesterday's journal is kept on save")
            << QByteArray("yesterday\r\n") << QStringList{"start", "stop", "save"}
            << QStringList{startLine + "|yesterday\r\n|" + startLine + "|-",
                           startLine + stopLines + "|yesterday\r\n|" + startLine + stopLines + "|-",
                           startLine + stopLines + "|" + startLine + stopLines + "|-|yesterday\r\n"};
        // Another writer's change: shown at once while nothing is unsaved, joined below unsaved
        // typing, and joined by a save that comes before the window saw it.
        QTest::newRow("a file changed by another program is shown, then joined")
            << QByteArray("mine\r\n") << QStringList{"load", "disk:theirs\r\n", "type:more", "disk:theirs\r\nand\r\n", "undo", "save"}
            << QStringList{"mine\r\n|mine\r\n|-|-", "theirs\r\n|theirs\r\n|-|-",
                           "theirs\r\nmore|theirs\r\n|theirs\r\nmore|-",
                           "theirs\r\nand\r\nmore|theirs\r\nand\r\n|theirs\r\nand\r\nmore|theirs\r\nmore",
                           "theirs\r\nmore|theirs\r\nand\r\n|theirs\r\nmore|theirs\r\nmore",
                           "theirs\r\nmore|theirs\r\nmore|-|theirs\r\nand\r\n+theirs\r\nmore"};
        QTest::newRow("a save joins what another program wrote before the window saw it")
            << QByteArray("mine\r\n") << QStringList{"load", "type:more", "disk+save:theirs\r\nmine\r\n"}
            << QStringList{"mine\r\n|mine\r\n|-|-", "mine\r\nmore|mine\r\n|mine\r\nmore|-",
                           "theirs\r\nmine\r\nmore|theirs\r\nmine\r\nmore|-|mine\r\nmore"};
        QTest::newRow("unsaved typing under a load is kept, and stays kept after the next save")
            << QByteArray("L1\r\n") << QStringList{"type:E1", "load", "load", "type:x", "save", "undo", "undo"}
            << QStringList{"E1|L1\r\n|E1|-", "L1\r\n|L1\r\n|-|E1", "L1\r\n|L1\r\n|-|E1", "L1\r\nx|L1\r\n|L1\r\nx|E1",
                           "L1\r\nx|L1\r\nx|-|E1", "L1\r\n|L1\r\nx|L1\r\n|E1", "E1|L1\r\nx|E1|E1"};
        QTest::newRow("a Stop is one step; typing deleted again is no change")
            << QByteArray() << QStringList{"start", "save", "stop", "undo", "type:z", "backspace"}
            << QStringList{startLine + "|-|" + startLine + "|-", startLine + "|" + startLine + "|-|-",
                           startLine + stopLines + "|" + startLine + "|" + startLine + stopLines + "|-",
                           startLine + "|" + startLine + "|-|-", startLine + "z|" + startLine + "|" + startLine + "z|-",
                           startLine + "|" + startLine + "|-|-"};
    }

    void roadsKeepEveryState() {
        QFETCH(QByteArray, disk);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        QCOMPARE(steps.size(), expected.size());
        if (!disk.isEmpty()) {
            testsupport::writeFile("research.txt", disk.toStdString());
        }
        auto form = newWindow();
        const auto copyBytes = [&]() -> std::string {
            form->recoveryCopy().update();
            const QStringList all = copies();
            return all.isEmpty() ? "-" : readBytes(named(directory) + "/" + all.front());
        };
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString& step = steps[i];
            const std::string argument = step.section(u':', 1).toStdString();
            if (step.startsWith("type:")) {
                QTest::keySequence(form->Memo1, QKeySequence("Ctrl+End"));
                QTest::keyClicks(form->Memo1, QString::fromStdString(argument));
            } else if (step == "backspace") {
                QTest::keyClick(form->Memo1, Qt::Key_Backspace);
            } else if (step == "start" || step == "stop") {
                QTest::mouseClick(form->Button1, Qt::LeftButton);
            } else if (step == "load") {
                form->MenuItem2Click();
            } else if (step == "save") {
                form->MenuItem1Click();
            } else if (step == "undo") {
                QTest::keySequence(form->Memo1, QKeySequence::Undo);
            } else if (step == "redo") {
                QTest::keySequence(form->Memo1, QKeySequence(QStringLiteral("Ctrl+Y")));
            } else if (step.startsWith("disk:")) {
                testsupport::writeFile("research.txt", argument);
                form->journalWatch().look(); // as its notice or its poll does, a moment later
            } else if (step.startsWith("disk+save:")) {
                testsupport::writeFile("research.txt", argument);
                form->MenuItem1Click(); // before the watch looks
                form->journalWatch().look();
            } else if (step == "die+restore") {
                dieAndRestore(form);
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
            const QStringList want = expected[i].split(u'|');
            const std::string research = fs::exists("research.txt") ? testsupport::readFile("research.txt") : "-";
            std::string versions;
            for (const journal::EarlierVersion& v : form->earlierVersions().list()) {
                versions += (versions.empty() ? "" : "+") + form->earlierVersions().read(v);
            }
            const QString when = QStringLiteral("after step %1 (%2)").arg(i + 1).arg(step);
            QVERIFY2(form->session().text() == want[0].toStdString(), qPrintable(when + ": journal " + QString::fromStdString(form->session().text())));
            QVERIFY2(research == want[1].toStdString(), qPrintable(when + ": research.txt " + QString::fromStdString(research)));
            QVERIFY2(copyBytes() == want[2].toStdString(), qPrintable(when + ": copy " + QString::fromStdString(copyBytes())));
            QVERIFY2(versions == (want[3] == "-" ? std::string() : want[3].toStdString()),
                     qPrintable(when + ": versions " + QString::fromStdString(versions)));
        }
        form->session().markSaved();
    }

    // The button follows the journal's history: each step of a road of Start, Stop, undo, redo,
    // load, a death and its restore, and edits by hand leaves the button, the journal and the
    // measurement kept beside the recovery copy in agreement. A step is "start" or "stop" (the
    // button), "undo", "redo", "load", "die+restore", "clear" (the whole journal deleted by
    // hand) or "at:S" (the clock at 8:00:S).
    void recorderFollowsTheHistory_data() {
        QTest::addColumn<QStringList>("steps");
        // Per step: "caption|journal", with S<s> for a start line at 8:00:<s> and E<e>/<t> for an
        // end at 8:00:<e> with a total of <t> seconds, each on its own line.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a Start undone starts afresh")
            << QStringList{"start", "undo", "at:05", "start"} << QStringList{"Stop|S00", "Start|", "Start|", "Stop|S05"};
        QTest::newRow("a Stop undone stops again from the first start, and redo the same")
            << QStringList{"start", "at:10", "stop", "undo", "at:30", "stop", "undo", "redo"}
            << QStringList{"Stop|S00", "Stop|S00", "Start|S00 E10/10", "Stop|S00", "Stop|S00",
                           "Start|S00 E30/30", "Stop|S00", "Start|S00 E30/30"};
        QTest::newRow("a Start redone runs from its own start")
            << QStringList{"start", "undo", "at:20", "redo", "stop"}
            << QStringList{"Stop|S00", "Start|", "Start|", "Stop|S00", "Start|S00 E20/20"};
        QTest::newRow("across a load and back")
            << QStringList{"start", "load", "undo", "undo", "redo", "redo", "at:07", "stop"}
            << QStringList{"Stop|S00", "Stop|disk", "Stop|S00", "Start|", "Stop|S00", "Stop|disk", "Stop|disk",
                           "Start|disk S00 E07/7"};
        QTest::newRow("a death after an undo restores the button the undo gave")
            << QStringList{"start", "at:03", "stop", "undo", "die+restore", "at:09", "stop"}
            << QStringList{"Stop|S00", "Stop|S00", "Start|S00 E03/3", "Stop|S00", "Stop|S00", "Stop|S00",
                           "Start|S00 E09/9"};
        QTest::newRow("the start line deleted by hand comes back with the end")
            << QStringList{"start", "clear", "at:04", "stop"} << QStringList{"Stop|S00", "Stop|", "Stop|", "Start|S00 E04/4"};
    }

    void recorderFollowsTheHistory() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        QCOMPARE(steps.size(), expected.size());
        testsupport::writeFile("research.txt", "disk\r\n");
        const auto journalOf = [](const QString& shorthand) {
            std::string bytes;
            for (const QString& word : shorthand.split(u' ', Qt::SkipEmptyParts)) {
                if (word == "disk") {
                    bytes += "disk\r\n";
                } else if (word.startsWith('S')) {
                    bytes += " начало: 5/1/24 8:00:" + word.mid(1).toStdString() + "\r\n";
                } else {
                    const QStringList at = word.mid(1).split(u'/');
                    bytes += "            Конец: 5/1/24 8:00:" + at[0].toStdString() + "\r\n" +
                             "            Всего веремни:  0:00:" + at[1].rightJustified(2, u'0').toStdString() + "\r\n";
                }
            }
            return bytes;
        };
        clock.set(2024, 5, 1, 8, 0, 0);
        auto form = newWindow();
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString& step = steps[i];
            if (step == "start" || step == "stop") {
                QTest::mouseClick(form->Button1, Qt::LeftButton);
            } else if (step == "undo") {
                QTest::keySequence(form->Memo1, QKeySequence::Undo);
            } else if (step == "redo") {
                QTest::keySequence(form->Memo1, QKeySequence(QStringLiteral("Ctrl+Y")));
            } else if (step == "load") {
                form->MenuItem2Click();
            } else if (step == "clear") {
                QTest::keySequence(form->Memo1, QKeySequence::SelectAll);
                QTest::keyClick(form->Memo1, Qt::Key_Delete);
            } else if (step.startsWith("at:")) {
                clock.set(2024, 5, 1, 8, 0, step.mid(3).toInt());
            } else if (step == "die+restore") {
                dieAndRestore(form);
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
            const QStringList want = expected[i].split(u'|');
            const QString when = QStringLiteral("after step %1 (%2)").arg(i + 1).arg(step);
            QVERIFY2(form->Button1->text() == want[0], qPrintable(when + ": button " + form->Button1->text()));
            QVERIFY2(form->session().text() == journalOf(want[1]),
                     qPrintable(when + ": journal " + QString::fromStdString(form->session().text())));
            // The measurement beside the copy is there exactly while one runs.
            const bool kept = !QDir(named(directory)).entryList({"*.measurement"}, QDir::Files).isEmpty();
            QVERIFY2(kept == (want[0] == "Stop"), qPrintable(when + ": measurement kept " + QString::number(kept)));
        }
        form->session().markSaved();
    }

    // The user's data folder and the journal's folder named in any script, or, where names
    // are bytes, with bytes that are no UTF-8: the copy is written, a program that died gets its
    // journal back with its running measurement, the question names the folder as it is, and a
    // journal a forgotten load replaces is kept among the earlier versions.
    void foldersOfAnyNameKeepEveryJournal_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("Cyrillic, with a space") << QByteArray("Иван Петров");
        QTest::newRow("Greek") << QByteArray("Ελένη");
        QTest::newRow("accented Latin") << QByteArray("José");
        if constexpr (std::is_same_v<fs::path::value_type, char>) {
            QTest::newRow("bytes that are no UTF-8") << QByteArray("lab \xff\xfe \xe9t\xe9");
        }
    }
    void foldersOfAnyNameKeepEveryJournal() {
        QFETCH(QByteArray, name);
        const fs::path folderName = journal::pathFromBytes(std::string_view(name.constData(), name.size()));
        const fs::path data = scratch->path() / "Users" / folderName / "AppData";
        const fs::path folder = scratch->path() / "work" / folderName;
        directory = data / "recovery";
        fs::create_directories(folder);
        fs::current_path(folder);
        testsupport::writeFile("research.txt", "on disk\r\n");
        std::string unsaved;
        {
            auto form = newWindow();
            memotest::show(form->session(), "typed \xff\r\n");
            QTest::mouseClick(form->Button1, Qt::LeftButton); // Start
            form->recoveryCopy().waitForWrites();
            unsaved = form->session().text();
            QCOMPARE(testsupport::readFile(form->recoveryCopy().path()), unsaved);
        } // dies: its copy and the running measurement stay

        auto form = newWindow();
        windowtest::BoxAnswerer restore(pressDefault);
        form->offerRecovery();
        QVERIFY(restore.seen);
        QVERIFY2(restore.text.contains(QStringLiteral("Папка: ") + shown(folder) + QStringLiteral("\n")),
                 qPrintable(restore.text));
        QCOMPARE(form->session().text(), unsaved);
        QCOMPARE(form->Button1->text(), QStringLiteral("Stop"));

        windowtest::BoxAnswerer noError(pressDefault);
        form->MenuItem2->trigger(); // Загрузить, over the restored journal
        QVERIFY2(!noError.seen, qPrintable(noError.text));
        QCOMPARE(form->session().text(), std::string("on disk\r\n"));
        const journal::EarlierVersions versions(data / "versions", folder);
        const std::vector<journal::EarlierVersion> kept = versions.list();
        QCOMPARE(kept.size(), std::size_t{1});
        QCOMPARE(versions.read(kept.front()), unsaved);
        QVERIFY(fs::equivalent(kept.front().folder, folder));
        form->session().markSaved();
    }

    // A journal goes back only into the folder it was written for: elsewhere it is named,
    // never restored, and the folder's own research.txt stays as it was.
    void copyIsOfferedOnlyInItsOwnFolder() {
        // Any folder name at all, not only UTF-8 ones.
        const fs::path x = scratch->path() / "lab \xff x";
        const fs::path y = scratch->path() / "y";
        const std::string journalOfX = "X1\r\nX2 \xff\r\nX3\r\n";
        dieWithUnsavedJournal(x, journalOfX);

        fs::create_directories(y);
        fs::current_path(y);
        testsupport::writeFile("research.txt", "Y's own journal\r\n");
        {
            auto form = newWindow();
            windowtest::BoxAnswerer answer(pressDefault);
            form->offerRecovery();
            QVERIFY(answer.seen);
            QVERIFY(!answer.text.contains(QStringLiteral("Восстановить его?")));
            QVERIFY2(answer.text.contains(shown(x)), qPrintable(answer.text));
            QVERIFY(form->session().isEmpty());
            QVERIFY(!form->Memo1->document()->isModified());
        }
        QCOMPARE(testsupport::readFile("research.txt"), std::string("Y's own journal\r\n"));

        // Y's own copy is offered; X's was named at the start before, and is not named again.
        dieWithUnsavedJournal(y, "Y1\r\n");
        fs::current_path(y);
        {
            auto form = newWindow();
            windowtest::BoxAnswerer later(windowtest::press(QStringLiteral("Позже")));
            form->offerRecovery();
            QVERIFY(later.text.contains(QStringLiteral("Папка: ") + shown(y) + QStringLiteral("\n")));
            QVERIFY(later.text.contains(QStringLiteral("    Y1")));
            QVERIFY(!later.text.contains(QStringLiteral("других папках")));
            QVERIFY(!later.text.contains(QStringLiteral("X1")));
        }
        // A copy of another program that dies in X later is news, and named once.
        dieWithUnsavedJournal(x, "X again\r\n");
        fs::current_path(scratch->path() / "y");
        for (const bool named : {true, false}) {
            auto form = newWindow();
            windowtest::BoxAnswerer later(windowtest::press(QStringLiteral("Позже")));
            form->offerRecovery();
            QCOMPARE(later.text.contains(QStringLiteral("других папках")), named);
        }

        fs::current_path(x);
        auto form = newWindow();
        windowtest::BoxAnswerer removeNewer(windowtest::press(QStringLiteral("Удалить")), holding(QStringLiteral("X again")));
        windowtest::BoxAnswerer restore(windowtest::press(QStringLiteral("Восстановить")), holding(QStringLiteral("X3")));
        form->offerRecovery();
        QVERIFY(restore.seen);
        QVERIFY(restore.text.contains(QStringLiteral("    X2 \uFFFD\n    X3")));
        QCOMPARE(form->session().text(), journalOfX);
        QVERIFY(form->Memo1->document()->isModified());
        fs::current_path(scratch->path());
    }

    // Copies of one folder come one after another, newest first, each with its own last lines.
    void copiesOfOneFolderAreToldApart() {
        const fs::path x = scratch->path() / "x";
        std::string older;
        for (int line = 1; line <= 7; ++line) {
            older += "older " + std::to_string(line) + "\r\n";
        }
        dieWithUnsavedJournal(x, older);
        dieWithUnsavedJournal(x, "newer\r\n");
        for (const QString& copy : copies()) { // the clock may not tell them apart by itself
            QFile file(named(directory) + "/" + copy);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const bool isOlder = readBytes(file.fileName()) == older;
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(isOlder ? -3600 : 0),
                                     QFileDevice::FileModificationTime));
        }

        fs::current_path(x);
        auto form = newWindow();
        QStringList order;
        windowtest::BoxAnswerer removeNewer(
            [&](QMessageBox& box) {
                order << "newer";
                windowtest::press(QStringLiteral("Удалить"))(box);
            },
            holding(QStringLiteral("    newer")));
        windowtest::BoxAnswerer keepOlder(
            [&](QMessageBox& box) {
                order << "older";
                windowtest::press(QStringLiteral("Позже"))(box);
            },
            holding(QStringLiteral("    older 7")));
        form->offerRecovery();
        QCOMPARE(order, (QStringList{"newer", "older"}));
        QVERIFY2(removeNewer.text.contains(QStringLiteral("Таких журналов в этой папке: 2, это 1-й.")),
                 qPrintable(removeNewer.text));
        // Five lines at most, the last ones.
        QVERIFY(keepOlder.text.contains(QStringLiteral("    older 3\n")));
        QVERIFY(!keepOlder.text.contains(QStringLiteral("    older 2\n")));
        QVERIFY(keepOlder.text.contains(QStringLiteral("Папка: ") + shown(x)));
        QCOMPARE(copies().size(), 1);
        fs::current_path(scratch->path());
    }

    // A copy of an older version names no folder; a copy whose folder is gone is offered
    // anywhere with its folder named, but only restored on purpose.
    void copiesWithoutTheirFolder() {
        leaveOrphan("12345-deadbeef", "old version\r\n");
        {
            auto form = newWindow();
            windowtest::BoxAnswerer restore(pressDefault);
            form->offerRecovery();
            QVERIFY(restore.text.contains(QStringLiteral("Папка: неизвестна")));
            QCOMPARE(form->session().text(), std::string("old version\r\n"));
            form->session().markSaved();
        }
        QVERIFY(copies().isEmpty());

        const fs::path gone = scratch->path() / "gone";
        dieWithUnsavedJournal(gone, "from a folder that is gone\r\n");
        fs::remove_all(gone);
        auto form = newWindow();
        windowtest::BoxAnswerer later(pressDefault);
        form->offerRecovery();
        QVERIFY(later.text.contains(shown(gone) + QStringLiteral(" (этой папки больше нет)")));
        QVERIFY(form->session().isEmpty());
        QCOMPARE(copies().size(), 1); // kept for later
    }
};

TIMEJOURNAL_TEST_MAIN(RecoveryTest)
#include "recovery_copy_tests.moc"
