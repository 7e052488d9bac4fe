// Resident memory with a journal shown, printed in kilobytes: "program" loads research.txt
// from the current folder through the real program's menu, "program-history" loads, edits,
// loads, edits and loads it, "select-all" loads it, types a letter over all of it and undoes
// that; "exit" loads it and "exit-empty" does not, and each prints the moment it closes its
// window (CLOCK_MONOTONIC, in nanoseconds) instead; "bare" shows the same text in a
// bare QPlainTextEdit of the memo's size, and "like-memo" in one set up as the memo is, whose
// text is laid out only where it is shown (a scroll bar has it all laid out).
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "Resident.h"
#include "Startup.h"
#include "Unit1.h"
#include "memo/JournalMemo.h"
#include "journal/JournalFile.h"

namespace {

void report() {
    QCoreApplication::processEvents();
    std::printf("%ld\n", bench::residentKb());
    std::fflush(stdout);
}

int bare(int& argc, char** argv, bool likeMemo) {
    QApplication application(argc, argv);
    QPlainTextEdit edit;
    edit.resize(400, 244);
    if (likeMemo) {
        edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    edit.show();
    {
        const std::string bytes = journal::readWholeFile("research.txt", "research.txt");
        edit.setPlainText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    report();
    return 0;
}

void press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&widget, &up);
}

std::int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "program";
    const bool program = mode == "program" || mode == "program-history" || mode == "select-all" ||
                         mode == "exit" || mode == "exit-empty";
    if (!program) {
        return bare(argc, argv, mode == "like-memo");
    }
    // No recovery copies of other runs to offer here.
    setenv("XDG_DATA_HOME", (std::filesystem::current_path() / "data").c_str(), 1);
    const bool history = mode == "program-history";
    return runProgram(argc, argv, [history, mode](TForm1& form) {
        QTimer::singleShot(0, &form, [&form, history, mode] {
            if (mode == "exit" || mode == "exit-empty") {
                // From the window's close, the journal saved, to the end of the process: the
                // time is taken by whoever waits for the process.
                if (mode == "exit") {
                    form.MenuItem2Click();
                }
                QCoreApplication::processEvents();
                std::printf("%lld\n", static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
                form.close();
                return;
            }
            form.MenuItem2Click();
            if (mode == "select-all") {
                // The whole journal typed over, and the typing undone.
                form.Memo1->setFocus();
                press(*form.Memo1, Qt::Key_A, Qt::ControlModifier);
                press(*form.Memo1, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                press(*form.Memo1, Qt::Key_Z, Qt::ControlModifier);
                QCoreApplication::processEvents();
            }
            // With "program-history": edited and loaded again twice, every journal kept in the
            // history (and the edited ones among the earlier versions).
            for (int round = 0; history && round < 2; ++round) {
                QTextCursor end(form.Memo1->document());
                end.movePosition(QTextCursor::End);
                end.insertText(QStringLiteral("edited"));
                form.MenuItem2Click();
            }
            report();
            QCoreApplication::exit(0);
        });
    });
}
