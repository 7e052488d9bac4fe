#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include "BackgroundWriter.h"
#include "platform/SystemLock.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class JournalSession;
namespace journal {
struct JournalSnapshot;
}

// Keeps a copy of the journal's unsaved changes where the death of the program cannot take
// them: in a directory of the user's data, under a name of this running program's own, so
// that several running programs never share one. The copy follows the journal within a
// second of a change, and at once when update() or updateSoon() is called; it goes away
// when nothing is unsaved. The copies that follow typing are written on a thread of their
// own, so that a long journal never stalls the window. A copy whose program is no longer
// running is an orphan (OrphanCopy), for the next start to offer back. Beside each copy stands the folder
// it belongs to: research.txt is relative to the current folder, so a journal may only go
// back into the folder it was written for. The measurement running in the session is kept beside
// the copy, as the session says it changed.
class RecoveryCopy : public QObject {
    Q_OBJECT

public:
    // `folder` is where this program's research.txt lives: the current folder.
    RecoveryCopy(JournalSession& journal, std::filesystem::path directory,
                 std::filesystem::path folder = std::filesystem::current_path());
    ~RecoveryCopy() override;

    // Writes the copy now if the journal has unsaved changes, or removes it if not, and
    // returns once that is on disk.
    void update();
    // The same, but the copy is only taken now and written on the writer's thread, where
    // its failures are reported from later, once.
    void updateSoon();
    // Returns once the copies taken so far are on disk, or have failed.
    void waitForWrites() { writer_.waitUntilIdle(); }
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& directory() const { return directory_; }
    const std::filesystem::path& folder() const { return folder_; }
    // Where the copies of this user's programs live.
    static std::filesystem::path defaultDirectory();

private:
    // Keeps the running measurement's text beside the copy, with the folder it belongs to, so
    // that a restored journal can still be stopped; none once it is stopped. It stays when the
    // program ends, whether the journal was saved or not.
    void setMeasurement(const std::optional<std::string>& text);
    void write();
    void writeCopy(const std::filesystem::path& path);
    void writeFolder();
    // Writes the journal's bytes to `path`, and the folder beside the copies before the first.
    void writeFiles(const std::filesystem::path& path, const journal::JournalSnapshot& journal);
    void checkDirectory() const;
    void failed(const std::string& what);
    void written(const QString& error);
    // Waits for a write in flight first, so that nothing brings the copy back afterwards.
    void remove();

    JournalSession& journal_;
    std::filesystem::path directory_;
    std::filesystem::path folder_;
    std::string id_;
    std::filesystem::path path_;
    std::filesystem::path folderPath_;
    std::atomic<bool> folderWritten_ = false; // by either thread; at worst both write the same folder
    bool measurementKept_ = false;
    std::unique_ptr<SystemLock> lock_;
    QTimer pending_;
    bool failing_ = false;
    BackgroundWriter writer_;
};
