#include <QMessageBox>

#include <filesystem>
#include <string>

#include "MemoBytes.h"
#include "AppTestMain.h"
#include "memo/JournalMemo.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

namespace fs = std::filesystem;

// The error box, as a failed save in the main window shows it.
class ErrorBoxTest : public windowtest::WindowTestFixture {
    Q_OBJECT

private slots:
    void errorBoxOkGoesOnCancelEnds() {
        fs::create_directory("research.txt");
        memotest::show(form->session(), "keep me");
        bool terminated = false;
        const windowtest::TerminateHook hook([&] { terminated = true; });

        QString title;
        QMessageBox::Icon icon{};
        QMessageBox::StandardButtons buttons;
        windowtest::BoxAnswerer ok([&](QMessageBox& box) {
            title = box.windowTitle();
            icon = box.icon();
            buttons = box.standardButtons();
            windowtest::press(QMessageBox::Ok)(box);
        });
        clickMenu(form->MenuItem1);
        QVERIFY(ok.seen);
        QCOMPARE(title, QCoreApplication::applicationName());
        QCOMPARE(ok.text, QStringLiteral("Unable to create file \"research.txt\".\n\n"
                                         "Press OK to ignore and risk data corruption.\n"
                                         "Press Cancel to kill the program."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QVERIFY(!terminated);
        QCOMPARE(form->session().text(), std::string("keep me"));
        QVERIFY(form->isVisible());

        windowtest::BoxAnswerer cancel(windowtest::press(QMessageBox::Cancel));
        clickMenu(form->MenuItem2);
        QVERIFY(cancel.seen);
        QVERIFY(terminated);
        QCOMPARE(form->session().text(), std::string("keep me"));
    }
};

TIMEJOURNAL_TEST_MAIN(ErrorBoxTest)
#include "error_box_tests.moc"
