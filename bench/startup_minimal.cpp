// The least a Qt Widgets program needs to show the same controls, for comparison.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include "FirstPaint.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    auto* client = new QWidget;
    client->setFixedSize(400, 280);
    (new QLabel(QStringLiteral("Название процедуры:"), client))->setGeometry(16, 21, 113, 14);
    (new QPlainTextEdit(client))->setGeometry(0, 36, 400, 244);
    (new QLineEdit(client))->setGeometry(136, 14, 144, 21);
    (new QPushButton(QStringLiteral("Start"), client))->setGeometry(288, 15, 75, 20);
    window.setCentralWidget(client);
    window.menuBar()->addAction(QStringLiteral("Сохранить"));
    window.menuBar()->addAction(QStringLiteral("Загрузить"));
    window.setWindowTitle(QStringLiteral("Фиксация времени"));
    bench::FirstPaint watcher(window);
    window.show();
    return application.exec();
}
