#pragma once

#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>

#include "errorbox/Application.h"
#include "TestSupport.h"
#include "Unit1.h"

namespace windowtest {

// Waits for the next visible modal message box that `wanted` accepts (any, by default),
// keeps its text and answers it.
class BoxAnswerer {
public:
    using Answer = std::function<void(QMessageBox&)>;
    using Filter = std::function<bool(const QMessageBox&)>;

    explicit BoxAnswerer(Answer answer, Filter wanted = {});
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    bool seen = false;
    QString text;
    QString heard; // the box's name as a screen reader says it

private:
    QTimer timer_;
};

// Russian regional settings: dd.mm.yyyy, hours with their leading zero.
journal::RegionalSettings russianSettings();

// Types text as key presses carrying that text, which works for any letter (Qt Test's own
// keyClicks takes Latin letters only).
void typeText(QWidget* widget, const QString& text);

// Answers that press a standard button, or the button with the given text.
BoxAnswerer::Answer press(QMessageBox::StandardButton button);
BoxAnswerer::Answer press(const QString& buttonText);

// The main window, shown, with a scratch directory of its own as the current directory and
// its recovery copies there too, and a clock the test sets.
class ShownWindow {
public:
    explicit ShownWindow(journal::RegionalSettings settings = {});
    // Forgets unsaved changes first, so that nothing asks and nothing is kept.
    ~ShownWindow();

    void clickMenu(QAction* action);
    std::filesystem::path recoveryDirectory() const;

    testsupport::FixedClock clock;
    testsupport::ScratchDirectory scratch;
    std::unique_ptr<TForm1> form;
};

// The application object, whose `terminate` the tests replace; restores it when destroyed.
class TerminateHook {
public:
    explicit TerminateHook(std::function<void()> onCancel);
    ~TerminateHook();
};

} // namespace windowtest
