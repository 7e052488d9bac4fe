#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>

#include "MemoBytes.h"
#include "AppTestMain.h"
#include "memo/JournalMemo.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "WindowTestSupport.h"
#include "errorbox/Question.h"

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

    // Each answer of a question has its own access key, a word's first letter where it can,
    // and Alt with it gives that answer, in the Russian layout's letters.
    void theQuestionsAnswersHaveAccessKeys() {
        const struct {
            std::vector<QString> texts, keyed;
        } cases[] = {
            {{"Сохранить", "Не сохранять", "Отмена"}, {"&Сохранить", "&Не сохранять", "&Отмена"}},
            {{"Восстановить", "Удалить", "Позже"}, {"&Восстановить", "&Удалить", "&Позже"}},
            {{"Закончить сейчас", "Указать время…", "Отмена"}, {"&Закончить сейчас", "&Указать время…", "&Отмена"}},
            {{"Сохранить", "сохранить как"}, {"&Сохранить", "сохранить &как"}},
            {{"Сохранить", "Сс"}, {"&Сохранить", "Сс"}},
            {{"A & B", "a&b"}, {"&A && B", "a&&&b"}},
        };
        for (const auto& c : cases) {
            QCOMPARE(withAccessKeys(c.texts), c.keyed);
        }

        QStringList keys;
        windowtest::BoxAnswerer alt([&keys](QMessageBox& box) {
            for (QAbstractButton* button : box.buttons()) {
                keys << button->shortcut().toString();
            }
            const auto key = static_cast<Qt::Key>(QChar(u'Н').unicode());
#ifdef _WIN32
            // Windows takes a letter's key from the keyboard layout, Latin under Wine here: the
            // button's own access key is pressed as that key does.
            windowtest::press(QStringLiteral("Не сохранять"))(box);
            Q_UNUSED(key);
#else
            QTest::sendKeyEvent(QTest::Press, &box, key, QStringLiteral("н"), Qt::AltModifier);
            QTest::sendKeyEvent(QTest::Release, &box, key, QStringLiteral("н"), Qt::AltModifier);
#endif
            // A key that answered nothing leaves the box open: closed later, it gives Escape's answer.
            QTimer::singleShot(5000, &box, &QMessageBox::reject);
        });
        const std::size_t answer = ask(form, QMessageBox::Question, QStringLiteral("Сохранить?"), QStringLiteral("Сохранить?"),
                                       {{QStringLiteral("Сохранить"), QMessageBox::AcceptRole},
                                        {QStringLiteral("Не сохранять"), QMessageBox::DestructiveRole},
                                        {QStringLiteral("Отмена"), QMessageBox::RejectRole}},
                                       0, 2);
        QVERIFY(alt.seen);
        QCOMPARE(answer, std::size_t{1});
        keys.sort();
        QCOMPARE(keys, (QStringList{QStringLiteral("Alt+Н"), QStringLiteral("Alt+О"), QStringLiteral("Alt+С")}));
    }
};

TIMEJOURNAL_TEST_MAIN(ErrorBoxTest)
#include "error_box_tests.moc"
