#include "JournalWatch.h"

#include <QDir>
#include <QFileInfo>

#include "platform/FilePath.h"

JournalWatch::JournalWatch(std::filesystem::path file, QObject* parent)
    : QObject(parent), file_(std::move(file)), known_(journal::stampOf(file_)) {
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &JournalWatch::look);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &JournalWatch::look);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &JournalWatch::look);
}

void JournalWatch::know(const std::optional<journal::FileStamp>& stamp) {
    known_ = stamp;
    // Nothing to watch for until the window has read or written the file.
    if (!poll_.isActive()) {
        poll_.start();
        watchAgain();
    }
}

void JournalWatch::look() {
    // A file renamed over the one watched is another file: its notices come only once it is
    // watched again.
    watchAgain();
    const std::optional<journal::FileStamp> now = journal::stampOf(file_);
    if (now != known_) {
        known_ = now;
        emit changed(now);
    }
    emit looked();
}

void JournalWatch::watchAgain() {
    const QString file = toolkitName(std::filesystem::absolute(file_));
    const QString folder = QFileInfo(file).absolutePath();
    if (!watcher_.directories().contains(folder)) {
        watcher_.addPath(folder);
    }
    if (!watcher_.files().contains(file) && QFileInfo::exists(file)) {
        watcher_.addPath(file);
    }
}
