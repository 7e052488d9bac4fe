#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <filesystem>
#include <optional>

#include "journal/JournalFile.h"

// Tells at once when research.txt is no longer as the window last knew it: another program or
// window wrote it, renamed a new one over it (as sync engines and editors do), or took it away.
// The system's notices of the file and of its folder come first; a look at its stamp every two
// seconds catches what sends none (a network folder). Each look is said too, for what else
// the folder may hold (a sync engine's conflict copy).
class JournalWatch : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollMs = 2000;

    // Watches `file`, a path relative to the current folder or absolute.
    explicit JournalWatch(std::filesystem::path file, QObject* parent = nullptr);

    // The stamp the window last read or wrote the file with; none when it has not. The watch
    // begins with the first: a window that never loaded nor saved the file has no use for it.
    void know(const std::optional<journal::FileStamp>& stamp);
    const std::optional<journal::FileStamp>& known() const { return known_; }
    // Looks now, as a notice or the poll does.
    void look();

signals:
    // The file's stamp is no longer the one known; `now` is its stamp, none when it is gone.
    void changed(const std::optional<journal::FileStamp>& now);
    // After every look, changed or not: the folder may hold something new beside the file.
    void looked();

private:
    void watchAgain();

    std::filesystem::path file_;
    std::optional<journal::FileStamp> known_;
    QFileSystemWatcher watcher_;
    QTimer poll_;
};
