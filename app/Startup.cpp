#include "Startup.h"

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

int runProgram(int& argc, char** argv, const std::function<void(TForm1&)>& whenCreated) {
    // The icons live in this static library, which the linker would otherwise leave out.
    Q_INIT_RESOURCE(icons);
    TApplication application(argc, argv);
    application.setWindowIcon(applicationIcon());
    application.setDesktopFileName(QStringLiteral(TIMEJOURNAL_APP_ID));

    const SystemClock clock;
    TForm1 form(clock, regionalSettingsFrom(QLocale::system()));
    Form1 = &form;
    if (whenCreated) {
        whenCreated(form);
    }
    form.show();
    const int result = application.exec();
    Form1 = nullptr;
    return result;
}
