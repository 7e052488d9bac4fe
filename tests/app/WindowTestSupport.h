#pragma once

#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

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

// A local date and time as `FixedClock::set` takes it.
struct LocalTime {
    int year;
    unsigned month, day, hour, minute, second, millisecond = 0;
};

// The morning the main window's tests happen on, unless they say otherwise.
inline constexpr LocalTime kTestMorning{2011, 3, 23, 9, 5, 7, 250};

// The fixture of a test program about the main window: each test function gets a window of its
// own (a `ShownWindow`: scratch directory, recovery copies there, shown), made before it with
// these regional settings and, when one is given, the clock at that time, and gone after it, so
// no journal, file or answered box leaks into the next test. Derive the test object from it.
class WindowTestFixture : public QObject {
    Q_OBJECT

public:
    explicit WindowTestFixture(journal::RegionalSettings settings = russianSettings(),
                               std::optional<LocalTime> clockAtStart = kTestMorning);

protected:
    // What a test program adds to each window once the fixture has made it.
    virtual void windowShown() {}

    void clickButton();
    void clickMenu(QAction* action);

    std::unique_ptr<ShownWindow> window;
    TForm1* form = nullptr;

private slots:
    void init();
    void cleanup();

private:
    journal::RegionalSettings settings_;
    std::optional<LocalTime> clockAtStart_;
};

// The application object, whose `terminate` the tests replace; restores it when destroyed.
class TerminateHook {
public:
    explicit TerminateHook(std::function<void()> onCancel);
    ~TerminateHook();
};

} // namespace windowtest
