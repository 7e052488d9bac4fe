/*
 * Asks the user what becomes of the copies left by programs that have ended. The scan's result is
 * split first: copies whose folder exists and is not the current one are only named in a notice,
 * and the rest are asked about one by one. The caller's callbacks restore a journal, describe a
 * measurement or keep a deleted journal, and an orphan's files are removed only after the callback
 * concerned has returned. Names already told are read from a file before the split and saved after
 * it, so later starts do not repeat them.
 */
#include "RecoveryQuestion.h"

#include "controls/RussianWords.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "OrphanCopy.h"
#include "errorbox/Question.h"
#include "RecoveryCopy.h"
#include "memo/ShownLine.h"
#include "platform/FilePath.h"
#include "journal/Journal.h"
#include "journal/JournalFile.h"
#include "journal/PathText.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <optional>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kLastLinesShown = 5;
constexpr int kFoldersListed = 5;
constexpr qsizetype kLongestLineShown = 120;

QString folderName(const fs::path& folder) { return shownPath(folder); }

// A folder that cannot be examined counts as gone, because the error makes is_directory() return
// false. Its copy is then offered here instead of being named in the notice.
bool folderExists(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder, ec);
}

// The last lines of a journal as plain text, so that copies can be told apart.
QString lastLines(const std::string& bytes) {
    std::vector<journal::Line> lines = journal::splitLines(bytes);
    if (!lines.empty() && lines.back().text.empty()) {
        lines.pop_back(); // the empty rest after the final break
    }
    // Sizes are unsigned, so the subtraction must be guarded: with 3 lines it would wrap around.
    // With 8 lines, first is 3 and the lines at 3 to 7 are shown.
    const std::size_t first = lines.size() > kLastLinesShown ? lines.size() - kLastLinesShown : 0;
    QStringList shown;
    for (std::size_t i = first; i < lines.size(); ++i) {
        shown << QStringLiteral("    ") + shownLine(lines[i].text, kLongestLineShown);
    }
    return shown.isEmpty() ? QStringLiteral("    (журнал пуст)") : shown.join(u'\n');
}

QString otherFoldersNotice(const QStringList& folders, bool besidesOneHere) {
    const QStringList listed = folders.mid(0, kFoldersListed);
    QString notice = (besidesOneHere ? QStringLiteral("Несохранённые журналы ждут и в других папках")
                                     : QStringLiteral("Несохранённые журналы ждут в других папках")) +
                     QStringLiteral("; чтобы восстановить такой журнал, запустите программу в его папке:\n    ") +
                     listed.join(QStringLiteral("\n    "));
    // With 7 folders, 5 are listed and the last line counts the other 2.
    if (folders.size() > kFoldersListed) {
        notice += QStringLiteral("\n    и ещё папок: %1").arg(folders.size() - kFoldersListed);
    }
    return notice;
}

// The copies in other folders that a start has already named, kept in a file of the recovery
// directory so that each is named once, not at every start in every folder.
class MentionedCopies {
public:
    // When the file is missing, the first getline() fails and the list stays empty, so each
    // waiting copy counts as not yet named.
    explicit MentionedCopies(const fs::path& directory) : file_(directory / "mentioned.txt") {
        std::ifstream in(file_, std::ios::binary);
        for (std::string name; std::getline(in, name);) {
            if (!name.empty()) {
                names_.push_back(name);
            }
        }
    }
    bool contains(const fs::path& copy) const {
        // File names alone are compared, which is enough because the copies all lie in one
        // directory.
        return std::find(names_.begin(), names_.end(), journal::pathBytes(copy.filename())) != names_.end();
    }
    // Keeps the names of `waiting`, the copies still there, and no others.
    void save(const std::vector<fs::path>& waiting) const {
        std::vector<std::string> names;
        for (const fs::path& copy : waiting) {
            names.push_back(journal::pathBytes(copy.filename()));
        }
        // The order counts too: the same names in another order are written again. names_ itself
        // is not changed, so contains() keeps answering from what was read at the start.
        if (names == names_) {
            return;
        }
        // Only a reminder: at worst a copy is named once more.
        std::error_code ignored;
        // With nothing waiting, the file is removed instead of being left empty.
        if (names.empty()) {
            fs::remove(file_, ignored);
            return;
        }
        std::string text;
        for (const std::string& name : names) {
            text += name + '\n';
        }
        try {
            journal::writeFileAtomically(file_, text, journal::pathText(file_), journal::Readers::OwnerOnly);
        } catch (const journal::JournalFileError&) {
        }
    }

private:
    fs::path file_;
    std::vector<std::string> names_;
};

} // namespace

// Journals come before lone measurements, newest first, so the first question is about the latest
// unsaved work. Only "Удалить" leads on to the next question; the other answers return, and the
// orphans not yet dealt with keep their files for another start.
void offerOrphans(QWidget* parent, RecoveryCopy& copy, const RestoreJournal& restoreJournal,
                  const DescribeMeasurement& describeMeasurement, const KeepDeleted& keepDeleted) {
    std::vector<OrphanCopy> offered;
    QStringList otherFolders;
    std::vector<fs::path> elsewhere;
    const MentionedCopies mentioned(copy.directory());
    // Orphans moved into `offered` hold their locks while the questions are open, so no other
    // program offers them meanwhile. Those left in the scan's result are destroyed after this
    // loop, which frees their locks for a program started in their own folder.
    for (OrphanCopy& orphan : orphanCopiesIn(copy.directory())) {
        const std::optional<fs::path>& folder = orphan.folder();
        // A copy with no recorded folder, or whose folder is gone, is offered here, since no start
        // in its own folder could offer it.
        if (folder && folderExists(*folder) && !journal::sameFolder(*folder, copy.folder())) {
            // Never restored here: saved, it would replace this folder's research.txt.
            elsewhere.push_back(orphan.path());
            // Two copies from one folder give one entry in the notice. A copy named before still
            // goes into `elsewhere` above; otherwise save() would forget it and the next start
            // would name it again.
            if (!mentioned.contains(orphan.path()) && !otherFolders.contains(folderName(*folder))) {
                otherFolders << folderName(*folder);
            }
        } else {
            offered.push_back(std::move(orphan));
        }
    }
    // Saved before any question is asked, so that an early return below cannot skip it.
    mentioned.save(elsewhere);
    QString notice = otherFolders.isEmpty() ? QString() : otherFoldersNotice(otherFolders, !offered.empty());
    std::size_t asked = 0;

    for (OrphanCopy& orphan : offered) {
        const std::optional<std::string> bytes = orphan.bytes();
        const std::optional<std::string> measurement = orphan.measurement();
        // An empty description adds no paragraph to the question.
        const QString running = measurement ? describeMeasurement(*measurement) : QString();
        const std::optional<fs::path>& folder = orphan.folder();
        const bool folderGone = folder && !folderExists(*folder);
        const QString where = !folder     ? QStringLiteral("неизвестна (копия сделана прежней версией программы)")
                              : folderGone ? folderName(*folder) + QStringLiteral(" (этой папки больше нет)")
                                           : folderName(*folder);
        QString text = bytes ? QStringLiteral("Найден несохранённый журнал, оставшийся после аварийного завершения "
                                              "программы.")
                             : QStringLiteral("Найдено измерение, которое шло, когда программа закрылась.");
        // The total stays fixed while the number grows: of 3 copies, the second question says 3
        // and 2, even though the first copy is already deleted.
        if (offered.size() > 1) {
            text += QStringLiteral(" Таких журналов в этой папке: %1, это %2-й.").arg(offered.size()).arg(++asked);
        }
        if (!running.isEmpty()) {
            text += QStringLiteral("\n\n") + running;
        }
        if (bytes) {
            text += QStringLiteral("\n\nПапка: %1\nПоследнее изменение: %2\nРазмер: %3\n"
                                   "Последние строки:\n%4\n\nВосстановить его? «Удалить» оставит его среди прежних "
                                   "версий.")
                        .arg(where, QLocale().toString(orphan.lastChange(), QLocale::ShortFormat),
                             sizeInRussian(static_cast<long long>(bytes->size())), lastLines(*bytes));
            if (measurement) {
                text += QStringLiteral(" Измерение, которое в нём шло, будет прекращено: строка его начала "
                                       "останется без конца.");
            }
        } else {
            text += QStringLiteral("\n\nПапка: %1\n\nВосстановить его? Журнал «research.txt» этой папки будет "
                                   "загружен, и Stop закончит измерение. «Удалить» прекратит измерение: в журнале "
                                   "останется только строка его начала, без конца.")
                        .arg(where);
        }
        // The exchange empties the notice, so only the first question carries it and the separate
        // box at the end is not shown as well.
        if (!notice.isEmpty()) {
            text += QStringLiteral("\n\n") + std::exchange(notice, QString());
        }
        // Journal lines are shown as they are, never as markup. A journal from a folder that is
        // gone is taken in only on purpose.
        enum { Restore, Remove, Later };
        // The answer is the position of the chosen button, so the buttons must stand in the order
        // of the enum's values.
        const std::size_t answer = ask(parent, QMessageBox::Question, text, QStringLiteral("Восстановить журнал?"),
                                       {{QStringLiteral("Восстановить"), QMessageBox::AcceptRole},
                                        {QStringLiteral("Удалить"), QMessageBox::DestructiveRole},
                                        {QStringLiteral("Позже"), QMessageBox::RejectRole}},
                                       folderGone ? Later : Restore, Later);
        if (answer == Later) {
            return; // kept for the next start
        }
        if (answer == Restore) {
            // If the callback returns false, the orphan stays untouched and can be offered again.
            if (!restoreJournal(bytes, measurement)) {
                return;
            }
            // Our own copy first, then the orphan goes: the journal is never in neither.
            copy.update();
            orphan.remove();
            return;
        }
        if (answer == Remove) {
            // Handed over before the removal, so an exception from the callback leaves the
            // orphan's files in place. A lone measurement has no journal bytes to keep.
            if (bytes) {
                keepDeleted(*bytes);
            }
            orphan.remove();
        }
    }
    // Still filled only when no copy was offered here, since the first question would have taken
    // it.
    if (!notice.isEmpty()) {
        QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), notice, QMessageBox::Ok, parent);
        box.setAccessibleName(QStringLiteral("Несохранённые журналы других папок"));
        box.setDefaultButton(QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}
