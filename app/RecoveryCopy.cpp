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
constexpr int kWriteDelayMs = 1000;

std::filesystem::path fsPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace

QString RecoveryCopy::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery");
}

RecoveryCopy::RecoveryCopy(TMemo& memo, QString directory) : memo_(memo), directory_(std::move(directory)) {
    const QString id = QStringLiteral("%1-%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    path_ = directory_ + u'/' + id + QLatin1String(kJournalSuffix);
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

RecoveryCopy::Orphan::Orphan(QString journalPath, std::unique_ptr<QLockFile> lock)
    : path_(std::move(journalPath)), lock_(std::move(lock)) {}

std::string RecoveryCopy::Orphan::bytes() const {
    return journal::readWholeFile(fsPath(path_), QDir::toNativeSeparators(path_).toStdString());
}

void RecoveryCopy::Orphan::remove() {
    QFile::remove(path_);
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
            found.emplace_back(copy.absoluteFilePath(), std::move(lock));
        }
    }
    return found;
}
