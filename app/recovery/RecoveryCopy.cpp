#include "RecoveryCopy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>

#include "RecoveryFiles.h"
#include "errorbox/Application.h"
#include "session/JournalSession.h"
#include "platform/UserDataFolder.h"
#include "journal/JournalFile.h"
#include "journal/PathText.h"

namespace {

namespace fs = std::filesystem;
using namespace recoveryfiles;

constexpr int kWriteDelayMs = 1000;

} // namespace

fs::path RecoveryCopy::defaultDirectory() { return userDataFolder() / "recovery"; }

RecoveryCopy::RecoveryCopy(JournalSession& journal, fs::path directory, fs::path folder)
    : journal_(journal), directory_(std::move(directory)), folder_(std::move(folder)) {
    id_ = QStringLiteral("%1-%2")
              .arg(QCoreApplication::applicationPid())
              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
              .toStdString();
    path_ = fileOf(directory_, id_, kJournalSuffix);
    folderPath_ = fileOf(directory_, id_, kFolderSuffix);
    bool made = true;
    try {
        // The user's journals are the user's alone: the data folder and this one too.
        journal::makePrivateDirectory(directory_.parent_path(), journal::pathText(directory_.parent_path()));
        journal::makePrivateDirectory(directory_, journal::pathText(directory_));
    } catch (const journal::JournalFileError&) {
        made = false; // said at the first copy, which cannot be kept
    }
    if (made) {
        // Copies of programs killed while writing leave temporary files no later copy has the
        // name of; a running program's own are locked while written, and stay.
        journal::removeStaleTemporariesIn(directory_);
        // The lock says this program is alive; a copy whose lock is stale is an orphan.
        lock_ = std::make_unique<SystemLock>(fileOf(directory_, id_, kLockSuffix));
        if (!lock_->tryLock()) {
            lock_.reset();
        }
    }

    pending_.setSingleShot(true);
    pending_.setInterval(kWriteDelayMs);
    connect(&pending_, &QTimer::timeout, this, [this] { runReportingErrors([this] { updateSoon(); }); });
    connect(&writer_, &BackgroundWriter::finished, this, &RecoveryCopy::written, Qt::QueuedConnection);
    connect(&journal_, &JournalSession::journalChanged, this, [this] {
        if (!pending_.isActive()) {
            pending_.start();
        }
    });
    // A running measurement is kept beside the copy, so that it can be stopped in a journal
    // restored after a crash; on disk at once, without the window waiting for it.
    connect(&journal_, &JournalSession::recorderStateChanged, this, [this] {
        runReportingErrors([this] {
            const journal::RecorderState& running = journal_.recorderState();
            setMeasurement(running ? std::optional(journal::measurementText(*running)) : std::nullopt);
            updateSoon();
        });
    });
    connect(&journal_, &JournalSession::modifiedChanged, this, [this](bool modified) {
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
    if (journal_.hasUnsavedChanges()) {
        try {
            write();
        } catch (...) {
        }
    } else {
        remove();
        // A running measurement outlives the program, saved or not, with the folder it
        // belongs to: the next start there offers it back.
        if (!hasJournals(directory_, id_) && !measurementKept_) {
            removeFile(folderPath_);
        }
    }
}

void RecoveryCopy::setMeasurement(const std::optional<std::string>& text) {
    const fs::path path = fileOf(directory_, id_, kMeasurementSuffix);
    if (!text) {
        measurementKept_ = false;
        removeFile(path);
        return;
    }
    try {
        checkDirectory();
        writeFolder(); // first: a measurement is never without its folder
        journal::writeFileAtomically(path, *text, journal::pathText(path), journal::Readers::OwnerOnly);
        measurementKept_ = true;
    } catch (const std::exception& e) {
        failed(e.what());
    }
}

void RecoveryCopy::update() {
    pending_.stop();
    writer_.cancelAndWait();
    if (journal_.hasUnsavedChanges()) {
        write();
    } else {
        remove();
    }
}

void RecoveryCopy::updateSoon() {
    pending_.stop();
    // Typing deleted again, or undone to the bytes on disk, leaves nothing unsaved.
    if (!journal_.hasUnsavedChanges()) {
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
    writer_.submit([this, path = path_, journal = journal_.snapshot()] { writeFiles(path, journal); });
}

void RecoveryCopy::write() { writeCopy(path_); }

void RecoveryCopy::writeCopy(const fs::path& path) {
    // One writer at a time: the folder file is shared, and written by whichever comes first.
    writer_.waitUntilIdle();
    try {
        checkDirectory();
        writeFiles(path, journal_.snapshot());
        failing_ = false;
    } catch (const std::exception& e) {
        failed(e.what());
    }
}

void RecoveryCopy::checkDirectory() const {
    if (!lock_) {
        throw journal::JournalFileError("Не удалось создать папку резервных копий «" + journal::pathText(directory_) +
                                        "» или занять в ней место этой программы");
    }
}

void RecoveryCopy::writeFolder() {
    if (!folderWritten_) {
        journal::writeFileAtomically(folderPath_, journal::pathBytes(folder_), journal::pathText(folderPath_),
                                     journal::Readers::OwnerOnly);
        folderWritten_ = true;
    }
}

void RecoveryCopy::writeFiles(const fs::path& path, const journal::JournalSnapshot& journal) {
    // The folder first: a copy is never without it.
    writeFolder();
    journal::writeFileAtomically(path, journal.views(), journal::pathText(path), journal::Readers::OwnerOnly);
}

void RecoveryCopy::failed(const std::string& what) {
    // Say it once; the same failure a second later is no news.
    if (!failing_) {
        failing_ = true;
        throw journal::JournalFileError("Резервная копия несохранённого журнала не записана. " +
                                        journal::asSentence(what) +
                                        " Журнал в окне не изменён; сохраните его, чтобы изменения не пропали.");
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
    removeFile(path_);
}
