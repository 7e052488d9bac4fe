/*
 * Shows errors in a box that lets the user go on or end the program. Exceptions caught in notify
 * and messages passed to reportError both reach showException, which runs terminate on Cancel.
 */
#include "Application.h"

#include <QAbstractButton>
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
        showException(QStringLiteral("Неизвестная ошибка"));
    }
    // The receiver didn't finish with the event, so it is reported as not handled.
    return false;
}

namespace {

// The box's text names its buttons "OK" and "Cancel": they keep those captions whatever
// language the toolkit's own texts are in.
QMessageBox::StandardButton showErrorBox(const QString& message, QMessageBox::StandardButtons buttons, QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), errorBoxText(message), buttons, parent);
    box.setDefaultButton(QMessageBox::Ok);
    // The caption is the program's name; a screen reader hears what the box is.
    box.setAccessibleName(QStringLiteral("Ошибка"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    // Null when the box was asked for with OK alone.
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel)) {
        cancel->setText(QStringLiteral("Cancel"));
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void TApplication::showException(const QString& message) {
    // Escape counts as Cancel in a message box with this button, so it ends the program too.
    if (showErrorBox(message, QMessageBox::Ok | QMessageBox::Cancel, activeWindow()) == QMessageBox::Cancel) {
        terminate();
    }
}

QString errorBoxText(const QString& message) {
    // Only a full stop counts as an ending: "Failed" and "Failed." read the same, while "Failed!"
    // becomes "Failed!.".
    const QString sentence = message.endsWith(u'.') ? message : message + u'.';
    // All three values are filled in at one pass, so a "%2" inside the message stays as it is.
    return QStringLiteral("%1%2Press OK to ignore and risk data corruption.%3Press Cancel to kill the program.")
        .arg(sentence, QStringLiteral("\n\n"), QStringLiteral("\n"));
}

void reportError(const QString& message) {
    if (auto* application = qobject_cast<TApplication*>(QCoreApplication::instance())) {
        application->showException(message);
    } else {
        // Without a TApplication there is no terminate to run, so Cancel isn't offered.
        showErrorBox(message, QMessageBox::Ok, nullptr);
    }
}
