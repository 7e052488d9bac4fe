#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

#include <memory>

#include "AppTestMain.h"
#include "Unit1.h"
#include "WindowTestSupport.h"
#include "memo/JournalMemo.h"

// The main window in the fonts of people who need larger text, on the screen as it is (the
// test runs again with the screen scaled by 1.5 and by 2): every control and every command of
// the menu shows whole inside the window, none over another, the button wide enough for
// both its captions, and the whole window on the screen.
class LayoutTest : public QObject {
    Q_OBJECT

    static QRect extentsOf(QObject* object) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
        return accessible ? accessible->rect() : QRect();
    }

private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }

    void everythingShowsWholeOnTheScreen_data() {
        QTest::addColumn<QString>("styleSheet");
        QTest::newRow("the platform's font") << QString();
        for (const int points : {12, 15, 20}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 pt").arg(points)))
                << QStringLiteral("* { font-size: %1pt }").arg(points);
        }
    }

    void everythingShowsWholeOnTheScreen() {
        QFETCH(QString, styleSheet);
        if (styleSheet.contains(QStringLiteral("20pt")) && qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2")) {
            QSKIP("20 pt on a screen scaled by 2 is text of 40 pt: its name row alone is wider than the screen");
        }
        qApp->setStyleSheet(styleSheet);
        windowtest::ShownWindow window(windowtest::russianSettings());
        TForm1& form = *window.form;
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        const QRect inside = extentsOf(&form);
        QVERIFY(!inside.isEmpty());
        const QList<QWidget*> controls{form.Label1, form.Edit1, form.Button1, static_cast<QWidget*>(form.Memo1)};
        for (QWidget* control : controls) {
            const QRect extents = extentsOf(control);
            QVERIFY2(inside.contains(extents), qPrintable(control->objectName()));
            QVERIFY2(control->height() >= control->fontMetrics().height(), qPrintable(control->objectName()));
            for (QWidget* other : controls) {
                QVERIFY2(other == control || !extents.intersects(extentsOf(other)),
                         qPrintable(control->objectName() + QStringLiteral(" over ") + other->objectName()));
            }
        }
        QVERIFY(form.Label1->width() >= form.Label1->sizeHint().width());
        for (const QString& caption : {QStringLiteral("Start"), QStringLiteral("Stop")}) {
            QVERIFY2(form.Button1->fontMetrics().horizontalAdvance(caption) < form.Button1->width() - 8, qPrintable(caption));
        }

        // The commands on the bar itself: each shown whole (no » for the ones that do not fit).
        const QRect bar = extentsOf(form.MainMenu1);
        QVERIFY(inside.contains(bar));
        for (QAction* command : form.MainMenu1->actions()) {
            const QRect shown = form.MainMenu1->actionGeometry(command);
            QVERIFY2(form.MainMenu1->rect().contains(shown), qPrintable(command->text()));
            QVERIFY2(shown.width() >= form.MainMenu1->fontMetrics().horizontalAdvance(QString(command->text()).remove(u'&')),
                     qPrintable(command->text()));
        }
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(form.MainMenu1);
        QCOMPARE(menu->childCount(), 4);
        for (int i = 0; i < menu->childCount(); ++i) {
            QVERIFY2(bar.contains(menu->child(i)->rect()), qPrintable(menu->child(i)->text(QAccessible::Name)));
        }

        // Still of one size for the user.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        const QRect screen = form.screen()->availableGeometry();
        QVERIFY2(screen.contains(form.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3×%4 on %5×%6").arg(form.frameGeometry().x()).arg(form.frameGeometry().y())
                                .arg(form.frameGeometry().width()).arg(form.frameGeometry().height())
                                .arg(screen.width()).arg(screen.height())));
    }
};

TIMEJOURNAL_TEST_MAIN(LayoutTest)
#include "layout_tests.moc"
