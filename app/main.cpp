/*
 * Starts the program: sets up the application object, shows the main window and returns the event
 * loop's result as exit code. The clock is declared before the window, which keeps a reference to
 * it, and so outlives it.
 */
#include <QIcon>
#include <QLocale>

#include "Application.h"
#include "RegionalSettingsReader.h"
#include "SystemClock.h"
#include "Unit1.h"

namespace {

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/timejournal-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    application.setWindowIcon(applicationIcon());
    application.setDesktopFileName(QStringLiteral(TIMEJOURNAL_APP_ID));

    const SystemClock clock;
    TForm1 form(clock, regionalSettingsFrom(QLocale::system()));
    Form1 = &form;
    form.show();
    const int result = application.exec();
    Form1 = nullptr;
    return result;
}
