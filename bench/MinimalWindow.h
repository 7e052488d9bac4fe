#pragma once

// The least a Qt Widgets program needs to show the same controls as the program, for
// comparison.

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

namespace bench {

inline void buildMinimalWindow(QMainWindow& window) {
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
}

} // namespace bench
