// The minimal program with the same controls, reporting its first paint.
#include <QApplication>

#include "FirstPaint.h"
#include "MinimalWindow.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    bench::buildMinimalWindow(window);
    bench::FirstPaint watcher(window);
    window.show();
    return application.exec();
}
