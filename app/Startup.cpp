#include "Startup.h"

#include <QIcon>
#include <QLocale>
#include <QTimer>

#include "errorbox/Application.h"
#include "recovery/RecoveryCopy.h"
#include "platform/FreedMemory.h"
#include "platform/RegionalSettingsReader.h"
#include "platform/SystemClock.h"
#include "platform/TerminationSignals.h"
#include "platform/ToolkitTranslation.h"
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

int runProgram(int& argc, char** argv, const std::function<void(TForm1&)>& whenCreated) {
    returnLargeBlocksWhenFreed();
    // The icons live in this static library, which the linker would otherwise leave out.
    Q_INIT_RESOURCE(icons);
    TApplication application(argc, argv);
    application.setWindowIcon(applicationIcon());
    application.setDesktopFileName(QStringLiteral(TIMEJOURNAL_APP_ID));
    // The file dialog, the context menus and the standard buttons speak the system's language,
    // not English, beside the program's own Russian.
    translateToolkit(QLocale::system());
    quitOnTerminationSignals();

    const SystemClock clock;
    TForm1 form(clock, systemRegionalSettings(), RecoveryCopy::defaultDirectory());
    Form1 = &form;
    if (whenCreated) {
        whenCreated(form);
    }
    form.show();
    // Once the window is up and errors can reach the error box.
    QTimer::singleShot(0, &form, [&form] { runReportingErrors([&form] { form.offerRecovery(); }); });
    const int result = application.exec();
    Form1 = nullptr;
    return result;
}
