#include "RecoveryCopy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextDocument>

#include <algorithm>

#include "Application.h"
#include "JournalMemo.h"
#include "journal/JournalFile.h"

namespace {

constexpr char kJournalSuffix[] = ".journal";
constexpr char kLockSuffix[] = ".lock";
constexpr char kFolderSuffix[] = ".folder";
constexpr int kWriteDelayMs = 1000;

std::filesystem::path fsPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString withSuffix(const QString& journalPath, const char* suffix) {
    return journalPath.chopped(static_cast<qsizetype>(std::size(kJournalSuffix) - 1)) + QLatin1String(suffix);
}

// A folder's name as stored: its bytes as the system gives them (UTF-8 on Windows), so that
// any name at all comes back the same.
std::string folderBytes(const std::filesystem::path& folder) {
    const std::u8string name = folder.u8string();
    return {reinterpret_cast<const char*>(name.data()), name.size()};
}

std::optional<std::filesystem::path> readFolder(const QString& folderPath) {
    if (!QFileInfo::exists(folderPath)) {
        return std::nullopt;
    }
    const std::string bytes = journal::readWholeFile(fsPath(folderPath), QDir::toNativeSeparators(folderPath).toStdString());
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(bytes.data()), bytes.size()));
}

} // namespace

QString RecoveryCopy::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery");
}

RecoveryCopy::RecoveryCopy(TMemo& memo, QString directory, std::filesystem::path folder)
    : memo_(memo), directory_(std::move(directory)), folder_(std::move(folder)) {
    const QString id = QStringLiteral("%1-%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    path_ = directory_ + u'/' + id + QLatin1String(kJournalSuffix);
    folderPath_ = withSuffix(path_, kFolderSuffix);
    // The lock says this program is alive; a copy whose lock is stale is an orphan.
    if (QDir().mkpath(directory_)) {
        lock_ = std::make_unique<QLockFile>(directory_ + u'/' + id + QLatin1String(kLockSuffix));
        lock_->setStaleLockTime(0);
        if (!lock_->tryLock(0)) {
            lock_.reset();
        }
    }

    pending_.setSingleShot(true);
    pending_.setInterval(kWriteDelayMs);
    connect(&pending_, &QTimer::timeout, this, [this] { runReportingErrors([this] { update(); }); });
    QTextDocument* document = memo_.document();
    connect(document, &QTextDocument::contentsChanged, this, [this] {
        if (!pending_.isActive()) {
            pending_.start();
        }
    });
    connect(document, &QTextDocument::modificationChanged, this, [this](bool modified) {
        if (!modified) {
            pending_.stop();
            remove();
        }
    });
}

RecoveryCopy::~RecoveryCopy() {
    // Unsaved changes at exit stay behind for the next start; the lock goes with us, so
    // that the copy counts as an orphan from now on.
    if (memo_.document()->isModified()) {
        try {
            write();
        } catch (...) {
        }
    } else {
        remove();
        QFile::remove(folderPath_);
    }
}

void RecoveryCopy::update() {
    pending_.stop();
    if (memo_.document()->isModified()) {
        write();
    } else {
        remove();
    }
}

void RecoveryCopy::write() {
    const std::string name = QDir::toNativeSeparators(path_).toStdString();
    try {
        if (!lock_) {
            throw journal::JournalFileError("Unable to create the recovery directory \"" +
                                            QDir::toNativeSeparators(directory_).toStdString() + "\"");
        }
        // The folder first: a copy is never without it.
        if (!folderWritten_) {
            journal::writeFileAtomically(fsPath(folderPath_), folderBytes(folder_),
                                         QDir::toNativeSeparators(folderPath_).toStdString());
            folderWritten_ = true;
        }
        journal::writeFileAtomically(fsPath(path_), memo_.text(), name);
        failing_ = false;
    } catch (const std::exception& e) {
        // Say it once; the same failure a second later is no news.
        if (!failing_) {
            failing_ = true;
            throw journal::JournalFileError(std::string("The recovery copy is not kept: ") + e.what());
        }
    }
}

void RecoveryCopy::remove() { QFile::remove(path_); }

RecoveryCopy::Orphan::Orphan(QString journalPath, std::unique_ptr<QLockFile> lock,
                             std::optional<std::filesystem::path> folder)
    : path_(std::move(journalPath)), lock_(std::move(lock)), folder_(std::move(folder)) {}

std::string RecoveryCopy::Orphan::bytes() const {
    return journal::readWholeFile(fsPath(path_), QDir::toNativeSeparators(path_).toStdString());
}

QDateTime RecoveryCopy::Orphan::lastChange() const { return QFileInfo(path_).lastModified(); }

void RecoveryCopy::Orphan::remove() {
    QFile::remove(path_);
    QFile::remove(withSuffix(path_, kFolderSuffix));
    lock_->unlock();
}

std::vector<RecoveryCopy::Orphan> RecoveryCopy::orphans(const QString& directory) {
    QFileInfoList copies = QDir(directory).entryInfoList({QStringLiteral("*") + QLatin1String(kJournalSuffix)},
                                                         QDir::Files | QDir::Hidden, QDir::Time);
    std::vector<Orphan> found;
    for (const QFileInfo& copy : copies) {
        const QString id = copy.fileName().chopped(static_cast<qsizetype>(std::size(kJournalSuffix) - 1));
        auto lock = std::make_unique<QLockFile>(directory + u'/' + id + QLatin1String(kLockSuffix));
        lock->setStaleLockTime(0);
        // Taking the lock succeeds only when its program is gone.
        if (lock->tryLock(0)) {
            const QString path = copy.absoluteFilePath();
            found.emplace_back(path, std::move(lock), readFolder(withSuffix(path, kFolderSuffix)));
        }
    }
    // A program killed with nothing unsaved leaves only its lock, and its folder if it had
    // unsaved changes once.
    for (const QFileInfo& litter : QDir(directory).entryInfoList(
             {QStringLiteral("*") + QLatin1String(kFolderSuffix), QStringLiteral("*") + QLatin1String(kLockSuffix)},
             QDir::Files | QDir::Hidden)) {
        const QString id = litter.completeBaseName();
        if (QFileInfo::exists(directory + u'/' + id + QLatin1String(kJournalSuffix))) {
            continue;
        }
        QLockFile lock(directory + u'/' + id + QLatin1String(kLockSuffix));
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) { // its program is gone; the lock goes as this one is released
            QFile::remove(directory + u'/' + id + QLatin1String(kFolderSuffix));
        }
    }
    return found;
}
