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

#include "errorbox/Application.h"
#include "session/JournalSession.h"
#include "platform/UserDataFolder.h"
#include "journal/JournalFile.h"
#include "journal/PathText.h"

namespace {

namespace fs = std::filesystem;

constexpr char kJournalSuffix[] = ".journal";
constexpr char kLockSuffix[] = ".lock";
constexpr char kFolderSuffix[] = ".folder";
constexpr char kMeasurementSuffix[] = ".measurement";
constexpr int kWriteDelayMs = 1000;

// Every file of one running program starts with its id: "<id>.journal" for the unsaved
// journal, "<id>.folder", "<id>.measurement" while a measurement runs, and "<id>.lock". Ids
// and suffixes are ASCII, so a file's name is its bytes on every system.
std::string nameOf(const fs::path& file) { return journal::pathBytes(file.filename()); }

std::string idOf(const fs::path& file) {
    const std::string name = nameOf(file);
    return name.substr(0, name.find('.'));
}

fs::path fileOf(const fs::path& directory, const std::string& id, const char* suffix) {
    return directory / journal::pathFromBytes(id + suffix);
}

bool endsWith(const std::string& name, std::string_view suffix) { return name.ends_with(suffix); }

// The files of `directory` whose names end in one of `suffixes`; none when it cannot be read.
std::vector<fs::path> filesEndingIn(const fs::path& directory, std::initializer_list<std::string_view> suffixes) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = nameOf(it->path());
        std::error_code notFile;
        if (std::any_of(suffixes.begin(), suffixes.end(), [&name](std::string_view s) { return endsWith(name, s); }) &&
            it->is_regular_file(notFile)) {
            found.push_back(it->path());
        }
    }
    return found;
}

bool hasJournals(const fs::path& directory, const std::string& id) {
    const std::vector<fs::path> journals = filesEndingIn(directory, {kJournalSuffix});
    return std::any_of(journals.begin(), journals.end(), [&id](const fs::path& file) { return idOf(file) == id; });
}

void removeFile(const fs::path& file) {
    std::error_code ignored; // gone already, or for the next start to clear up
    fs::remove(file, ignored);
}

bool fileExists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

std::string readFile(const fs::path& file) { return journal::readWholeFile(file, journal::pathText(file)); }

std::optional<fs::path> readFolder(const fs::path& folderFile) {
    if (!fileExists(folderFile)) {
        return std::nullopt;
    }
    return journal::pathFromBytes(readFile(folderFile));
}

QDateTime lastWriteOf(const fs::path& file) {
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(file, ec);
    if (ec) {
        return {};
    }
    const auto sinceEpoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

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

RecoveryCopy::Orphan::Orphan(fs::path path, std::shared_ptr<SystemLock> lock, std::optional<fs::path> folder)
    : path_(std::move(path)), lock_(std::move(lock)), folder_(std::move(folder)) {}

bool RecoveryCopy::Orphan::holdsJournal() const { return endsWith(nameOf(path_), kJournalSuffix); }

std::optional<std::string> RecoveryCopy::Orphan::bytes() const {
    if (!holdsJournal()) {
        return std::nullopt;
    }
    return readFile(path_);
}

QDateTime RecoveryCopy::Orphan::lastChange() const { return lastWriteOf(path_); }

std::optional<std::string> RecoveryCopy::Orphan::measurement() const {
    const fs::path path = fileOf(path_.parent_path(), idOf(path_), kMeasurementSuffix);
    if (!fileExists(path)) {
        return std::nullopt;
    }
    return readFile(path);
}

void RecoveryCopy::Orphan::remove() {
    removeFile(path_);
    const fs::path directory = path_.parent_path();
    const std::string id = idOf(path_);
    if (!hasJournals(directory, id)) {
        removeFile(fileOf(directory, id, kFolderSuffix));
        removeFile(fileOf(directory, id, kMeasurementSuffix));
    }
    // The lock goes with the last orphan of its program.
}

std::vector<RecoveryCopy::Orphan> RecoveryCopy::orphans(const fs::path& directory) {
    std::vector<std::pair<QDateTime, fs::path>> copies;
    for (fs::path& copy : filesEndingIn(directory, {kJournalSuffix})) {
        copies.emplace_back(lastWriteOf(copy), std::move(copy));
    }
    std::stable_sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Orphan> found;
    std::map<std::string, std::shared_ptr<SystemLock>> locks; // null for programs still running
    for (auto& [time, copy] : copies) {
        const std::string id = idOf(copy);
        auto [known, fresh] = locks.try_emplace(id);
        if (fresh) {
            auto lock = std::make_shared<SystemLock>(fileOf(directory, id, kLockSuffix));
            // Taking the lock succeeds only when its program is gone.
            if (lock->tryLock()) {
                known->second = std::move(lock);
            }
        }
        if (known->second) {
            found.emplace_back(std::move(copy), known->second, readFolder(fileOf(directory, id, kFolderSuffix)));
        }
    }
    // A program that ended with nothing unsaved while a measurement ran leaves the measurement
    // alone, with its folder: an orphan without a journal, whose journal is the folder's
    // research.txt.
    std::vector<std::pair<QDateTime, Orphan>> measurements;
    for (fs::path& measurement : filesEndingIn(directory, {kMeasurementSuffix})) {
        const std::string id = idOf(measurement);
        if (hasJournals(directory, id)) {
            continue;
        }
        auto lock = std::make_shared<SystemLock>(fileOf(directory, id, kLockSuffix));
        if (lock->tryLock()) {
            const QDateTime time = lastWriteOf(measurement);
            measurements.emplace_back(time, Orphan(std::move(measurement), std::move(lock),
                                                   readFolder(fileOf(directory, id, kFolderSuffix))));
        }
    }
    std::stable_sort(measurements.begin(), measurements.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [time, orphan] : measurements) {
        found.push_back(std::move(orphan));
    }
    // A program killed with nothing unsaved and nothing running leaves only its lock, and its
    // folder if it had unsaved changes once.
    for (const fs::path& litter : filesEndingIn(directory, {kFolderSuffix, kLockSuffix})) {
        const std::string id = idOf(litter);
        if (hasJournals(directory, id) || fileExists(fileOf(directory, id, kMeasurementSuffix))) {
            continue;
        }
        SystemLock lock(fileOf(directory, id, kLockSuffix));
        if (lock.tryLock()) { // its program is gone; the lock goes as this one is released
            removeFile(fileOf(directory, id, kFolderSuffix));
        }
    }
    return found;
}
