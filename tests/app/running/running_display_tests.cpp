#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCompleter>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <vector>

#include "AppTestMain.h"
#include "MemoBytes.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "WindowTestSupport.h"
#include "memo/JournalMemo.h"
#include "recovery/RecoveryCopy.h"
#include "running/RunningDisplay.h"
#include "totals/TotalsWindow.h"

namespace {

using windowtest::russianSettings;
using windowtest::typeText;

// The button's menu, as the platform delivers the menu key or Shift+F10 to the focused control.
void pressTheMenuKey(QWidget* widget) {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, widget->rect().center(),
                            widget->mapToGlobal(widget->rect().center()));
    QApplication::sendEvent(widget, &event);
}

// Runs each step on the next menu or dialog that comes on top of the window, as a user at the
// keyboard would answer it.
class OnTop {
public:
    using Step = std::function<void(QWidget&)>;
    explicit OnTop(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* top = QApplication::activePopupWidget();
            if (!top || !top->isVisible()) {
                top = QApplication::activeModalWidget();
            }
            if (!top || !top->isVisible() || top == last_ || done() ) {
                return;
            }
            last_ = top;
            steps_[next_++](*top);
        });
        timer_.start(10);
    }
    bool done() const { return next_ == steps_.size(); }

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QPointer<QWidget> last_;
    QTimer timer_;
};

// Picks the menu's one item, `text`, from the keyboard.
OnTop::Step pick(const QString& text) {
    return [text](QWidget& top) {
        auto* menu = qobject_cast<QMenu*>(&top);
        QVERIFY2(menu, "no menu came");
        QStringList items;
        for (QAction* action : menu->actions()) {
            items << action->text();
        }
        QCOMPARE(items, QStringList{text});
        // Opened on its command: Enter alone takes it.
        QCOMPARE(menu->activeAction(), menu->actions().value(0));
        QTest::keyClick(menu, Qt::Key_Return);
    };
}

// Types each text in turn over the dialog's field, selected whole, and Enter: all but the last
// are refused, each with the reason given.
OnTop::Step answerMoment(const QStringList& texts, const QStringList& refusals) {
    return [texts, refusals](QWidget& top) {
        auto* dialog = qobject_cast<QDialog*>(&top);
        QVERIFY2(dialog, "no dialog came");
        auto* field = dialog->findChild<QLineEdit*>();
        QVERIFY(field && field->hasSelectedText() && field->selectedText() == field->text());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            field->selectAll();
            typeText(field, texts[i]);
            QTest::keyClick(field, Qt::Key_Return);
            if (i < refusals.size()) {
                QVERIFY2(dialog->isVisible(), qPrintable(texts[i] + " was taken"));
                QStringList shown;
                for (QLabel* label : dialog->findChildren<QLabel*>()) {
                    if (label->isVisible()) {
                        shown << label->text();
                    }
                }
                QVERIFY2(shown.contains(refusals[i]), qPrintable(shown.join(" | ")));
            }
        }
    };
}

} // namespace

class RunningTest : public windowtest::WindowTestFixture {
    Q_OBJECT

public:
    RunningTest() : WindowTestFixture(russianSettings(), windowtest::LocalTime{2026, 12, 30, 8, 0, 0, 700}) {}

private:
    QString idleTitle;

    void start(const QString& name) {
        form->Edit1->setText(name);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    }
    std::string copyOnDisk() {
        form->recoveryCopy().update();
        return testsupport::readFile(form->recoveryCopy().path());
    }

    void windowShown() override { idleTitle = form->windowTitle(); }

private slots:
    // The running time is the clock's now less the start, in the title before the window's own,
    // painted beside the open start line and on the button for screen readers; never in the
    // journal's bytes or its copy. Idle, the title is the window's own again.
    void theRunningTimeIsShownAndNeverWritten_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("at once") << 0 << "0:00:00";
        QTest::newRow("a minute less a second") << 59 << "0:00:59";
        QTest::newRow("an hour") << 3600 << "1:00:00";
        QTest::newRow("over a day") << 90000 << "25:00:00";
    }
    void theRunningTimeIsShownAndNeverWritten() {
        QFETCH(int, seconds);
        QFETCH(QString, shown);
        start(QStringLiteral("Отстаивание"));
        const std::string journal = "Отстаивание начало: 30.12.2026 08:00:00\r\n";
        window->clock.set(2026, 12, 30 + seconds / 86400, 8 + seconds % 86400 / 3600, seconds % 3600 / 60,
                          seconds % 60, 100); // less into its second than the start: stamps, not the difference
        form->runningDisplay().refresh();
        const QString longRun = seconds >= 8 * 3600 ? QStringLiteral(" — идёт дольше 8 ч") : QString();
        QCOMPARE(form->windowTitle(), shown + QStringLiteral(" Отстаивание") + longRun + QStringLiteral(" — ") + idleTitle);
        QCOMPARE(form->Memo1->runningNote(), shown);
        QCOMPARE(form->Memo1->openStartBlock(), std::optional<int>(0));
        QCOMPARE(form->Button1->accessibleDescription(), QStringLiteral("Закончить измерение «Отстаивание», идёт ") + shown);
        QCOMPARE(form->session().text(), journal);
        QCOMPARE(copyOnDisk(), journal);

        // Notes typed below the start keep it open; an end line below it closes it.
        form->Memo1->moveCursor(QTextCursor::End);
        QTest::keyClicks(form->Memo1, "note");
        QCOMPARE(form->Memo1->openStartBlock(), std::optional<int>(0));
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(form->Memo1, Qt::Key_Backspace);
        }
        QCOMPARE(form->session().text(), journal);

        windowtest::BoxAnswerer now(windowtest::press(QStringLiteral("Закончить сейчас")));
        QTest::mouseClick(form->Button1, Qt::LeftButton); // Stop
        QCOMPARE(now.seen, seconds >= 8 * 3600);
        QCOMPARE(now.heard, now.seen ? QStringLiteral("Закончить измерение?") : QString());
        QCOMPARE(form->windowTitle(), idleTitle);
        QVERIFY(form->Memo1->runningNote().isEmpty());
        QVERIFY(!form->Memo1->openStartBlock());
        QCOMPARE(form->Button1->accessibleDescription(), QStringLiteral("Начать измерение"));
        const std::string stopped = form->session().text();
        QVERIFY2(stopped.ends_with("Всего веремни:  " + shown.rightJustified(8, u'0').toStdString() + "\r\n"),
                 stopped.c_str());
    }

    // A measurement that has run for 8 hours, the hours after which Stop asks, says so once in
    // the tray's notification, and in the title until Stop; the next measurement says so again.
    void aLongRunSaysSoOnce() {
        QSignalSpy told(&form->runningDisplay(), &RunningDisplay::longRunTold);
        const auto at = [this](unsigned hour, unsigned minute, unsigned second) {
            window->clock.set(2026, 12, 30, hour, minute, second, 800);
            form->runningDisplay().refresh();
        };
        start(QStringLiteral("Отстаивание"));
        at(15, 59, 59);
        QVERIFY(told.isEmpty());
        QVERIFY(!form->windowTitle().contains(QStringLiteral("дольше")));
        at(16, 0, 0);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toString(), QStringLiteral("Измерение «Отстаивание» идёт уже 8 ч"));
        QCOMPARE(form->windowTitle(), QStringLiteral("8:00:00 Отстаивание — идёт дольше 8 ч — ") + idleTitle);
        at(22, 30, 0);
        QCOMPARE(told.size(), 1);
        QVERIFY(form->windowTitle().startsWith(QStringLiteral("14:30:00 Отстаивание — идёт дольше 8 ч — ")));

        windowtest::BoxAnswerer stop(windowtest::press(QStringLiteral("Закончить сейчас")));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->windowTitle(), idleTitle);
        window->clock.set(2026, 12, 30, 23, 0, 0, 0);
        start(QString());
        at(23, 59, 0);
        QCOMPARE(told.size(), 1);
        window->clock.set(2026, 12, 31, 7, 0, 0, 0);
        form->runningDisplay().refresh();
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.at(1).at(0).toString(), QStringLiteral("Измерение идёт уже 8 ч"));
    }

    // The forgotten Stop: after 8 hours the question says why it asks, its time runs on while
    // it is open, and Enter gives the time, offered at the start plus the median of the
    // procedure's earlier measurements (20 minutes of 10, 20 and 30), which Enter then takes.
    void aForgottenStopOffersTheUsualEnd() {
        std::string earlier;
        for (const char* total : {"00:10:00", "00:30:00", "00:20:00"}) {
            earlier += std::string("Отстаивание начало: 29.12.2026 09:00:00\r\n            Конец: 29.12.2026 09:10:00\r\n"
                                   "            Всего веремни:  ") + total + "\r\n";
        }
        memotest::show(form->session(), earlier + "Другое начало: 29.12.2026 10:00:00\r\n            Конец: 29.12.2026 "
                                                  "10:01:00\r\n            Всего веремни:  00:01:00\r\n");
        start(QStringLiteral("Отстаивание"));
        window->clock.set(2026, 12, 30, 17, 0, 0, 0);
        QString first, later, defaultButton, offered;
        OnTop answers({[&](QWidget& top) {
                           auto* box = qobject_cast<QMessageBox*>(&top);
                           QVERIFY2(box, "no question came");
                           defaultButton = QString(box->defaultButton()->text()).remove(u'&');
                           first = box->text();
                           window->clock.set(2026, 12, 30, 17, 0, 5, 0);
                           QTRY_VERIFY_WITH_TIMEOUT(box->text() != first, 5000);
                           later = box->text();
                           QTest::keyClick(box, Qt::Key_Return);
                       },
                       [&](QWidget& top) {
                           auto* field = top.findChild<QLineEdit*>();
                           QVERIFY2(field, "no time box came");
                           offered = field->text();
                           QTest::keyClick(field, Qt::Key_Return);
                       }});
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTRY_VERIFY(answers.done());
        QCOMPARE(defaultButton, QStringLiteral("Указать время…"));
        QVERIFY2(first.startsWith(QStringLiteral("Измерение «Отстаивание» идёт с 30.12.2026 08:00:00 — 9:00:00.\n\n"
                                                 "Оно идёт дольше 8 ч: быть может, Stop не нажали вовремя.")),
                 qPrintable(first));
        QVERIFY2(later.contains(QStringLiteral("— 9:00:05.")), qPrintable(later));
        QCOMPARE(offered, QStringLiteral("30.12.2026 08:20:00"));
        QVERIFY2(form->session().text().ends_with("Отстаивание начало: 30.12.2026 08:00:00\r\n"
                                                  "            Конец: 30.12.2026 08:20:00\r\n"
                                                  "            Всего веремни:  00:20:00\r\n"),
                 form->session().text().c_str());
    }

    // A forgotten Start and a forgotten Stop put right from the keyboard: the button's menu
    // (the menu key), a moment typed over the one offered; what cannot be is refused with its
    // reason. The lines carry the moments, the total the time between them, and Ctrl+Z,
    // with the keyboard still on the button, takes each back.
    void aForgottenStartAndStopArePutRightFromTheKeyboard() {
        window->clock.set(2026, 12, 30, 9, 10, 0, 500);
        form->Edit1->setText(QStringLiteral("Отстаивание"));
        form->Button1->setFocus();
        {
            OnTop answers({pick(QStringLiteral("Начать в…")),
                           answerMoment({"30.12.2026 09:10:01", "вчера", "30.12.2026 09:00:00"},
                                        {QStringLiteral("Начало измерения не может быть позже, чем сейчас."),
                                         QStringLiteral("Не удалось прочитать дату и время «вчера». "
                                                        "Пример: 30.12.2026 09:10:00")})});
            pressTheMenuKey(form->Button1);
            QTRY_VERIFY(answers.done());
        }
        const std::string started = "Отстаивание начало: 30.12.2026 09:00:00\r\n";
        QCOMPARE(form->session().text(), started);
        QCOMPARE(form->Button1->text(), QStringLiteral("Stop"));
        QVERIFY(form->windowTitle().startsWith(QStringLiteral("0:10:00 Отстаивание — ")));
        {
            OnTop answers({pick(QStringLiteral("Закончить в…")),
                           answerMoment({"30.12.2026 08:59:59", "30.12.2026 09:10:01", "30.12.2026 09:05:00"},
                                        {QStringLiteral("Конец измерения не может быть раньше его начала, "
                                                        "30.12.2026 09:00:00."),
                                         QStringLiteral("Конец измерения не может быть позже, чем сейчас.")})});
            pressTheMenuKey(form->Button1);
            QTRY_VERIFY(answers.done());
        }
        const std::string stopped = started + "            Конец: 30.12.2026 09:05:00\r\n"
                                              "            Всего веремни:  00:05:00\r\n";
        QCOMPARE(form->session().text(), stopped);
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));

        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->Button1->setFocus();
        QTest::keyClick(form->Button1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->session().text(), started);
        QCOMPARE(form->Button1->text(), QStringLiteral("Stop"));
        QTest::keyClick(form->Button1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->session().text(), std::string());
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
        QTest::keyClick(form->Button1, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(form->session().text(), started);
        QCOMPARE(form->Button1->text(), QStringLiteral("Stop"));
    }

    // A measurement started by a clock two hours ahead, the clock then put right: the title
    // says the clock reads earlier than the start, and Stop asks for the end rather than write
    // a negative total, with nothing else to choose but Отмена.
    void aClockPutBackHasTheEndGivenAndNothingNegativeWritten() {
        window->clock.set(2026, 12, 30, 11, 9, 16);
        start(QStringLiteral("Отстаивание"));
        window->clock.set(2026, 12, 30, 9, 10, 0);
        form->findChild<RunningDisplay*>()->refresh();
        QVERIFY2(form->windowTitle().startsWith(QStringLiteral("Отстаивание: часы на 1:59:16 раньше начала — ")),
                 qPrintable(form->windowTitle()));
        form->MenuItem4Click();
        QAbstractItemModel* listed = form->totalsWindow()->MeasurementsTable->model();
        QTRY_COMPARE(listed->index(0, 3).data().toString(), QStringLiteral("часы раньше начала"));
        form->totalsWindow()->close();
        QStringList buttons;
        QString defaultButton;
        OnTop answers({[&](QWidget& top) {
                           auto* box = qobject_cast<QMessageBox*>(&top);
                           QVERIFY2(box, "no question came");
                           for (QAbstractButton* button : box->buttons()) {
                               buttons << QString(button->text()).remove(u'&');
                           }
                           defaultButton = QString(box->defaultButton()->text()).remove(u'&');
                           QVERIFY2(box->text().contains(QStringLiteral("раньше начала измерения")), qPrintable(box->text()));
                           QTest::keyClick(box, Qt::Key_Return);
                       },
                       answerMoment({"30.12.2026 09:10:00", "30.12.2026 11:20:00"},
                                    {QStringLiteral("Конец измерения не может быть раньше его начала, "
                                                    "30.12.2026 11:09:16.")})});
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTRY_VERIFY(answers.done());
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("Отмена"), QStringLiteral("Указать время…")}));
        QCOMPARE(defaultButton, QStringLiteral("Указать время…"));
        QCOMPARE(form->session().text(), std::string("Отстаивание начало: 30.12.2026 11:09:16\r\n"
                                                     "            Конец: 30.12.2026 11:20:00\r\n"
                                                     "            Всего веремни:  00:10:44\r\n"));
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
    }

    // The totals open follow the journal: after a Stop they count it, the day chosen stays
    // chosen, the one running shows the time it has run, and a measurement undone goes again.
    void theTotalsFollowTheJournal() {
        form->MenuItem4Click();
        TTotalsWindow* totals = form->totalsWindow();
        QVERIFY(totals && QTest::qWaitForWindowExposed(totals));
        const auto measurements = [totals] { return totals->MeasurementsTable->model()->rowCount(); };
        QCOMPARE(measurements(), 0);
        const auto measure = [this] {
            start(QStringLiteral("Отстаивание"));
            window->clock.reading.instant += std::chrono::seconds(10);
            window->clock.reading.time.second += 10;
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        };
        measure();
        QTRY_COMPARE(measurements(), 1);
        totals->DaysTable->selectRow(0);
        QCOMPARE(totals->DaysTable->selectionModel()->selectedRows().size(), 1);
        measure();
        QTRY_COMPARE(measurements(), 2);
        QCOMPARE(totals->DaysTable->selectionModel()->selectedRows().size(), 1);
        // The Stop undone: it runs again, listed with the time it has run so far, which goes on.
        QTest::keySequence(form->Memo1, QKeySequence::Undo);
        const auto runningRow = [totals](int column) {
            QAbstractItemModel* model = totals->MeasurementsTable->model();
            return model->index(model->rowCount() - 1, column).data().toString();
        };
        QTRY_COMPARE(runningRow(2), QStringLiteral("идёт"));
        QCOMPARE(runningRow(3), QStringLiteral("0:00:10"));
        window->clock.reading.instant += std::chrono::seconds(3600);
        QTRY_COMPARE(runningRow(3), QStringLiteral("1:00:10"));
        QTest::keySequence(form->Memo1, QKeySequence::Undo); // and the Start
        QTRY_COMPARE(measurements(), 1);
        QCOMPARE(runningRow(2), QStringLiteral("30.12.2026 08:00:10"));
    }

    // In the name field Ctrl+Z undoes its own typing first, then reaches the journal.
    void undoInTheNameFieldIsItsOwnFirst() {
        start(QString());
        form->Edit1->setFocus();
        QTest::keyClicks(form->Edit1, "ab");
        QTest::keyClick(form->Edit1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->Edit1->text(), QString());
        QCOMPARE(form->Button1->text(), QStringLiteral("Stop"));
        QTest::keyClick(form->Edit1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
        QVERIFY(form->session().isEmpty());
    }

    // With the name list open, a click on Start closes the list and starts, with the name as
    // the field shows it.
    void aClickOnStartOverTheNameListStarts() {
        testsupport::writeFile("research.txt", "Титрование начало: 29.12.2026 08:00:00\r\n"
                                               "            Конец: 29.12.2026 08:01:00\r\n"
                                               "            Всего веремни:  00:01:00\r\n");
        form->MenuItem2Click(); // loaded: its names are offered
        form->Edit1->setFocus();
        typeText(form->Edit1, QStringLiteral("Тит"));
        QAbstractItemView* list = form->Edit1->completer()->popup();
        QTRY_VERIFY(list->isVisible());
        // As the platform delivers a click outside a popup: to the popup, which has the mouse.
        const QPoint onButton = form->Button1->mapToGlobal(form->Button1->rect().center());
        QMouseEvent press(QEvent::MouseButtonPress, list->mapFromGlobal(onButton), onButton, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        QVERIFY(!list->isVisible());
        QCOMPARE(form->Button1->text(), QStringLiteral("Stop"));
        QVERIFY(form->session().text().ends_with("Тит начало: 30.12.2026 08:00:00\r\n"));
    }
};

TIMEJOURNAL_TEST_MAIN(RunningTest)
#include "running_display_tests.moc"
