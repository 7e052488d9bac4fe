#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <string>

#include "AppTestMain.h"
#include "memo/JournalMemo.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "WindowTestSupport.h"
#include "versions/EarlierVersionsWindow.h"

namespace {

std::string fileBytes(const char* name = "research.txt") { return testsupport::readFile(name); }

} // namespace

// "Прежние версии…" opened from the main window.
class EarlierVersionsWindowTest : public windowtest::WindowTestFixture {
    Q_OBJECT

    // Opens "Прежние версии…" and, once its window shows, hands it to `answer`, which closes it.
    void inEarlierVersions(const std::function<void(TEarlierVersionsWindow&)>& answer) {
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* versions = qobject_cast<TEarlierVersionsWindow*>(QApplication::activeModalWidget());
            if (versions && versions->isVisible()) {
                poll.stop();
                answer(*versions);
            }
        });
        poll.start(10);
        clickMenu(form->MenuItem3);
    }

private slots:
    // "Прежние версии…" lists what a save replaced, shows its text as it is, and Enter loads
    // it as one step of the history, leaving research.txt alone until the next save.
    void earlierVersionsWindowLoadsTheChosenOne() {
        const std::string yesterday = "yesterday \xff\r\n<b>not markup</b>\r\n";
        testsupport::writeFile("research.txt", yesterday);
        clickButton(); // a measurement started without loading first
        const std::string today = form->session().text();
        clickMenu(form->MenuItem1);
        QCOMPARE(fileBytes(), today);

        QStringList items;
        QString preview;
        bool listHadFocus = false;
        // Russian times are hours and minutes in their short form.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        inEarlierVersions([&](TEarlierVersionsWindow& versions) {
            for (int row = 0; row < versions.List->count(); ++row) {
                items << versions.List->item(row)->text();
            }
            preview = versions.Preview->toPlainText();
            listHadFocus = versions.focusWidget() == versions.List; // active or not yet
            QTest::keyClick(versions.List, Qt::Key_Return);
        });
        QLocale::setDefault(before);
        QCOMPARE(items.size(), 1);
        QVERIFY2(items[0].contains(QStringLiteral("заменён при сохранении; 32 байта; 0 измерений")), qPrintable(items[0]));
        // When, to the second.
        QVERIFY2(items[0].contains(QRegularExpression(QStringLiteral("\\b\\d{1,2}:\\d\\d:\\d\\d\\b"))), qPrintable(items[0]));
        QVERIFY2(items[0].endsWith(QStringLiteral("\n    <b>not markup</b>")), qPrintable(items[0]));
        QCOMPARE(preview, QStringLiteral("yesterday \uFFFD\n<b>not markup</b>\n"));
        QVERIFY(listHadFocus);

        QCOMPARE(form->session().text(), yesterday);
        QVERIFY(form->Memo1->document()->isModified());
        QCOMPARE(fileBytes(), today);
        QTest::keySequence(form->Memo1, QKeySequence::Undo);
        QCOMPARE(form->session().text(), today);
        QVERIFY(!form->Memo1->document()->isModified());
    }

    // The forgotten load of day two mended in two clicks: the version a save replaced says
    // the days it spans and counts as the totals count; "Объединить с журналом" puts it
    // before today's journal, as one step of the history, and the next save writes both.
    void aForgottenLoadIsJoinedBackToTheJournal() {
        const std::string yesterday = "Опыт начало: 28.12.2026 09:00:00\r\n"
                                      "            Конец: 28.12.2026 09:01:00\r\n"
                                      "            Всего веремни:  00:01:00\r\n"
                                      "Проба начало: 29.12.2026 10:00:00\r\n"
                                      "            Конец: 29.12.2026 10:00:30\r\n"
                                      "            Всего веремни:  00:00:30\r\n"
                                      "Проба начало: 29.12.2026 11:00:00\r\n"
                                      "            Всего веремни:  00:01:00\r\n" // no end: not counted
                                      "            Всего веремни:  00:01:00"; // nor this, without a break
        testsupport::writeFile("research.txt", yesterday);
        window->clock.set(2026, 12, 30, 9, 0, 0, 0);
        clickButton();
        window->clock.set(2026, 12, 30, 9, 0, 5, 0);
        clickButton();
        const std::string today = form->session().text();
        clickMenu(form->MenuItem1); // yesterday's journal goes to the earlier versions
        QCOMPARE(fileBytes(), today);

        QString item;
        inEarlierVersions([&](TEarlierVersionsWindow& versions) {
            item = versions.List->item(0)->text();
            QTest::mouseClick(versions.JoinButton, Qt::LeftButton);
        });
        QVERIFY2(item.contains(QStringLiteral("; 2 измерения, 28.12.2026 – 29.12.2026\n")), qPrintable(item));
        const std::string joined = yesterday + "\r\n" + today;
        QCOMPARE(form->session().text(), joined);
        QVERIFY(form->isWindowModified());
        QTest::keySequence(form->Memo1, QKeySequence::Undo);
        QCOMPARE(form->session().text(), today);
        QTest::keySequence(form->Memo1, QKeySequence::Redo);
        QCOMPARE(form->session().text(), joined);
        clickMenu(form->MenuItem1);
        QCOMPARE(fileBytes(), joined);
    }
};

TIMEJOURNAL_TEST_MAIN(EarlierVersionsWindowTest)
#include "earlier_versions_window_tests.moc"
