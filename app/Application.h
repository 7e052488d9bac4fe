#pragma once

#include <QApplication>

#include <functional>

// The application object. An exception that escapes an event handler ends up here and is
// shown in the error box, after which the program goes on as the handler left it, or ends
// at once if the user says so.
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
