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
#include <map>

#include "errorbox/Application.h"
#include "memo/JournalMemo.h"
#include "journal/JournalFile.h"

namespace {

constexpr char kJournalSuffix[] = ".journal";
constexpr char kLockSuffix[] = ".lock";
constexpr char kFolderSuffix[] = ".folder";
constexpr char kMeasurementSuffix[] = ".measurement";
constexpr int kWriteDelayMs = 1000;

std::filesystem::path fsPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Every file of one running program starts with its id: "<id>.journal" for the unsaved
// journal, "<id>.folder", "<id>.measurement" while a measurement runs, and "<id>.lock".
QString idOf(const QString& fileName) { return fileName.section(u'.', 0, 0); }

QString fileOf(const QString& directory, const QString& id, const char* suffix) {
    return directory + u'/' + id + QLatin1String(suffix);
}

bool hasJournals(const QString& directory, const QString& id) {
    return !QDir(directory).entryList({id + QStringLiteral("*") + QLatin1String(kJournalSuffix)}, QDir::Files | QDir::Hidden).isEmpty();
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
    id_ = QStringLiteral("%1-%2")
              .arg(QCoreApplication::applicationPid())
              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    path_ = fileOf(directory_, id_, kJournalSuffix);
    folderPath_ = fileOf(directory_, id_, kFolderSuffix);
    // The lock says this program is alive; a copy whose lock is stale is an orphan.
    if (QDir().mkpath(directory_)) {
        lock_ = std::make_unique<SystemLock>(fileOf(directory_, id_, kLockSuffix));
        if (!lock_->tryLock()) {
            lock_.reset();
        }
    }

    pending_.setSingleShot(true);
    pending_.setInterval(kWriteDelayMs);
    connect(&pending_, &QTimer::timeout, this, [this] { runReportingErrors([this] { updateSoon(); }); });
    connect(&writer_, &BackgroundWriter::finished, this, &RecoveryCopy::written, Qt::QueuedConnection);
    connect(&memo_, &TMemo::journalChanged, this, [this] {
        if (!pending_.isActive()) {
            pending_.start();
        }
    });
    connect(&memo_, &TMemo::modifiedChanged, this, [this](bool modified) {
        if (!modified) {
            pending_.stop();
            remove();
        }
    });
}

RecoveryCopy::~RecoveryCopy() {
    // A write in flight finishes; the last copy below supersedes one that waits.
    writer_.cancelAndWait();
    // Unsaved changes at exit stay behind for the next start; the lock goes with us, so
    // that the copy counts as an orphan from now on.
    if (memo_.document()->isModified()) {
        try {
            write();
        } catch (...) {
        }
    } else {
        remove();
        if (!hasJournals(directory_, id_)) {
            QFile::remove(folderPath_);
            QFile::remove(fileOf(directory_, id_, kMeasurementSuffix));
        }
    }
}

void RecoveryCopy::setMeasurement(const std::optional<std::string>& text) {
    const QString path = fileOf(directory_, id_, kMeasurementSuffix);
    if (!text) {
        QFile::remove(path);
        return;
    }
    try {
        checkDirectory();
        journal::writeFileAtomically(fsPath(path), *text, QDir::toNativeSeparators(path).toStdString());
    } catch (const std::exception& e) {
        failed(e.what());
    }
}

void RecoveryCopy::update() {
    pending_.stop();
    writer_.cancelAndWait();
    memo_.settleModified();
    if (memo_.document()->isModified()) {
        write();
    } else {
        remove();
    }
}

void RecoveryCopy::updateSoon() {
    pending_.stop();
    // Typing deleted again, or undone to the bytes on disk, leaves nothing unsaved.
    memo_.settleModified();
    if (!memo_.document()->isModified()) {
        remove();
        return;
    }
    try {
        checkDirectory();
    } catch (const std::exception& e) {
        failed(e.what());
        return;
    }
    // Taking the bytes costs what changed since the last copy; writing them, the whole
    // journal.
    writer_.submit([this, path = path_, journal = memo_.snapshot()] { writeFiles(path, journal); });
}

void RecoveryCopy::write() { writeCopy(path_); }

void RecoveryCopy::writeCopy(const QString& path) {
    // One writer at a time: the folder file is shared, and written by whichever comes first.
    writer_.waitUntilIdle();
    try {
        checkDirectory();
        writeFiles(path, memo_.snapshot());
        failing_ = false;
    } catch (const std::exception& e) {
        failed(e.what());
    }
}

void RecoveryCopy::checkDirectory() const {
    if (!lock_) {
        throw journal::JournalFileError("Unable to create the recovery directory \"" +
                                        QDir::toNativeSeparators(directory_).toStdString() + "\"");
    }
}

void RecoveryCopy::writeFiles(const QString& path, const journal::JournalSnapshot& journal) {
    // The folder first: a copy is never without it.
    if (!folderWritten_) {
        journal::writeFileAtomically(fsPath(folderPath_), folderBytes(folder_),
                                     QDir::toNativeSeparators(folderPath_).toStdString());
        folderWritten_ = true;
    }
    journal::writeFileAtomically(fsPath(path), journal.views(), QDir::toNativeSeparators(path).toStdString());
}

void RecoveryCopy::failed(const std::string& what) {
    // Say it once; the same failure a second later is no news.
    if (!failing_) {
        failing_ = true;
        throw journal::JournalFileError("The recovery copy is not kept: " + what);
    }
}

void RecoveryCopy::written(const QString& error) {
    if (error.isEmpty()) {
        failing_ = false;
    } else {
        runReportingErrors([this, &error] { failed(error.toStdString()); });
    }
}

void RecoveryCopy::remove() {
    writer_.cancelAndWait();
    QFile::remove(path_);
}

RecoveryCopy::Orphan::Orphan(QString journalPath, std::shared_ptr<SystemLock> lock,
                             std::optional<std::filesystem::path> folder)
    : path_(std::move(journalPath)), lock_(std::move(lock)), folder_(std::move(folder)) {}

std::string RecoveryCopy::Orphan::bytes() const {
    return journal::readWholeFile(fsPath(path_), QDir::toNativeSeparators(path_).toStdString());
}

QDateTime RecoveryCopy::Orphan::lastChange() const { return QFileInfo(path_).lastModified(); }

std::optional<std::string> RecoveryCopy::Orphan::measurement() const {
    const QFileInfo copy(path_);
    const QString path = fileOf(copy.absolutePath(), idOf(copy.fileName()), kMeasurementSuffix);
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    return journal::readWholeFile(fsPath(path), QDir::toNativeSeparators(path).toStdString());
}

void RecoveryCopy::Orphan::remove() {
    QFile::remove(path_);
    const QFileInfo copy(path_);
    const QString directory = copy.absolutePath();
    const QString id = idOf(copy.fileName());
    if (!hasJournals(directory, id)) {
        QFile::remove(fileOf(directory, id, kFolderSuffix));
        QFile::remove(fileOf(directory, id, kMeasurementSuffix));
    }
    // The lock goes with the last orphan of its program.
}

std::vector<RecoveryCopy::Orphan> RecoveryCopy::orphans(const QString& directory) {
    const QFileInfoList copies = QDir(directory).entryInfoList({QStringLiteral("*") + QLatin1String(kJournalSuffix)},
                                                               QDir::Files | QDir::Hidden, QDir::Time);
    std::vector<Orphan> found;
    std::map<QString, std::shared_ptr<SystemLock>> locks; // null for programs still running
    for (const QFileInfo& copy : copies) {
        const QString id = idOf(copy.fileName());
        auto [known, fresh] = locks.try_emplace(id);
        if (fresh) {
            auto lock = std::make_shared<SystemLock>(fileOf(directory, id, kLockSuffix));
            // Taking the lock succeeds only when its program is gone.
            if (lock->tryLock()) {
                known->second = std::move(lock);
            }
        }
        if (known->second) {
            found.emplace_back(copy.absoluteFilePath(), known->second, readFolder(fileOf(directory, id, kFolderSuffix)));
        }
    }
    // A program killed with nothing unsaved leaves only its lock, and its folder if it had
    // unsaved changes once.
    for (const QFileInfo& litter : QDir(directory).entryInfoList(
             {QStringLiteral("*") + QLatin1String(kFolderSuffix), QStringLiteral("*") + QLatin1String(kLockSuffix),
              QStringLiteral("*") + QLatin1String(kMeasurementSuffix)},
             QDir::Files | QDir::Hidden)) {
        const QString id = idOf(litter.fileName());
        if (hasJournals(directory, id)) {
            continue;
        }
        SystemLock lock(fileOf(directory, id, kLockSuffix));
        if (lock.tryLock()) { // its program is gone; the lock goes as this one is released
            QFile::remove(fileOf(directory, id, kFolderSuffix));
            QFile::remove(fileOf(directory, id, kMeasurementSuffix));
        }
    }
    return found;
}
