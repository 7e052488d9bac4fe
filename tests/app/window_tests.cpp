#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QTranslator>

#include <filesystem>
#include <optional>

#include "MemoBytes.h"
#include "AppTestMain.h"
#include "platform/FileVersionInfo.h"
#include "platform/ToolkitTranslation.h"
#include "memo/JournalMemo.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "NativeFrame.h"
#include "WindowTestSupport.h"
#include "controls/RussianWords.h"
#include "journal/Recorder.h"

namespace fs = std::filesystem;

namespace {

using windowtest::russianSettings;
using windowtest::typeText;

std::string fileBytes(const char* name = "research.txt") { return testsupport::readFile(name); }

// Where the character at `position` of the memo's first line is drawn, from the left.
qreal drawnX(TMemo* memo, int position) {
    // Layout is done lazily, so the bounding rectangle is asked for first; without that the block
    // may have no lines yet. The first block starts at document position 0, so a position in the
    // block is also one in the document. The result is measured within one visual line: two
    // results can be compared only while the text does not wrap between them.
    const QTextBlock block = memo->document()->firstBlock();
    memo->document()->documentLayout()->blockBoundingRect(block); // lays the line out
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) {
        // Stops the whole program, since a QVERIFY would need to return from this function without
        // a value.
        qFatal("the memo's first line was not laid out");
    }
    return layout->lineForTextPosition(position).cursorToX(position);
}

} // namespace

class WindowTest : public windowtest::WindowTestFixture {
    Q_OBJECT

private slots:
    void designValues() {
        QCOMPARE(form->Label1->text(), QStringLiteral("Название процедуры:"));
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
        QVERIFY(form->Edit1->text().isEmpty());
        QVERIFY(form->session().isEmpty());
        QCOMPARE(form->centralWidget()->size(), QSize(400, 280));
        QCOMPARE(form->Memo1->geometry(), QRect(0, 36, 400, 244));
        QCOMPARE(form->Edit1->size(), QSize(144, 21));
        QCOMPARE(form->Button1->size(), QSize(75, 20));
        QCOMPARE(form->Label1->x(), 16);
        QCOMPARE(form->pos(), QPoint(396, 175));

        // Created in design order.
        const QObjectList children = form->centralWidget()->children();
        QCOMPARE(children.indexOf(form->Label1), 0);
        QCOMPARE(children.indexOf(form->Memo1), 1);
        QCOMPARE(children.indexOf(form->Edit1), 2);
        QCOMPARE(children.indexOf(form->Button1), 3);

        // Menu: four commands on the bar itself, no sub-menus, all of them within the window.
        const QList<QAction*> actions = form->MainMenu1->actions();
        QCOMPARE(actions, (QList<QAction*>{form->MenuItem1, form->MenuItem2, form->MenuItem4, form->MenuItem3}));
        // The captions, each with a letter of its own for Alt.
        QCOMPARE(form->MenuItem1->text(), QStringLiteral("&Сохранить"));
        QCOMPARE(form->MenuItem2->text(), QStringLiteral("&Загрузить"));
        QCOMPARE(form->MenuItem4->text(), QStringLiteral("&Итоги…"));
        QCOMPARE(form->MenuItem3->text(), QStringLiteral("&Прежние версии…"));
        for (QAction* action : actions) {
            QVERIFY(!action->menu());
            QVERIFY(form->MainMenu1->rect().contains(form->MainMenu1->actionGeometry(action)));
        }
        QCOMPARE(form->menuBar(), form->MainMenu1);

        // Fixed size, minimise but no maximise.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        // On Windows the frame itself says so: no maximise box, no sizing border.
        if (const std::optional<bool> grows = frameLetsTheWindowGrow(*form)) {
            QVERIFY(!*grows);
        }

        // The memo's standard settings.
        QVERIFY(!form->Memo1->isReadOnly());
        QVERIFY(form->Memo1->tabChangesFocus());
        QCOMPARE(form->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        // Tab order memo, name, button; the label names the field.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->Memo1->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Button1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Memo1);
        QCOMPARE(form->Label1->buddy(), form->Edit1);
        for (QWidget* control : std::initializer_list<QWidget*>{form->Label1, form->Memo1, form->Edit1,
                                                                form->Button1, form->MainMenu1}) {
            QVERIFY2(!control->accessibleName().isEmpty() || !control->property("text").toString().isEmpty(),
                     qPrintable(control->objectName()));
        }
    }

    // Every command from the keyboard: a shortcut each, Alt and its letter, and F10 with the
    // arrows and Enter; Escape gives the keyboard back, and no key on the way reaches the journal.
    void everyCommandFromTheKeyboard() {
        const QList<std::pair<QAction*, QKeySequence>> keys{
            {form->MenuItem1, QKeySequence(QStringLiteral("Ctrl+S"))},
            {form->MenuItem2, QKeySequence(QStringLiteral("Ctrl+O"))},
            {form->MenuItem4, QKeySequence(QStringLiteral("Ctrl+T"))},
            {form->MenuItem3, QKeySequence(QStringLiteral("Ctrl+H"))}};
        for (const auto& [action, key] : keys) {
            QCOMPARE(action->shortcut(), key);
            const QKeySequence alt = QKeySequence::mnemonic(action->text());
            QVERIFY(!alt.isEmpty());
            for (const auto& [other, unused] : keys) {
                QVERIFY2(other == action || QKeySequence::mnemonic(other->text()) != alt, qPrintable(action->text()));
            }
        }

        testsupport::writeFile("research.txt", "Опыт начало: 23.03.2011 09:00:00\r\n");
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->Memo1->setFocus();
        QSignalSpy loads(form->MenuItem2, &QAction::triggered);
        QTest::keyClick(form->Memo1, Qt::Key_F10);
        QCOMPARE(QApplication::focusWidget(), form->MainMenu1);
        QCOMPARE(form->MainMenu1->activeAction(), form->MenuItem1);
        QTest::keyClick(form->MainMenu1, Qt::Key_Right);
        QTest::keyClick(form->MainMenu1, Qt::Key_Return);
        QCOMPARE(loads.size(), 1);
        QCOMPARE(form->session().text(), std::string("Опыт начало: 23.03.2011 09:00:00\r\n"));
        QCOMPARE(QApplication::focusWidget(), form->Memo1);

        form->Edit1->setFocus();
        QTest::keyClick(form->Edit1, Qt::Key_F10);
        QTest::keyClick(form->MainMenu1, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        QVERIFY(form->Edit1->text().isEmpty());
        QCOMPARE(form->session().text(), std::string("Опыт начало: 23.03.2011 09:00:00\r\n"));
    }

    // Guards the row above the memo against texts or fonts wider than the design allowed for: the
    // label gets at least the size it asks for, and the neighbours share no pixel.
    void nameRowNeverOverlapsOrClips() {
        const QRect label = form->Label1->geometry();
        const QRect edit = form->Edit1->geometry();
        const QRect button = form->Button1->geometry();
        QVERIFY(label.width() >= form->Label1->sizeHint().width());
        QVERIFY(label.height() >= form->Label1->sizeHint().height());
        // QRect::right() is the last column inside the rectangle, left + width - 1, so a strict
        // comparison is enough to say that two rectangles do not meet. A label at 16 that is 100
        // wide ends at 115, and the field may begin at 116.
        QVERIFY(label.right() < edit.left());
        QVERIFY(edit.right() < button.left());
        QVERIFY(button.right() < form->centralWidget()->width());
        // The memo starts at y = 36, so the label has rows 0 to 35 to itself.
        QVERIFY(label.top() >= 0 && label.bottom() < form->Memo1->y());
    }

    // Started in a folder whose research.txt holds a journal, the empty window says so, with
    // its size and last measurement's day, in its empty space and to screen readers; never in
    // the journal, and gone with the first key.
    void theEmptyWindowSaysWhatTheFolderHolds_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("says");
        const QByteArray measured = "Опыт начало: 28.12.2026 09:00:00\r\n"
                                    "            Конец: 28.12.2026 09:10:00\r\n"
                                    "            Всего веремни:  00:10:00\r\n"
                                    "Проба начало: 29.12.2026 23:50:00\r\n"; // still open
        QTest::newRow("no research.txt") << false << QByteArray() << QString();
        QTest::newRow("an empty one") << true << QByteArray() << QString();
        QTest::newRow("notes only") << true << QByteArray("notes\r\n")
                                    << QStringLiteral("7 байт, измерений в конце журнала не найдено.");
        QTest::newRow("damaged") << true << QByteArray("\xff\xfe\0 начало: 99.99.9999 9:99:99\r")
                                 << QStringLiteral("измерений в конце журнала не найдено.");
        QTest::newRow("measured") << true << measured << QStringLiteral("последнее измерение 29.12.2026.");
        // Only its end is read, from inside a line.
        QTest::newRow("long") << true << QByteArray(100'000, 'x') + "\r\n" + measured
                              << QStringLiteral("98 КБ, последнее измерение 29.12.2026.");
    }
    void theEmptyWindowSaysWhatTheFolderHolds() {
        QFETCH(bool, present);
        QFETCH(QByteArray, file);
        QFETCH(QString, says);
        if (present) {
            testsupport::writeFile("research.txt", file.toStdString());
        }
        TForm1 next(window->clock, russianSettings(), window->recoveryDirectory().parent_path() / "next");
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        const QString shown = next.Memo1->placeholderText();
        QCOMPARE(next.Memo1->accessibleDescription(), shown);
        QVERIFY(next.session().isEmpty());
        if (says.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
            return;
        }
        QVERIFY2(shown.startsWith(QStringLiteral("В этой папке есть журнал «research.txt»: ")), qPrintable(shown));
        QVERIFY2(shown.contains(says), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("«Загрузить» (Ctrl+O)")), qPrintable(shown));
        next.Memo1->setFocus();
        QTest::keyClicks(next.Memo1, "a");
        QVERIFY(next.Memo1->placeholderText().isEmpty());
        QVERIFY(next.Memo1->accessibleDescription().isEmpty());
        QTest::keyClick(next.Memo1, Qt::Key_Backspace); // empty again: the journal's own now
        QVERIFY(next.Memo1->placeholderText().isEmpty());
        next.session().markSaved();
    }

    void titleCarriesTheVersionEachTimeTheWindowIsShown() {
        // This test program carries no version data: the title keeps only its marker.
        const QString version = form->VersionInfo->VersionStrings.value(2);
        const QString once = QStringLiteral("Фиксация времени") +
                             (version.isEmpty() ? QString() : " " + version) + QStringLiteral(" альфа");
        // "[*]": where the platform marks unsaved changes.
        QCOMPARE(form->windowTitle(), once + QStringLiteral("[*]"));
        form->hide();
        form->show();
        QCOMPARE(form->windowTitle(), once + (version.isEmpty() ? QString() : " " + version) +
                                          QStringLiteral(" альфа[*]"));
    }

    // The title marks unsaved changes while there are any: typed, saved, typed and undone or
    // deleted back to the saved bytes, and a running measurement's title too.
    void theTitleMarksUnsavedChanges() {
        QVERIFY(!form->isWindowModified());
        form->Memo1->setFocus();
        QTest::keyClicks(form->Memo1, "ab");
        QVERIFY(form->isWindowModified());
        QTest::keySequence(form->Memo1, QKeySequence::Save);
        QVERIFY(!form->isWindowModified());
        QTest::keyClicks(form->Memo1, "c");
        QVERIFY(form->isWindowModified());
        QTest::keySequence(form->Memo1, QKeySequence::Undo);
        QVERIFY(!form->isWindowModified());
        QTest::keyClicks(form->Memo1, "d");
        QVERIFY(form->isWindowModified());
        QTest::keyClick(form->Memo1, Qt::Key_Backspace);
        QVERIFY(!form->isWindowModified());
        QVERIFY(!form->session().hasUnsavedChanges());
        clickButton();
        QVERIFY(form->isWindowModified());
        QVERIFY2(form->windowTitle().endsWith(QStringLiteral(" альфа[*]")), qPrintable(form->windowTitle()));
        QTest::keySequence(form->Memo1, QKeySequence::Save);
        QVERIFY(!form->isWindowModified());
    }

    // Alt with any letter of the Latin or the Russian layout types nothing into the journal or
    // the name field, and leaves the journal saved; the letter alone, or with AltGr (Ctrl+Alt
    // on Windows), types as ever.
    void russianCountsAndSizes() {
        const struct {
            long long count;
            QString said;
        } counts[] = {{0, "0 измерений"}, {1, "1 измерение"}, {2, "2 измерения"}, {4, "4 измерения"},
                      {5, "5 измерений"}, {11, "11 измерений"}, {12, "12 измерений"}, {14, "14 измерений"},
                      {21, "21 измерение"}, {22, "22 измерения"}, {111, "111 измерений"}, {1001, "1\u00a0001 измерение"}};
        for (const auto& c : counts) {
            QCOMPARE(countedInRussian(c.count, QStringLiteral("измерение"), QStringLiteral("измерения"),
                                      QStringLiteral("измерений")),
                     c.said);
        }
        const struct {
            long long bytes;
            QString said;
        } sizes[] = {{1, "1 байт"}, {3, "3 байта"}, {773, "773 байта"}, {775, "775 байт"}, {10239, "10\u00a0239 байт"},
                     {10240, "10 КБ"}, {102400, "100 КБ"}, {9961472, "9,5 МБ"}, {31457280, "30 МБ"}};
        for (const auto& c : sizes) {
            QCOMPARE(sizeInRussian(c.bytes), c.said);
        }
    }

    void altWithALetterTypesNothing() {
        const auto press = [](QWidget* widget, QChar letter, Qt::KeyboardModifiers modifiers) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, modifiers, QString(letter));
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, modifiers, QString(letter));
            QApplication::sendEvent(widget, &down);
            QApplication::sendEvent(widget, &up);
        };
        QString letters;
        for (char16_t c = u'a'; c <= u'z'; ++c) {
            letters += QChar(c);
        }
        for (char16_t c = u'а'; c <= u'я'; ++c) {
            letters += QChar(c);
        }
        letters += QStringLiteral("ё");
        for (QWidget* field : std::initializer_list<QWidget*>{form->Memo1, form->Edit1}) {
            field->setFocus();
            for (const QChar letter : letters) {
                press(field, letter, Qt::AltModifier);
                press(field, letter.toUpper(), Qt::AltModifier | Qt::ShiftModifier);
            }
        }
        QCOMPARE(form->session().text(), std::string());
        QVERIFY(!form->isWindowModified());
        QVERIFY(form->Edit1->text().isEmpty());
        press(form->Edit1, u'@', Qt::ControlModifier | Qt::AltModifier);
        press(form->Edit1, u'ж', Qt::NoModifier);
        QCOMPARE(form->Edit1->text(), QStringLiteral("@ж"));
        form->Memo1->setFocus();
        press(form->Memo1, u'ą', Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(form->session().text(), std::string("ą"));
    }

    void startAndStopThroughClicks() {
        typeText(form->Edit1, QStringLiteral("Опыт 1"));
        QTest::keyClick(form->Edit1, Qt::Key_Return); // Enter in the field starts nothing
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
        QVERIFY(form->session().isEmpty());

        clickButton();
        QCOMPARE(form->Button1->text(), QStringLiteral("Stop"));
        QCOMPARE(form->StartDate(), 40625.0);
        QCOMPARE(form->StartTime(), journal::clockTimeValue({9, 5, 7, 250}));

        window->clock.set(2011, 3, 24, 10, 7, 49, 0);
        form->Edit1->clear(); // the stop lines don't use the name
        form->Button1->setFocus();
        // Since yesterday: most likely left running, so the Stop asks first and says why; Enter
        // would give the time, «Закончить сейчас» ends it now.
        windowtest::BoxAnswerer now([](QMessageBox& box) {
            QCOMPARE(QString(box.defaultButton()->text()).remove(u'&'), QStringLiteral("Указать время…"));
            windowtest::press(QStringLiteral("Закончить сейчас"))(box);
        });
        QTest::keyClick(form->Button1, Qt::Key_Space); // pressed from the keyboard
        QVERIFY(now.seen);
        QCOMPARE(now.text, QStringLiteral("Измерение «Опыт 1» идёт с 23.03.2011 09:05:07 — 25:02:42.\n\n"
                                          "Оно идёт дольше 8 ч: быть может, Stop не нажали вовремя. Укажите, когда оно "
                                          "закончилось, или закончите его сейчас."));
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
        QCOMPARE(form->session().text(), std::string("Опыт 1 начало: 23.03.2011 09:05:07\r\n"
                                                  "            Конец: 24.03.2011 10:07:49\r\n"
                                                  "            Всего веремни:  25:02:42\r\n"));
        // The caret follows the journal's end.
        QCOMPARE(form->Memo1->textCursor().position(), form->Memo1->document()->characterCount() - 1);
    }

    // Through the window, as the keyboard delivers them: to whichever control has the focus.
    void returnAndEnterPressTheFocusedButton_data() {
        // Key and modifiers travel as plain ints and are cast back in the test. The keypad's Enter
        // is a different key from Return and also carries the keypad modifier, so it needs a row
        // of its own.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }

    void returnAndEnterPressTheFocusedButton() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const auto press = [&] {
            QTest::keyClick(form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        };
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        typeText(form->Edit1, QStringLiteral("Опыт 1"));

        // In the name field the key starts nothing: the button is no default button.
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        press();
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
        QVERIFY(form->session().isEmpty());
        QVERIFY(!form->Button1->isDefault());

        form->Button1->setFocus(Qt::TabFocusReason);
        press();
        QCOMPARE(form->Button1->text(), QStringLiteral("Stop"));
        window->clock.set(2011, 3, 23, 9, 7, 49, 250);
        press();
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
        QCOMPARE(form->session().text(), std::string("Опыт 1 начало: 23.03.2011 09:05:07\r\n"
                                                  "            Конец: 23.03.2011 09:07:49\r\n"
                                                  "            Всего веремни:  00:02:42\r\n"));

        // Nor does the button stay the default once the focus has left it.
        form->Edit1->setFocus(Qt::TabFocusReason);
        press();
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
        QVERIFY(!form->Button1->isDefault());
        QCOMPARE(form->Memo1->document()->blockCount(), 4);
    }

    void aPastedLongNameReachesTheJournalWhole() {
        QString name;
        for (int i = 0; name.size() < 40'000; ++i) {
            name += QStringLiteral("шаг %1; ").arg(i);
        }
        QApplication::clipboard()->setText(name);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::keyClick(form->windowHandle(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->Edit1->text().size(), name.size());

        clickButton();
        QVERIFY(form->session().text() == name.toStdString() + " начало: 23.03.2011 09:05:07\r\n");
    }

    void aNameOverTheLimitIsRefusedInTheErrorBoxNotCut() {
        const std::size_t bytes = journal::kLongestProcedureName + 2;
        form->Edit1->setText(QString(qsizetype(bytes / 2), QChar(u'ж'))); // two bytes a letter
        memotest::show(form->session(), "kept\r\n");
        windowtest::BoxAnswerer error(windowtest::press(QMessageBox::Ok));
        clickButton();
        QVERIFY(error.seen);
        QCOMPARE(error.text, QStringLiteral("Название процедуры длиной %1 байт, а название может быть не длиннее "
                                            "1048576 байт (1 МиБ). Измерение не начато, журнал не изменён.\n\n"
                                            "Press OK to ignore and risk data corruption.\n"
                                            "Press Cancel to kill the program.")
                                 .arg(bytes));
        QCOMPARE(form->Button1->text(), QStringLiteral("Start"));
        QCOMPARE(form->session().text(), std::string("kept\r\n"));
        QCOMPARE(form->Edit1->text().size(), qsizetype(bytes / 2)); // the name is still there to shorten
    }

    void aRightToLeftNameLeavesTheLineLeftToRight() {
        const QString name = QStringLiteral("מדידה שלום");
        const std::string line = name.toStdString() + " начало: 23.03.2011 09:05:07\r\n";
        const QString words = QStringLiteral(" начало: ");
        const auto checkOrder = [&](const char* when) {
            // The name comes first and the date after it, as the bytes say, and the name's
            // own letters still run right to left within it. Positions inside each run, where
            // a caret's place is not ambiguous.
            const int nameSecond = 1;
            const int nameLast = int(name.size()) - 1;
            const int wordsSecond = int(name.size()) + 2;
            const int dateSecond = int(name.size() + words.size()) + 1;
            const int timeSecond = dateSecond + 11;
            QVERIFY2(drawnX(form->Memo1, nameLast) < drawnX(form->Memo1, nameSecond), when);
            QVERIFY2(drawnX(form->Memo1, nameSecond) < drawnX(form->Memo1, wordsSecond), when);
            QVERIFY2(drawnX(form->Memo1, wordsSecond) < drawnX(form->Memo1, dateSecond), when);
            QVERIFY2(drawnX(form->Memo1, dateSecond) < drawnX(form->Memo1, timeSecond), when);
        };

        form->Edit1->setText(name);
        clickButton();
        QCOMPARE(form->session().text(), line);
        checkOrder("after a start");

        memotest::show(form->session(), "other");
        memotest::show(form->session(), line);
        checkOrder("after the memo replaced its text");

        testsupport::writeFile("research.txt", line);
        memotest::show(form->session(), "other");
        clickMenu(form->MenuItem2);
        QCOMPARE(form->session().text(), line);
        checkOrder("after a load");
        clickMenu(form->MenuItem1);
        QCOMPARE(fileBytes(), line);
    }

    void saveAndLoadThroughTheMenu() {
        memotest::show(form->session(), "line one\r\nunterminated");
        clickButton();
        clickMenu(form->MenuItem1);
        const std::string saved = "line one\r\nunterminated\r\n"
                                  " начало: 23.03.2011 09:05:07\r\n";
        QCOMPARE(fileBytes(), saved);
        QVERIFY(!form->Memo1->document()->isModified());

        // Loading what the memo already shows leaves caret, undo history and text alone.
        QTextCursor caret = form->Memo1->textCursor();
        caret.setPosition(3);
        form->Memo1->setTextCursor(caret);
        QVERIFY(form->Memo1->document()->isUndoAvailable());
        clickMenu(form->MenuItem2);
        QCOMPARE(form->Memo1->textCursor().position(), 3);
        QVERIFY(form->Memo1->document()->isUndoAvailable());

        // Load while measuring: the text is replaced, the measurement goes on, and its start
        // line, which went with the journal it was in, comes with the end.
        testsupport::writeFile("research.txt", "other\nfile");
        clickMenu(form->MenuItem2);
        QCOMPARE(form->session().text(), std::string("other\nfile"));
        QCOMPARE(form->Button1->text(), QStringLiteral("Stop"));
        window->clock.set(2011, 3, 23, 9, 6, 0, 0);
        clickButton();
        QCOMPARE(form->session().text(), std::string("other\nfile\r\n"
                                                  " начало: 23.03.2011 09:05:07\r\n"
                                                  "            Конец: 23.03.2011 09:06:00\r\n"
                                                  "            Всего веремни:  00:00:53\r\n"));
    }

    // Ctrl+S saves wherever the keyboard is, through the same handler and error box as the menu.
    void ctrlSSaves_data() {
        // The rows hold object names, which the test looks up with findChild, so renaming a
        // control in the form breaks its row.
        QTest::addColumn<QString>("focus");
        QTest::newRow("name field") << "Edit1";
        QTest::newRow("button") << "Button1";
        QTest::newRow("memo") << "Memo1";
    }

    void ctrlSSaves() {
        QFETCH(QString, focus);
        QWidget* target = form->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        memotest::show(form->session(), "typed\r\n");
        QTest::keyClick(form->windowHandle(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fileBytes(), std::string("typed\r\n"));
        QVERIFY(!form->Memo1->document()->isModified());
        QCOMPARE(form->session().text(), std::string("typed\r\n"));

        fs::remove("research.txt");
        fs::create_directory("research.txt");
        form->Memo1->typeText("more"); // unsaved again
        windowtest::BoxAnswerer ok(windowtest::press(QMessageBox::Ok));
        QTest::keyClick(form->windowHandle(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(ok.seen);
        QCOMPARE(ok.text, QStringLiteral("Unable to create file \"research.txt\".\n\n"
                                         "Press OK to ignore and risk data corruption.\n"
                                         "Press Cancel to kill the program."));
        QCOMPARE(ok.heard, QStringLiteral("Ошибка"));
        QVERIFY(form->Memo1->document()->isModified());
        QCOMPARE(form->MenuItem1->text(), QStringLiteral("&Сохранить"));
    }

    // A journal saved empty has lost its byte-order mark for good: typed again, it is saved
    // without one; before that save, emptied and refilled, it keeps it.
    void aMarkSavedAwayDoesNotComeBack() {
        // The mark is the three bytes EF BB BF before the text. It is kept beside the text, out of
        // the memo's reach, so selecting everything and deleting does not remove it.
        testsupport::writeFile("research.txt", "\xef\xbb\xbfmarked\r\n");
        clickMenu(form->MenuItem2);
        QTest::keySequence(form->Memo1, QKeySequence::SelectAll);
        QTest::keyClick(form->Memo1, Qt::Key_Delete);
        QTest::keyClicks(form->Memo1, "kept");
        clickMenu(form->MenuItem1);
        QCOMPARE(fileBytes(), std::string("\xef\xbb\xbfkept"));
        QTest::keySequence(form->Memo1, QKeySequence::SelectAll);
        QTest::keyClick(form->Memo1, Qt::Key_Delete);
        clickMenu(form->MenuItem1);
        // An empty journal is saved as an empty file, not as three bytes of mark. This save is the
        // step that drops the mark, and the next one shows it is gone.
        QCOMPARE(fileBytes(), std::string());
        QTest::keyClicks(form->Memo1, "new");
        clickMenu(form->MenuItem1);
        QCOMPARE(fileBytes(), std::string("new"));
    }

    // In the user's language the toolkit's own texts (the memo's and the name field's context
    // menus, the standard buttons) are in that language too; the error box, whose text names
    // its buttons, keeps "OK" and "Cancel".
    void toolkitTextsInTheUsersLanguage() {
        // Owned by this test. A QTranslator removes itself from the application when destroyed, so
        // the other tests see the toolkit's texts as before.
        const std::unique_ptr<QTranslator> russian(translateToolkit(QLocale(QLocale::Russian, QLocale::Russia)));
        QVERIFY(russian);
        // The program loads it before its first window; here the window is there already.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        const auto menuTexts = [](QMenu* created) {
            // The caller owns a standard context menu, so it is deleted here. Captions carry their
            // shortcut after a tab, which is cut off, as shortcuts differ between platforms.
            const std::unique_ptr<QMenu> menu(created);
            QStringList texts;
            for (const QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    texts << action->text().section(u'\t', 0, 0);
                }
            }
            return texts.join(u'|');
        };
        const QString editing = QStringLiteral("&Отменить действие|&Повторить действие|&Вырезать|&Копировать|В&ставить|Удалить|Выделить всё");
        QCOMPARE(menuTexts(form->Memo1->createStandardContextMenu()), editing);
        QCOMPARE(menuTexts(form->Edit1->createStandardContextMenu()), editing);
        // An ordinary message box, for contrast: its standard buttons do follow the language,
        // unlike those of the error box below.
        QMessageBox question(QMessageBox::Question, {}, {}, QMessageBox::Save | QMessageBox::Cancel);
        QCOMPARE(question.button(QMessageBox::Save)->text(), QStringLiteral("Сохранить"));
        QCOMPARE(question.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));

        fs::create_directory("research.txt");
        QStringList captions;
        windowtest::BoxAnswerer error([&](QMessageBox& box) {
            // Read before the button is pressed, because the box does not outlast the answer.
            for (QAbstractButton* button : box.buttons()) {
                captions << button->text();
            }
            windowtest::press(QMessageBox::Ok)(box);
        });
        clickMenu(form->MenuItem1);
        QVERIFY(error.seen);
        QCOMPARE(error.text, QStringLiteral("Unable to create file \"research.txt\".\n\n"
                                            "Press OK to ignore and risk data corruption.\n"
                                            "Press Cancel to kill the program."));
        // Platforms put these buttons in different orders; sorted, the captions compare the same
        // way everywhere.
        captions.sort();
        QCOMPARE(captions.join(u'|'), QStringLiteral("Cancel|OK"));
    }

    // A load shows the wait cursor while it runs, and gives the cursor back however it ends.
    void loadShowsTheWaitCursor() {
        std::optional<Qt::CursorShape> during;
        connect(&form->session(), &JournalSession::aboutToReplace, this, [&] {
            const QCursor* cursor = QApplication::overrideCursor();
            during = cursor ? cursor->shape() : Qt::ArrowCursor;
        });
        testsupport::writeFile("research.txt", "loaded\r\n");
        clickMenu(form->MenuItem2);
        QCOMPARE(during, std::optional(Qt::WaitCursor));
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        fs::remove("research.txt");
        bool waitCursorOverTheBox = true;
        windowtest::BoxAnswerer ok([&](QMessageBox& box) {
            waitCursorOverTheBox = QApplication::overrideCursor() != nullptr;
            windowtest::press(QMessageBox::Ok)(box);
        });
        clickMenu(form->MenuItem2);
        QVERIFY(ok.seen);
        QVERIFY(!waitCursorOverTheBox);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        disconnect(&form->session(), &JournalSession::aboutToReplace, this, nullptr);
    }

    void closingWithoutChangesAsksNothing() {
        // Would turn away any box that came up, so a mistaken question fails the check and does
        // not hang the test.
        windowtest::BoxAnswerer answerer([](QMessageBox& box) { box.reject(); });
        QVERIFY(form->close());
        // Gives a box that opens only through the event loop time to appear.
        QTest::qWait(30);
        QVERIFY(!answerer.seen);
    }

    void closingWithChangesAsks_data() {
        // The answer is the caption of the button to press, so the rows also fix the wording of
        // the question's buttons.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("stay") << QStringLiteral("Отмена") << false << false;
        QTest::newRow("discard") << QStringLiteral("Не сохранять") << true << false;
        QTest::newRow("save") << QStringLiteral("Сохранить") << true << true;
    }

    void closingWithChangesAsks() {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        clickButton();
        windowtest::BoxAnswerer answerer(windowtest::press(answer));
        QCOMPARE(form->close(), closed);
        QVERIFY(answerer.seen);
        QCOMPARE(answerer.heard, QStringLiteral("Сохранить изменения?"));
        QCOMPARE(form->isVisible(), !closed);
        QCOMPARE(fs::exists("research.txt"), saved);
        if (saved) {
            QCOMPARE(fileBytes(), form->session().text());
        }
        // Not saved, the journal is still kept, among the earlier versions.
        QVERIFY2(answerer.text.contains(QStringLiteral("«Не сохранять» оставит журнал среди прежних версий.")),
                 qPrintable(answerer.text));
        const std::vector<journal::EarlierVersion> kept = form->earlierVersions().list();
        QCOMPARE(kept.size(), std::size_t{closed && !saved});
        if (!kept.empty()) {
            QVERIFY(kept[0].reason == journal::VersionReason::NotSavedAtClose);
            QCOMPARE(form->earlierVersions().read(kept[0]), form->session().text());
        }
    }

    // A journal let go at closing that cannot be kept keeps the window open, and the error box
    // says what failed and that nothing was let go.
    void discardingWhatCannotBeKeptKeepsTheWindowOpen() {
        clickButton();
        const fs::path versions = window->recoveryDirectory().parent_path() / "versions";
        fs::create_directories(versions.parent_path());
        testsupport::writeFile(versions, "a file where the versions would go");
        const auto ofIcon = [](QMessageBox::Icon icon) {
            return [icon](const QMessageBox& box) { return box.icon() == icon; };
        };
        windowtest::BoxAnswerer question(windowtest::press(QStringLiteral("Не сохранять")), ofIcon(QMessageBox::Warning));
        windowtest::BoxAnswerer error(windowtest::press(QMessageBox::Ok), ofIcon(QMessageBox::Critical));
        QVERIFY(!form->close());
        QVERIFY(question.seen);
        QVERIFY(error.seen);
        QCOMPARE(error.text, QStringLiteral("Не удалось сохранить прежнюю версию журнала. Не удалось создать папку «%1»: "
                                            "на её месте не папка. Окно не закрыто, журнал в нём не изменён.\n\n"
                                            "Press OK to ignore and risk data corruption.\n"
                                            "Press Cancel to kill the program.")
                                 .arg(QString::fromStdU16String(versions.u16string())));
        QVERIFY(form->isVisible());
        QVERIFY(form->Memo1->document()->isModified());
    }

    // Whatever escapes a handler without a message of its own is still said in the window's
    // language, in the error box's words.
    void anErrorWithoutAMessageIsStillSaid() {
        windowtest::BoxAnswerer error(windowtest::press(QMessageBox::Ok));
        runReportingErrors([] { throw 42; });
        QVERIFY(error.seen);
        QCOMPARE(error.text, QStringLiteral("Неизвестная ошибка.\n\nPress OK to ignore and risk data corruption.\n"
                                            "Press Cancel to kill the program."));
    }

    // The close question says when saving would put something research.txt holds aside,
    // and only then; typing deleted again asks nothing at all.
    void closeQuestionSaysWhenTheFileWouldBeKeptAside() {
        const QString line = QStringLiteral("прежний файл будет сохранён среди прежних версий");
        testsupport::writeFile("research.txt", "yesterday\r\n");
        // The memo holds a start line and nothing of the file, so a save now would replace text
        // the user has not seen here.
        clickButton(); // not loaded: the save would replace yesterday's journal
        windowtest::BoxAnswerer stay(windowtest::press(QStringLiteral("Отмена")));
        QVERIFY(!form->close());
        QVERIFY2(stay.text.contains(line), qPrintable(stay.text));

        clickMenu(form->MenuItem2); // loaded now, with unsaved typing after it
        // The typing has to follow the loaded text, wherever the load left the caret.
        QTest::keySequence(form->Memo1, QKeySequence("Ctrl+End"));
        QTest::keyClicks(form->Memo1, "more");
        windowtest::BoxAnswerer stayAgain(windowtest::press(QStringLiteral("Отмена")));
        QVERIFY(!form->close());
        QVERIFY(stayAgain.seen);
        // The file's text was loaded, so the question is still asked but has nothing to say about
        // putting a file aside.
        QVERIFY2(!stayAgain.text.contains(line), qPrintable(stayAgain.text));

        // Four presses for the four letters of "more". The text is again what was loaded, and the
        // measurement still running is no reason to ask either.
        for (int n = 0; n < 4; ++n) {
            QTest::keyClick(form->Memo1, Qt::Key_Backspace);
        }
        windowtest::BoxAnswerer unexpected(windowtest::press(QStringLiteral("Отмена")));
        QVERIFY(form->close());
        QVERIFY(!unexpected.seen);
    }

    void failedSaveOnCloseKeepsTheWindowOpen() {
        fs::create_directory("research.txt");
        clickButton();
        // A save that fails while closing must not end the program when the box is answered with
        // OK, so reaching the hook is a failure.
        const windowtest::TerminateHook hook([] { QFAIL("cancelled"); });
        // Two boxes follow each other, first the question and then the error. Both answerers are
        // ready from the start, so each needs a filter to take its own box and leave the other
        // alone.
        const auto isError = [](const QMessageBox& box) { return box.icon() == QMessageBox::Critical; };
        windowtest::BoxAnswerer error(windowtest::press(QMessageBox::Ok), isError);
        windowtest::BoxAnswerer question(windowtest::press(QStringLiteral("Сохранить")),
                                         [&](const QMessageBox& box) { return !isError(box); });
        // Through the event loop, as a click on the title bar's close button would.
        QWidget* target = form;
        // The handler blocks while the boxes are open, so it is started from a timer. The form is
        // the timer's context as well, which drops the call if the form is destroyed first.
        QTimer::singleShot(0, target, [target] {
            QCloseEvent event;
            QApplication::sendEvent(target, &event);
        });
        // Runs the event loop while it waits, and that is what lets the timer fire and the boxes
        // appear. The question is waited for first, since the error comes from the save it leads
        // to.
        QTRY_VERIFY(question.seen);
        QTRY_VERIFY(error.seen);
        QVERIFY(form->isVisible());
        // The unsaved text is still marked as such, so another attempt to close will ask again.
        QVERIFY(form->Memo1->document()->isModified());
    }
};

TIMEJOURNAL_TEST_MAIN(WindowTest)
#include "window_tests.moc"
