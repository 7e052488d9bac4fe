// Resident memory with a journal shown, printed in kilobytes: "program" loads research.txt
// from the current folder through the real program's menu, "program-history" loads, edits,
// loads, edits and loads it; "bare" shows the same text in a
// bare QPlainTextEdit of the memo's size, and "like-memo" in one set up as the memo is, whose
// text is laid out only where it is shown (a scroll bar has it all laid out).
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>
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

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "program";
    if (mode != "program" && mode != "program-history") {
        return bare(argc, argv, mode == "like-memo");
    }
    // No recovery copies of other runs to offer here.
    setenv("XDG_DATA_HOME", (std::filesystem::current_path() / "data").c_str(), 1);
    const bool history = mode == "program-history";
    return runProgram(argc, argv, [history](TForm1& form) {
        QTimer::singleShot(0, &form, [&form, history] {
            form.MenuItem2Click();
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
