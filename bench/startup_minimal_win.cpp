// The minimal program with the same controls, for Windows: its start-up is timed from outside,
// by when its window is mapped.
#include <QApplication>

#include "MinimalWindow.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    bench::buildMinimalWindow(window);
    window.show();
    return application.exec();
}
