#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QProgressBar>
#include <QMessageBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "AppTestMain.h"
#include "MemoBytes.h"
#include "loading/JournalLoading.h"
#include "session/JournalBuild.h"
#include "memo/JournalMemo.h"
#include "recovery/RecoveryCopy.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A journal long enough to be loaded a slice at a time.
std::string longJournal(std::size_t bytes, const std::string& name = "Опыт") {
    std::string journal;
    for (int i = 0; journal.size() < bytes; ++i) {
        journal += name + " " + std::to_string(i) + " начало 23.03.2011 9:05:07\r\n";
    }
    return journal;
}

// Measurements as the recorder writes them, to about `bytes`.
std::string recordedJournal(std::size_t bytes) {
    std::string journal;
    for (int i = 0; journal.size() < bytes; ++i) {
        journal += "Отстаивание " + std::to_string(i % 40) + " начало: 23.03.2011 9:05:07\r\n"
                   "            Конец: 23.03.2011 9:07:49\r\n"
                   "            Всего веремни:  0:02:42\r\n";
    }
    return journal;
}

// The journal cut two lines after the start of its last slice, as a load shows it a slice of
// about JournalBuild::kSliceBytes at a time, each ending after a line break: the last run of
// lines then begins where a slice does.
std::string endingJustPastASlice(std::string journal) {
    std::size_t last = 0;
    for (std::size_t next; (next = journal.find('\n', last + JournalBuild::kSliceBytes)) != std::string::npos &&
                           next + 1 < journal.size();) {
        last = next + 1;
    }
    journal.resize(journal.find('\n', journal.find('\n', last) + 1) + 1);
    return journal;
}

// Runs `what` as soon as the window's thread is free again: inside a load, between slices.
void meanwhile(std::function<void()> what) { QTimer::singleShot(0, std::move(what)); }

// Everything a load could change.
struct State {
    std::string journal;
    bool unsaved;
    std::size_t journals;
    bool canUndo;
    std::string copy;
    std::string file;
    std::size_t versions;

    bool operator==(const State&) const = default;
};

} // namespace

class LoadingTest : public windowtest::WindowTestFixture {
    Q_OBJECT

public:
    LoadingTest() : WindowTestFixture(journal::RegionalSettings{}, std::nullopt) {}

private:
    JournalLoading& loading() { return *form->findChild<JournalLoading*>(); }

    State state() {
        form->recoveryCopy().update();
        const fs::path copy = form->recoveryCopy().path();
        return {form->session().text(),
                form->session().hasUnsavedChanges(),
                form->session().journalCount(),
                form->Memo1->canUndo(),
                fs::exists(copy) ? testsupport::readFile(copy) : "(none)",
                fs::exists("research.txt") ? testsupport::readFile("research.txt") : "(none)",
                form->earlierVersions().listAll().size()};
    }

    // Every control enabled again, the menu's commands too.
    void checkControlsBack() {
        for (QWidget* control : {static_cast<QWidget*>(form->Memo1), static_cast<QWidget*>(form->Edit1),
                                 static_cast<QWidget*>(form->Button1), static_cast<QWidget*>(form->MainMenu1)}) {
            QVERIFY(control->isEnabled());
        }
        for (QAction* action : {form->MenuItem1, form->MenuItem2, form->MenuItem3, form->MenuItem4}) {
            QVERIFY(action->isEnabled());
        }
        QVERIFY(!loading().running());
    }

private slots:
    // However it is stopped, a load half-way leaves the journal, its history, the recovery
    // copy, research.txt and the earlier versions exactly as they were.
    void aStoppedLoadChangesNothing_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stop");
        for (const char* shown : {"untouched", "edited", "saved"}) {
            for (const char* stop : {"Escape", "Отмена", "close"}) {
                QTest::addRow("%s, %s", shown, stop) << shown << stop;
            }
        }
    }
    void aStoppedLoadChangesNothing() {
        QFETCH(QString, shown);
        QFETCH(QString, stop);
        if (shown != "untouched") {
            memotest::show(form->session(), "first\r\n");
            form->Memo1->typeText("typed");
            if (shown == "saved") {
                window->clickMenu(form->MenuItem1);
            }
        }
        testsupport::writeFile("research.txt", longJournal(3 * JournalLoading::kAtOnce));
        const State before = state();

        // Closing stops the load, then closes as ever: asking about unsaved changes (stay).
        std::optional<windowtest::BoxAnswerer> stay;
        if (stop == "close") {
            stay.emplace(windowtest::press(QStringLiteral("Отмена")));
        }
        bool stopped = false;
        meanwhile([&] {
            QVERIFY(loading().running());
            if (stop == "Escape") {
                QTest::keyClick(form, Qt::Key_Escape);
            } else if (stop == "Отмена") {
                form->findChild<QPushButton*>("loadingCancel")->click();
            } else {
                form->close();
            }
            stopped = true;
        });
        window->clickMenu(form->MenuItem2);
        QVERIFY(stopped);
        QCoreApplication::processEvents(); // a close waits for the load to end
        if (stay) {
            QCOMPARE(stay->seen, shown == "edited");
        }
        QCOMPARE(form->isVisible(), stop != "close" || shown == "edited");
        QVERIFY(state() == before);
        checkControlsBack();
        if (shown == "edited") {
            form->Memo1->undoEdit(); // the history goes on where it was
            QCOMPARE(form->session().text(), std::string("first\r\n"));
        }
    }

    // Nothing typed or clicked while a load runs reaches either journal: the controls refuse
    // it, visibly disabled, and the load ends with the file's bytes alone.
    void inputDuringALoadReachesNoJournal() {
        memotest::show(form->session(), "before\r\n");
        const std::string file = longJournal(3 * JournalLoading::kAtOnce);
        testsupport::writeFile("research.txt", file);
        bool tried = false;
        meanwhile([&] {
            QVERIFY(!form->Memo1->isEnabled());
            QVERIFY(!form->Button1->isEnabled());
            QVERIFY(!form->MenuItem1->isEnabled());
            QTest::keyClicks(form->Memo1, "xyz");
            QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier);
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            form->Memo1->setFocus();
            QTest::keyClicks(nullptr, "abc");
            tried = true;
        });
        window->clickMenu(form->MenuItem2);
        QVERIFY(tried);
        QCOMPARE(form->session().text(), file);
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
        form->Memo1->undoEdit();
        QCOMPARE(form->session().text(), std::string("before\r\n"));
        QCOMPARE(testsupport::readFile("research.txt"), file);
        checkControlsBack();
    }

    // A load that takes a while shows its progress with the cancel, which takes the keys.
    void aStoppedRestoreKeepsTheCopyForNextTime() {
        const std::string journal = longJournal(3 * JournalLoading::kAtOnce);
        {
            TForm1 dying(window->clock, journal::RegionalSettings{}, window->recoveryDirectory());
            memotest::show(dying.session(), journal);
            dying.recoveryCopy().update();
        } // its copy stays
        Form1 = form;
        const State before = state();
        for (const bool stop : {true, false}) {
            windowtest::BoxAnswerer restore(windowtest::press(QStringLiteral("Восстановить")));
            QTimer whileLoading;
            connect(&whileLoading, &QTimer::timeout, this, [&] {
                if (loading().running()) {
                    whileLoading.stop();
                    QTest::keyClick(form, Qt::Key_Escape);
                }
            });
            if (stop) {
                whileLoading.start(0);
            }
            form->offerRecovery();
            QVERIFY(restore.seen);
            if (stop) {
                QVERIFY(!whileLoading.isActive());
                QVERIFY(state() == before);
            } else {
                QCOMPARE(form->session().text(), journal); // offered again, and restored
            }
        }
    }

    // A letter typed at the end of a long journal loaded a slice at a time is saved as exactly
    // that journal and the letter, in research.txt and in the recovery copy alike; so is one
    // typed after the whole journal was typed over and the typing undone.
    void aLetterAtTheEndOfALongJournalIsAllASaveAdds_data() {
        QTest::addColumn<int>("megabytes");
        QTest::addColumn<bool>("typedOverFirst");
        for (const int megabytes : {6, 30}) {
            QTest::addRow("%d MB", megabytes) << megabytes << false;
        }
        QTest::addRow("6 MB, typed over and undone") << 6 << true;
    }
    void aLetterAtTheEndOfALongJournalIsAllASaveAdds() {
        QFETCH(int, megabytes);
        QFETCH(bool, typedOverFirst);
        const std::string journal = endingJustPastASlice(recordedJournal(static_cast<std::size_t>(megabytes) << 20));
        testsupport::writeFile("research.txt", journal);
        window->clickMenu(form->MenuItem2);
        QVERIFY(form->session().holds(journal));
        form->Memo1->setFocus();
        if (typedOverFirst) {
            QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(form->Memo1, Qt::Key_B);
            QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(form->session().holds(journal));
        }
        QTest::keyClick(form->Memo1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(form->Memo1, Qt::Key_A);
        // Saved from the menu: a shortcut needs the window active, and under Wine on a loaded
        // machine another test's window may be.
        window->clickMenu(form->MenuItem1);
        const std::string saved = testsupport::readFile("research.txt");
        QCOMPARE(saved.size(), journal.size() + 1);
        QVERIFY(saved == journal + "a");
        form->Memo1->typeText("b");
        form->recoveryCopy().update();
        QVERIFY(testsupport::readFile(form->recoveryCopy().path()) == journal + "ab");
    }

    // Files no journal would be, inside the load limit: each loads and comes back byte for
    // byte, or is refused with its reason before anything changes.
    void hostileFilesLoadByteForByteOrAreRefused_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("refusal");
        std::mt19937 random(20261215);
        QByteArray noise(JournalLoading::kAtOnce + 4096, '\0');
        for (char& c : noise) {
            c = static_cast<char>(random());
        }
        QTest::newRow("random bytes") << noise << QString();
        QByteArray invalid;
        while (invalid.size() < static_cast<qsizetype>(JournalLoading::kAtOnce) + 4096) {
            invalid += "\xff\xc3(\xed\xa0\x80 \xf4\x90\x80\x80\xe2\x82\r\nОпыт\xd0\r\n";
        }
        QTest::newRow("invalid UTF-8 everywhere") << invalid << QString();
        QTest::newRow("many empty lines") << QByteArray("\r\n").repeated(JournalLoading::kAtOnce / 2 + 4096) << QString();
        const auto longest = static_cast<qsizetype>(TForm1::kShowLimits.lineBytes);
        const auto number = [](qsizetype n) { return QLocale(QLocale::Russian).toString(n); };
        QTest::newRow("the longest line shown") << QByteArray(longest, 'x') << QString();
        QTest::newRow("all NUL") << QByteArray(longest, '\0') << QString();
        QTest::newRow("a line too long")
            << QByteArray(longest + 1, 'x') + "\r\n"
            << QStringLiteral("Журнал «research.txt» не показан: в нём строка длиной %1 байт, а показываются строки "
                              "до %2 байт.")
                   .arg(number(longest + 1), number(longest));
        QTest::newRow("millions of empty lines")
            << QByteArray("\r\n").repeated(3'000'000)
            << QStringLiteral("Журнал «research.txt» не показан: строк в нём %1, а журнал такого размера").arg(number(3'000'001));
    }
    // A refusal is told in an information box, in the program's own words: what was found,
    // and that the journal shown is as it was.
    void hostileFilesLoadByteForByteOrAreRefused() {
        QFETCH(QByteArray, file);
        QFETCH(QString, refusal);
        const std::string bytes = file.toStdString();
        memotest::show(form->session(), "before\r\n");
        testsupport::writeFile("research.txt", bytes);
        const State before = state();
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        windowtest::BoxAnswerer box([&](QMessageBox& shown) {
            icon = shown.icon();
            title = shown.windowTitle();
            shown.button(QMessageBox::Ok)->click();
        });
        window->clickMenu(form->MenuItem2);
        if (refusal.isEmpty()) {
            QVERIFY(!box.seen);
            QVERIFY(form->session().holds(bytes));
            QVERIFY(memotest::serialize(form->session()) == bytes);
            window->clickMenu(form->MenuItem1);
            QVERIFY(testsupport::readFile("research.txt") == bytes);
        } else {
            QVERIFY(box.seen);
            QVERIFY2(box.text.startsWith(refusal), qPrintable(box.text));
            QVERIFY2(box.text.endsWith(QStringLiteral("Журнал в окне не изменён.")), qPrintable(box.text));
            QCOMPARE(icon, QMessageBox::Information);
            QCOMPARE(title, QStringLiteral("Журнал не показан"));
            QVERIFY(state() == before);
        }
        checkControlsBack();
    }

    // A load that takes a while shows its progress, its percentage in words for a screen
    // reader, and leaves the keys where they were: a stray Space, Enter or letter stops
    // nothing and lands nowhere, and the focus is back where it was once the load is done.
    void aLongLoadShowsItsProgressAndKeepsTheFocus() {
        const std::string file = longJournal(16 * JournalLoading::kAtOnce);
        testsupport::writeFile("research.txt", file);
        form->activateWindow();
        form->Memo1->setFocus();
        QSignalSpy shown(&loading(), &JournalLoading::progressShown);
        QStringList heard;
        auto* bar = form->findChild<QProgressBar*>("loadingProgress");
        connect(&loading(), &JournalLoading::progressShown, this, [&] {
            auto* cancel = form->findChild<QPushButton*>("loadingCancel");
            QVERIFY(cancel->isVisible());
            QVERIFY(!cancel->hasFocus());
            for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_X}) {
                QWidget* focused = QApplication::focusWidget();
                QTest::keyClick(focused ? focused : form, key);
            }
            QVERIFY(loading().running());
        });
        connect(bar, &QProgressBar::valueChanged, this, [&] {
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(bar);
            heard << reader->text(QAccessible::Name) + u' ' + reader->text(QAccessible::Description);
        });
        window->clickMenu(form->MenuItem2);
        QCOMPARE(shown.count(), 1);
        QVERIFY(form->session().holds(file));
        QVERIFY(!form->findChild<QPushButton*>("loadingCancel")->isVisible());
        QCOMPARE(QApplication::focusWidget(), form->Memo1);
        QVERIFY(heard.contains(QStringLiteral("Загрузка журнала Загружено 50\u00a0%")));
        QVERIFY(heard.contains(QStringLiteral("Загрузка журнала Загружено 100\u00a0%")));
    }
};

TIMEJOURNAL_TEST_MAIN(LoadingTest)
#include "journal_loading_tests.moc"
