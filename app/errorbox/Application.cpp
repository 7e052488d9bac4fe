#include "Application.h"

#include <QMessageBox>

#include <cstdlib>
#include <exception>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), terminate([] { std::_Exit(0); }) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showException(QString::fromUtf8(e.what()));
    } catch (...) {
        showException(QStringLiteral("Unknown error"));
    }
    return false;
}

void TApplication::showException(const QString& message) {
    QMessageBox box(QMessageBox::Critical, applicationName(), errorBoxText(message),
                    QMessageBox::Ok | QMessageBox::Cancel, activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    if (box.exec() == QMessageBox::Cancel) {
        terminate();
    }
}

QString errorBoxText(const QString& message) {
    const QString sentence = message.endsWith(u'.') ? message : message + u'.';
    return QStringLiteral("%1%2Press OK to ignore and risk data corruption.%3Press Cancel to kill the program.")
        .arg(sentence, QStringLiteral("\n\n"), QStringLiteral("\n"));
}

void reportError(const QString& message) {
    if (auto* application = qobject_cast<TApplication*>(QCoreApplication::instance())) {
        application->showException(message);
    } else {
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(), errorBoxText(message));
    }
}
