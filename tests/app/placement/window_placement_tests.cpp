#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <memory>

#include "AppTestMain.h"
#include "Unit1.h"
#include "WindowTestSupport.h"
#include "placement/WindowPlacement.h"
#include "totals/TotalsWindow.h"
#include "versions/EarlierVersionsWindow.h"

namespace {

// The main window as designed, 400×300 at 396,175, in a frame of 1 pixel with a title of 24,
// and its button.
const QRect kMainWindow(395, 151, 402, 325);
const QRect kButton(684, 190, 75, 20);

} // namespace

class PlacementTest : public QObject {
    Q_OBJECT

    // Opens `open` and, once a window of the program other than the main one shows, checks it
    // against the main window and closes it.
    void checkWindowOpenedBy(const std::function<void()>& open) {
        windowtest::ShownWindow window;
        TForm1& form = *window.form;
        QRect opened;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w != &form && w->isVisible() && (qobject_cast<TTotalsWindow*>(w) || qobject_cast<TEarlierVersionsWindow*>(w))) {
                    poll.stop();
                    opened = w->frameGeometry();
                    w->close();
                }
            }
        });
        poll.start(10);
        open();
        QTRY_VERIFY(!opened.isNull());
        const QRect button(form.Button1->mapToGlobal(QPoint(0, 0)), form.Button1->size());
        const QRect screen = form.screen()->availableGeometry();
        const QString where = QStringLiteral("(%1,%2 %3×%4) on (%5×%6), the main window at (%7,%8 %9×%10)")
                                  .arg(opened.x()).arg(opened.y()).arg(opened.width()).arg(opened.height())
                                  .arg(screen.width()).arg(screen.height())
                                  .arg(form.frameGeometry().x()).arg(form.frameGeometry().y())
                                  .arg(form.frameGeometry().width()).arg(form.frameGeometry().height());
        QVERIFY2(screen.contains(opened), qPrintable(where));
        QVERIFY2(!opened.intersects(button), qPrintable(where));
        // The screen the Linux run has (as large as the one where "Итоги…" covered the button)
        // has room below the main window.
        if (screen.size() == QSize(1280, 900)) {
            QVERIFY2(!opened.intersects(form.frameGeometry()), qPrintable(where));
        }
    }

private slots:
    // Beside the main window where there is room, the roomiest side where there is less, over
    // the main window but clear of its button where no side has enough.
    void theRuleOnScreensLargeAndSmall_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("mainWindow");
        QTest::addColumn<QRect>("button");
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("least");
        QTest::addColumn<QRect>("placed");
        const QSize totals(1000, 640);
        const QSize least(600, 400);
        QTest::newRow("room on the right") << QRect(0, 0, 1920, 1080) << kMainWindow << kButton << totals << least
                                           << QRect(797, 151, 1000, 640);
        QTest::newRow("on the right, kept on the screen")
            << QRect(0, 0, 1920, 1080) << kMainWindow.translated(0, 600) << kButton.translated(0, 600) << totals << least
            << QRect(797, 440, 1000, 640);
        QTest::newRow("room on the left only")
            << QRect(0, 0, 1920, 1080) << kMainWindow.translated(1100, 0) << kButton.translated(1100, 0) << totals << least
            << QRect(495, 151, 1000, 640);
        QTest::newRow("room below only") << QRect(0, 0, 1280, 1200) << kMainWindow << kButton << totals << least
                                         << QRect(280, 476, 1000, 640);
        QTest::newRow("1280×900: the roomiest side, below, shorter")
            << QRect(0, 0, 1280, 900) << kMainWindow << kButton << totals << least << QRect(280, 476, 1000, 424);
        QTest::newRow("a small window fits on the right") << QRect(0, 0, 1280, 900) << kMainWindow << kButton << QSize(440, 420)
                                                          << QSize(300, 200) << QRect(797, 151, 440, 420);
        QTest::newRow("800×600: over the main window, left of the button")
            << QRect(0, 0, 800, 600) << kMainWindow << kButton << totals << least << QRect(0, 0, 684, 600);
        QTest::newRow("a second screen to the right of the first")
            << QRect(1920, 0, 1920, 1080) << kMainWindow.translated(1920, 0) << kButton.translated(1920, 0) << totals << least
            << QRect(797, 151, 1000, 640).translated(1920, 0);
        QTest::newRow("the main window partly off the screen")
            << QRect(0, 0, 1920, 1080) << kMainWindow.translated(-500, 0) << kButton.translated(-500, 0) << totals << least
            << QRect(297, 151, 1000, 640);
        QTest::newRow("a screen too small for anything") << QRect(0, 0, 640, 480) << QRect(0, 0, 640, 480) << QRect(300, 0, 40, 20)
                                                         << totals << QSize(620, 470) << QRect(0, 0, 640, 480);
    }

    void theRuleOnScreensLargeAndSmall() {
        QFETCH(QRect, screen);
        QFETCH(QRect, mainWindow);
        QFETCH(QRect, button);
        QFETCH(QSize, wanted);
        QFETCH(QSize, least);
        QFETCH(QRect, placed);
        const QRect got = placeBeside(screen, mainWindow, button, wanted, least);
        QCOMPARE(got, placed);
        QVERIFY(screen.contains(got));
    }

    // The real windows, opened from the menu: on the main window's screen, never over its button.
    void totalsOpenBesideTheMainWindow() {
        checkWindowOpenedBy([] { Form1->MenuItem4->trigger(); });
    }

    void earlierVersionsOpenBesideTheMainWindow() {
        checkWindowOpenedBy([] { Form1->MenuItem3->trigger(); });
    }
};

TIMEJOURNAL_TEST_MAIN(PlacementTest)
#include "window_placement_tests.moc"
