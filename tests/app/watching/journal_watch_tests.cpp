// Other writers of research.txt, seen by the window at once: another program that renames a
// new file over it, rewrites it or appends to it, and a second window in the same folder.
// A window with nothing unsaved shows what they wrote; one with unsaved changes joins it into
// its own journal; either is one step to undo, said in the notice line.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "AppTestMain.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "memo/JournalMemo.h"
#include "session/JournalSession.h"
#include "watching/ChangeNotice.h"
#include "watching/JournalWatch.h"
#include "platform/FilePath.h"
#include "journal/EarlierVersions.h"

namespace fs = std::filesystem;

namespace {

// Long enough for the poll on a loaded machine; the system's notice comes far sooner.
constexpr int kSeenMs = 30000;

enum class Way { RenamedOver, Rewritten, Appended };

// Writes `bytes` to research.txt as another program would: a new file renamed over it, the
// file itself rewritten, or the new end appended to it (`bytes` then begin with what it holds).
void writeAsAnotherProgram(Way way, const std::string& bytes) {
    switch (way) {
    case Way::RenamedOver:
        testsupport::writeFile("research.txt.new", bytes);
        fs::rename("research.txt.new", "research.txt");
        break;
    case Way::Rewritten:
        std::ofstream("research.txt", std::ios::binary | std::ios::trunc) << bytes;
        break;
    case Way::Appended: {
        const std::string before = testsupport::readFile("research.txt");
        std::ofstream("research.txt", std::ios::binary | std::ios::app) << bytes.substr(before.size());
        break;
    }
    }
}

const std::string kAlpha = "Alpha начало: 23.03.2011 08:00:00\r\n"
                           "            Конец: 23.03.2011 08:10:00\r\n"
                           "            Всего веремни:  0:10:00\r\n";

} // namespace

class JournalWatchTest : public windowtest::WindowTestFixture {
    Q_OBJECT

private slots:
    void anOutsideChangeIsShownOrJoinedAsOneStep_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("unsaved");
        for (const auto& [name, way] : {std::pair{"renamed over", Way::RenamedOver}, std::pair{"rewritten", Way::Rewritten},
                                        std::pair{"appended", Way::Appended}}) {
            QTest::newRow((std::string(name) + ", nothing unsaved").c_str()) << static_cast<int>(way) << false;
            QTest::newRow((std::string(name) + ", under unsaved typing").c_str()) << static_cast<int>(way) << true;
        }
    }
    void anOutsideChangeIsShownOrJoinedAsOneStep() {
        QFETCH(int, way);
        QFETCH(bool, unsaved);
        // research.txt's own bytes, loaded or taken in, are never shown unsaved, not for an
        // instant: a title marked meanwhile told of a change nobody made.
        QSignalSpy modified(&form->session(), &JournalSession::modifiedChanged);
        testsupport::writeFile("research.txt", "yesterday\r\n");
        form->MenuItem2Click();
        QVERIFY(modified.isEmpty());
        if (unsaved) {
            form->Memo1->setFocus();
            QTest::keyClick(form->Memo1, Qt::Key_End, Qt::ControlModifier);
            windowtest::typeText(form->Memo1, QStringLiteral("осадок"));
        }
        const std::string before = form->session().text();
        const int viewHeight = form->Memo1->viewport()->height();
        writeAsAnotherProgram(static_cast<Way>(way), "yesterday\r\n" + kAlpha);

        const std::string expected = unsaved ? "yesterday\r\n" + kAlpha + "осадок" : "yesterday\r\n" + kAlpha;
        QTRY_VERIFY_WITH_TIMEOUT(form->session().text() == expected, kSeenMs);
        QCOMPARE(form->session().hasUnsavedChanges(), unsaved);
        QCOMPARE(modified.count(), unsaved ? 1 : 0);
        QCOMPARE(testsupport::readFile("research.txt"), "yesterday\r\n" + kAlpha); // the window writes nothing
        const QString said = form->changeNotice().text();
        QVERIFY2(said.startsWith(QStringLiteral("«research.txt» изменён другой программой в ")) &&
                     said.contains(QStringLiteral(": добавлено 1 измерение")) &&
                     said.endsWith(unsaved ? QStringLiteral(", объединено с журналом в окне.") : QStringLiteral(".")),
                 qPrintable(said));

        // The line covers none of the journal, and gives its foot back when it goes.
        const auto onForm = [this](const QWidget& widget) { return QRect(widget.mapTo(form, QPoint()), widget.size()); };
        QVERIFY(!onForm(*form->Memo1->viewport()).intersects(onForm(form->changeNotice())));
        QVERIFY(onForm(*form->Memo1).contains(onForm(form->changeNotice())));
        QVERIFY(form->Memo1->viewport()->rect().contains(form->Memo1->cursorRect()));
        if (unsaved) { // the caret stays where the user typed, after the other program's lines
            QCOMPARE(form->Memo1->textCursor().block().text(), QStringLiteral("осадок"));
            QVERIFY(form->Memo1->textCursor().atBlockEnd());
        }

        // One step back, from the notice.
        form->changeNotice().commandButton()->click();
        QCOMPARE(form->session().text(), before);
        QVERIFY(form->changeNotice().text().isEmpty());
        QCOMPARE(form->Memo1->viewport()->height(), viewHeight);
        form->Memo1->redoEdit();
        QCOMPARE(form->session().text(), expected);
    }

    // Two windows in one folder: each measures and saves, and research.txt ends with both; the
    // one that saved first, saved and unchanged, shows the other's measurement too.
#ifdef _WIN32
    // Another writer holds the file without sharing while it saves: the change is not read,
    // so not taken as seen, and is read once the file is let go. Taken as seen, it was lost
    // to this window's next save.
    void aFileHeldWhileItIsSavedIsReadOnceLetGo() {
        testsupport::writeFile("research.txt", "yesterday\r\n");
        form->MenuItem2Click();
        testsupport::writeFile("research.txt", "yesterday\r\n" + kAlpha);
        HANDLE held = CreateFileW(L"research.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
        form->journalWatch().look();
        QCOMPARE(form->session().text(), std::string("yesterday\r\n"));
        CloseHandle(held);
        QTRY_VERIFY_WITH_TIMEOUT(form->session().text() == "yesterday\r\n" + kAlpha, kSeenMs);
    }
#endif

    void twoWindowsInOneFolderKeepBothMeasurements() {
        testsupport::writeFile("research.txt", "yesterday\r\n");
        TForm1 other(window->clock, windowtest::russianSettings(), window->scratch.path() / "data" / "recovery");
        other.show();
        form->MenuItem2Click();
        other.MenuItem2Click();

        form->Edit1->setText(QStringLiteral("Alpha"));
        form->Button1Click();
        form->Button1Click();
        form->MenuItem1Click();
        const std::string alpha = form->session().text();
        other.Edit1->setText(QStringLiteral("Beta"));
        other.Button1Click();
        other.Button1Click();
        const std::string beta = other.session().text();
        other.MenuItem1Click();

        const std::string research = testsupport::readFile("research.txt");
        QCOMPARE(research, alpha + beta.substr(std::string("yesterday\r\n").size()));
        QTRY_VERIFY_WITH_TIMEOUT(form->session().text() == research, kSeenMs);
        QVERIFY(!form->session().hasUnsavedChanges());
        QTRY_VERIFY_WITH_TIMEOUT(other.session().text() == research, kSeenMs);
        other.session().markSaved();
    }

    // A measurement running while another writer's lines are joined: its start line stays
    // below theirs, and its Stop ends it there, with no start line written twice.
    void aJoinUnderARunningMeasurementKeepsItsStartLast() {
        testsupport::writeFile("research.txt", "yesterday\r\n");
        form->MenuItem2Click();
        form->Edit1->setText(QStringLiteral("Beta"));
        form->Button1Click();
        const std::string started = form->session().text();
        writeAsAnotherProgram(Way::Appended, "yesterday\r\n" + kAlpha);
        QTRY_VERIFY_WITH_TIMEOUT(form->session().text() == "yesterday\r\n" + kAlpha + started.substr(11), kSeenMs);
        QVERIFY(form->session().measuring());
        form->Button1Click();
        const std::string stopped = form->session().text();
        QCOMPARE(stopped.substr(0, 11 + kAlpha.size()), "yesterday\r\n" + kAlpha);
        const std::string own = stopped.substr(11 + kAlpha.size());
        const std::size_t startWords = own.find(" начало: ");
        QVERIFY2(own.starts_with(started.substr(11)) && own.find(" начало: ", startWords + 1) == std::string::npos &&
                     own.find("Конец: ") != std::string::npos,
                 own.c_str());
        form->MenuItem1Click();
        QCOMPARE(testsupport::readFile("research.txt"), stopped);
    }

    // A sync engine's conflict copy beside research.txt: joined into the journal shown as one
    // step, against what both began with, then kept among the earlier versions and gone from
    // the folder, so that it is joined once.
    void aConflictCopyIsJoinedOnceAndKeptAmongTheVersions_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Syncthing") << QStringLiteral("research.sync-conflict-20270103-093200-ABCDEFG.txt");
        QTest::newRow("Nextcloud") << QStringLiteral("research (conflicted copy 2027-01-03 093200).txt");
        QTest::newRow("Dropbox") << QStringLiteral("research (Анна's conflicted copy 2027-01-03).txt");
    }
    void aConflictCopyIsJoinedOnceAndKeptAmongTheVersions() {
        QFETCH(QString, name);
        // The system's own name: on Windows a narrow name would be read in its code page.
        const fs::path copy = toFilePath(name);
        testsupport::writeFile("research.txt", "yesterday\r\nmine\r\n");
        form->MenuItem2Click();
        testsupport::writeFile(copy, "yesterday\r\n" + kAlpha);
        QTRY_VERIFY_WITH_TIMEOUT(!fs::exists(copy), kSeenMs);
        QCOMPARE(form->session().text(), "yesterday\r\n" + kAlpha + "mine\r\n");
        QVERIFY(form->session().hasUnsavedChanges());
        QVERIFY2(form->changeNotice().text().contains(name), qPrintable(form->changeNotice().text()));
        const std::vector<journal::EarlierVersion> kept = form->earlierVersions().list();
        QVERIFY(!kept.empty());
        QVERIFY(kept.front().reason == journal::VersionReason::ConflictCopy);
        QCOMPARE(form->earlierVersions().read(kept.front()), "yesterday\r\n" + kAlpha);
        // A file of another name is left alone.
        testsupport::writeFile("research (1).txt", "other\r\n");
        form->journalWatch().look();
        QVERIFY(fs::exists("research (1).txt"));
        QCOMPARE(form->session().text(), "yesterday\r\n" + kAlpha + "mine\r\n");
    }
};

TIMEJOURNAL_TEST_MAIN(JournalWatchTest)
#include "journal_watch_tests.moc"
