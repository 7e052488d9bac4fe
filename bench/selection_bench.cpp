// Selecting in a long journal where every selection becomes the X11 primary selection at once:
// Ctrl+A, Shift+Ctrl+End from the start, Shift+Ctrl+Home from the end, and a drag of the mouse
// from the first line to the last, each in the program's window holding a 30 MB journal beside
// the same in 1 kB, timed from the event to the window painted again; medians of five. Beside
// the drag, a click alone: the toolkit looks through every line for a list's check box under
// each press of the left button, whatever is selected. And the resident memory after Ctrl+A
// beside before it. Run on xcb under Xvfb (bench/selection.sh): the offscreen platform has no
// primary selection.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "MemoBytes.h"
#include "BenchSupport.h"
#include "Resident.h"
#include "Unit1.h"
#include "memo/JournalMemo.h"

namespace fs = std::filesystem;

namespace {

using bench::journalOfSize;
using bench::kMegabyte;

// The program's window, shown, holding `bytes`, the keyboard in the memo.
struct Window {
    bench::FixedClock clock;
    TForm1 form{clock, journal::RegionalSettings{}, fs::current_path() / "data" / "recovery"};
    TMemo& memo = *form.Memo1;
    JournalSession& journal = form.session();
    explicit Window(const std::string& bytes) {
        Form1 = &form;
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) {
            throw std::runtime_error("the window was not shown");
        }
        memotest::show(journal, bytes);
        journal.markSaved(); // no recovery copy written meanwhile
        memo.setFocus();
        QCoreApplication::processEvents();
    }
    ~Window() {
        journal.markSaved();
        Form1 = nullptr;
    }
};

// How long `select` takes, from its events to the window painted, in milliseconds; the memo's
// caret is put at `caret` first, with nothing selected. The selection must then reach from
// the journal's start to its end, and be the primary selection.
double timeSelecting(Window& window, QTextCursor::MoveOperation caret, const std::function<void()>& select) {
    window.memo.moveCursor(caret);
    QCoreApplication::processEvents();
    QGuiApplication::clipboard()->clear(QClipboard::Selection);
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    select();
    QCoreApplication::processEvents();
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const QTextCursor selected = window.memo.textCursor();
    if (selected.selectionStart() != 0 ||
        selected.selectionEnd() < window.memo.document()->lastBlock().position() ||
        !QGuiApplication::clipboard()->ownsSelection()) {
        throw std::runtime_error("the selection went astray");
    }
    return ms;
}

void key(Window& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(&window.memo, key, modifiers);
}

void mouse(QWidget& view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

// Pressed on the first line, the journal scrolled to its end as the button is held, moved to
// the last line and let go.
void drag(Window& window) {
    TMemo& memo = window.memo;
    QWidget& view = *memo.viewport();
    mouse(view, QEvent::MouseButtonPress, memo.cursorRect(QTextCursor(memo.document())).center(), Qt::LeftButton);
    memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QTextCursor end(memo.document());
    end.movePosition(QTextCursor::End);
    const QPoint last = memo.cursorRect(end).center();
    mouse(view, QEvent::MouseMove, last, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, last, Qt::NoButton);
}

// A click on the first line: pressed and let go.
void click(Window& window) {
    TMemo& memo = window.memo;
    const QPoint first = memo.cursorRect(QTextCursor(memo.document())).center();
    mouse(*memo.viewport(), QEvent::MouseButtonPress, first, Qt::LeftButton);
    mouse(*memo.viewport(), QEvent::MouseButtonRelease, first, Qt::NoButton);
}

struct Case {
    const char* name;
    QTextCursor::MoveOperation caret;
    std::function<void(Window&)> select;
};

const std::vector<Case> kCases{
    {"Ctrl+A", QTextCursor::Start, [](Window& w) { key(w, Qt::Key_A, Qt::ControlModifier); }},
    {"Shift+Ctrl+End from the start", QTextCursor::Start,
     [](Window& w) { key(w, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier); }},
    {"Shift+Ctrl+Home from the end", QTextCursor::End,
     [](Window& w) { key(w, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier); }},
    {"a drag from the first line to the last", QTextCursor::Start, drag},
};

double median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// Each case five times in one window holding `bytes`.
std::vector<double> timeCases(const std::string& bytes) {
    Window window(bytes);
    std::vector<double> medians;
    for (const Case& c : kCases) {
        std::vector<double> runs;
        for (int run = 0; run < 5; ++run) {
            runs.push_back(timeSelecting(window, c.caret, [&] { c.select(window); }));
        }
        medians.push_back(median(runs));
    }
    std::vector<double> clicks;
    for (int run = 0; run < 5; ++run) {
        window.memo.moveCursor(QTextCursor::End);
        window.memo.verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        click(window);
        QCoreApplication::processEvents();
        clicks.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (window.memo.textCursor().position() != 0) {
            throw std::runtime_error("the click went astray");
        }
    }
    medians.push_back(median(clicks));
    return medians;
}

// Resident memory before and after Ctrl+A in a window holding `bytes`, in kilobytes.
std::pair<long, long> residentAroundSelectAll(const std::string& bytes) {
    Window window(bytes);
    const long before = bench::residentKb();
    timeSelecting(window, QTextCursor::Start, [&] { key(window, Qt::Key_A, Qt::ControlModifier); });
    return {before, bench::residentKb()};
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (!QGuiApplication::clipboard()->supportsSelection()) {
        std::fprintf(stderr, "selection_bench: the platform has no primary selection; run it on xcb\n");
        return 1;
    }
    const fs::path scratch = fs::temp_directory_path() / ("selection_bench." + std::to_string(getpid()));
    fs::create_directories(scratch);
    fs::current_path(scratch);
    const std::string longJournal = journalOfSize(30 * kMegabyte);
    const std::vector<double> measured = timeCases(longJournal);
    const std::vector<double> floors = timeCases(journalOfSize(1024));
    const auto [before, after] = residentAroundSelectAll(longJournal);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);

    // A frame and a half at most, where a 1 kB journal takes under a millisecond.
    constexpr double kGoal = 2;
    constexpr double kGoalMs = 50;
    std::printf("%-52s %12s %12s %8s %12s\n", "selecting, to the window painted, medians of 5", "30 MB", "1 kB",
                "ratio", "goal");
    for (std::size_t i = 0; i < kCases.size(); ++i) {
        const double ratio = measured[i] / floors[i];
        std::printf("%-52s %10.2fms %10.2fms %8.2f %12s%s\n", kCases[i].name, measured[i], floors[i], ratio,
                    "2 or < 50ms", ratio > kGoal && measured[i] > kGoalMs ? "  OVER" : "");
    }
    std::printf("%-52s %10.2fms %10.2fms %8.2f\n", "a click on the first line, as the drag's press", measured.back(),
                floors.back(), measured.back() / floors.back());
    constexpr double kMemoryGoal = 1.02;
    const double ratio = static_cast<double>(after) / static_cast<double>(before);
    std::printf("%-52s %9ld kB %9ld kB %8.3f %6.2f%s\n", "resident memory after Ctrl+A in 30 MB, beside before", after,
                before, ratio, kMemoryGoal, ratio > kMemoryGoal ? "  OVER" : "");
    return 0;
}
