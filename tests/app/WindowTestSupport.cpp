/*
 * Lets a test drive the main window as a user would, with key presses, mouse clicks and answers to
 * modal message boxes. WindowTestFixture makes a new ShownWindow before each test function and
 * destroys it afterwards, while a BoxAnswerer has to exist before the action that opens its box,
 * because that action may not return until the box is closed.
 */
#include <QAccessible>
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

#include "memo/JournalMemo.h"

namespace windowtest {

BoxAnswerer::BoxAnswerer(Answer answer, Filter wanted) {
    // The timer fires inside the modal box's own event loop while the test's call is blocked. It
    // stops before answering, so one answerer answers one box, even if the answer runs events
    // itself. The text is read first because the answer may close the box.
    QObject::connect(&timer_, &QTimer::timeout, [this, answer = std::move(answer), wanted = std::move(wanted)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && (!wanted || wanted(*box))) {
            timer_.stop();
            seen = true;
            text = box->text();
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
            heard = accessible ? accessible->text(QAccessible::Name) : QString();
            answer(*box);
        }
    });
    timer_.start(10);
}

journal::RegionalSettings russianSettings() {
    journal::RegionalSettings settings;
    settings.shortDatePattern = "dd.mm.yyyy";
    settings.dateSeparator = ".";
    settings.leadingZeroInHours = true;
    return settings;
}

void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        // The letter travels in the event's text, one UTF-16 unit at a time, so no key code is
        // needed for it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

BoxAnswerer::Answer press(QMessageBox::StandardButton button) {
    return [button](QMessageBox& box) { box.button(button)->click(); };
}

BoxAnswerer::Answer press(const QString& buttonText) {
    return [buttonText](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons()) {
            if (QString(button->text()).remove(u'&') == buttonText) { // its words, past the access key
                button->click();
                return;
            }
        }
        QFAIL(qPrintable("no button " + buttonText));
    };
}

// The form uses the clock and a path inside the scratch directory, so both members must stay
// declared before it: they are then built earlier and destroyed later.
ShownWindow::ShownWindow(journal::RegionalSettings settings)
    : form(std::make_unique<TForm1>(clock, std::move(settings), recoveryDirectory())) {
    Form1 = form.get();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        qFatal("the window was not shown");
    }
}

// Form1 is cleared only after the form is gone, so code run by its destruction still finds the
// pointer set.
ShownWindow::~ShownWindow() {
    form->session().markSaved();
    form.reset();
    Form1 = nullptr;
}

// The action must be an entry of the menu bar itself, since its place is asked of the bar.
void ShownWindow::clickMenu(QAction* action) {
    QTest::mouseClick(form->MainMenu1, Qt::LeftButton, {}, form->MainMenu1->actionGeometry(action).center());
}

std::filesystem::path ShownWindow::recoveryDirectory() const { return scratch.path() / "data" / "recovery"; }

WindowTestFixture::WindowTestFixture(journal::RegionalSettings settings, std::optional<LocalTime> clockAtStart)
    : settings_(std::move(settings)), clockAtStart_(clockAtStart) {}

// The clock is set after the window is made, so the form's construction sees the clock's initial
// time, and windowShown the chosen one.
void WindowTestFixture::init() {
    window = std::make_unique<ShownWindow>(settings_);
    if (clockAtStart_) {
        const LocalTime& t = *clockAtStart_;
        window->clock.set(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
    }
    form = window->form.get();
    windowShown();
}

void WindowTestFixture::cleanup() {
    window.reset();
    form = nullptr;
}

void WindowTestFixture::clickButton() { QTest::mouseClick(form->Button1, Qt::LeftButton); }

void WindowTestFixture::clickMenu(QAction* action) { window->clickMenu(action); }

// The cast is unchecked: the test program must have created a TApplication, as
// TIMEJOURNAL_TEST_MAIN does.
static TApplication& application() { return *static_cast<TApplication*>(QCoreApplication::instance()); }

TerminateHook::TerminateHook(std::function<void()> onCancel) { application().terminate = std::move(onCancel); }

// Installs a fixed handler that ends the process at once, not whichever one was there before, so
// nested hooks do not bring each other back.
TerminateHook::~TerminateHook() {
    application().terminate = [] { std::_Exit(0); };
}

} // namespace windowtest
