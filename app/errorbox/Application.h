#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The application object. An exception that escapes an event handler is shown in the error
// box, after which the program goes on as the handler left it, or ends at once if the user
// says so. Handlers report their own through runReportingErrors(); notify() is the backstop.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error box for `message`. Returns after OK; after Cancel runs `terminate`.
    void showException(const QString& message);

    // Ends the process with exit code 0 without any clean-up; tests put their own here.
    std::function<void()> terminate;
};

// The error box's text for an error message.
QString errorBoxText(const QString& message);

// Shows the error box for `message` through the application object.
void reportError(const QString& message);

// Runs an event handler and shows the error box for what it throws, right where it is thrown:
// the toolkit's own frames between a handler and the application object are not built to
// be unwound through, and would leak or be left half-way.
template <class Handler> void runReportingErrors(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
    } catch (...) {
        reportError(QStringLiteral("Неизвестная ошибка"));
    }
}

// Binds `handler` of `receiver` to `signal` of `source`, run as runReportingErrors runs it.
template <class Source, class Signal, class Receiver>
void bindReportingErrors(Source* source, Signal signal, Receiver* receiver, void (Receiver::*handler)()) {
    QObject::connect(source, signal, receiver,
                     [receiver, handler] { runReportingErrors([receiver, handler] { (receiver->*handler)(); }); });
}
