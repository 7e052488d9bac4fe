#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>

#include "AppTestMain.h"
#include "memo/JournalMemo.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

namespace {

using windowtest::typeText;

// A finished measurement as the recorder writes it.
std::string measurementOf(const std::string& name) {
    return name + " начало: 22.03.2011 10:00:00\r\n"
                  "            Конец: 22.03.2011 10:01:00\r\n"
                  "            Всего веремни:  00:01:00\r\n";
}

QStringList rowsOf(const QAbstractItemModel* model) {
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        rows << model->index(row, 0).data().toString();
    }
    return rows;
}

} // namespace

// The name field's completer in the main window, as the user types a procedure's name.
class ProcedureNameCompleterTest : public windowtest::WindowTestFixture {
    Q_OBJECT

private slots:
    // A name typed in another case than the journal's would split a procedure in two: the
    // field offers the journal's own, in a popup that has the keys only while it shows.
    void theNameFieldOffersTheJournalsNames() {
        const std::string journal = measurementOf("Опыт 1") + measurementOf("Проба") + measurementOf("Опыт 2");
        testsupport::writeFile("research.txt", journal);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::keySequence(form->windowHandle(), QKeySequence::Open); // Загрузить
        QCOMPARE(form->session().text(), journal);
        QCompleter* completer = form->Edit1->completer();
        QVERIFY(completer);
        QAbstractItemView* popup = completer->popup();
        QCOMPARE(popup->accessibleName(), QStringLiteral("Названия процедур журнала"));
        // As the keyboard delivers them: to the popup while it shows, else to the focus.
        const auto press = [&](Qt::Key key) { QTest::keyClick(form->windowHandle(), key); };

        typeText(form->Edit1, QStringLiteral("оп"));
        QVERIFY(popup->isVisible());
        QCOMPARE(rowsOf(completer->completionModel()), (QStringList{"Опыт 2", "Опыт 1"}));
        press(Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QCOMPARE(form->Edit1->text(), QStringLiteral("оп"));

        typeText(form->Edit1, QStringLiteral("ы"));
        QVERIFY(popup->isVisible());
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QVERIFY(!popup->isVisible());
        QCOMPARE(form->Edit1->text(), QStringLiteral("Опыт 1"));
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
        QCOMPARE(form->session().text(), journal);

        // With the popup closed the keys work the button as ever. The offscreen platform leaves
        // activation with the popup's hidden window, where a desktop gives it back.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Button1);
        press(Qt::Key_Return);
        QCOMPARE(form->Button1->text(), QStringLiteral("Stop"));
        window->clock.set(2011, 3, 23, 9, 7, 49, 250);
        press(Qt::Key_Space);
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
        QCOMPARE(form->session().text(), journal + "Опыт 1 начало: 23.03.2011 09:05:07\r\n"
                                                "            Конец: 23.03.2011 09:07:49\r\n"
                                                "            Всего веремни:  00:02:42\r\n");
        QCOMPARE(rowsOf(completer->model()), (QStringList{"Опыт 1", "Опыт 2", "Проба"}));
    }

    // Each journal shown brings its own names; a measurement ended puts its name first.
    void theOfferedNamesFollowTheJournalShown() {
        testsupport::writeFile("research.txt", measurementOf("A") + measurementOf("B"));
        clickMenu(form->MenuItem2);
        const QAbstractItemModel* names = form->Edit1->completer()->model();
        QCOMPARE(rowsOf(names), (QStringList{"B", "A"}));
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("Новое")}) {
            form->Edit1->setText(name);
            clickButton();
            clickButton();
        }
        QCOMPARE(rowsOf(names), (QStringList{"Новое", "A", "B"}));

        testsupport::writeFile("research.txt", measurementOf("C"));
        clickMenu(form->MenuItem2);
        QCOMPARE(form->session().text(), measurementOf("C"));
        QCOMPARE(rowsOf(names), QStringList{"C"});
    }
};

TIMEJOURNAL_TEST_MAIN(ProcedureNameCompleterTest)
#include "procedure_name_completer_tests.moc"
