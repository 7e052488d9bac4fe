#pragma once

#include <QDateTime>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The files of the recovery directory, shared by the live copy of a running program and the
// scan for those of programs that ended.
namespace recoveryfiles {

namespace fs = std::filesystem;

inline constexpr char kJournalSuffix[] = ".journal";
inline constexpr char kLockSuffix[] = ".lock";
inline constexpr char kFolderSuffix[] = ".folder";
inline constexpr char kMeasurementSuffix[] = ".measurement";

// Every file of one running program starts with its id: "<id>.journal" for the unsaved
// journal, "<id>.folder", "<id>.measurement" while a measurement runs, and "<id>.lock". Ids
// and suffixes are ASCII, so a file's name is its bytes on every system.
std::string nameOf(const fs::path& file);
std::string idOf(const fs::path& file);
fs::path fileOf(const fs::path& directory, const std::string& id, const char* suffix);
// The files of `directory` whose names end in one of `suffixes`; none when it cannot be read.
std::vector<fs::path> filesEndingIn(const fs::path& directory, std::initializer_list<std::string_view> suffixes);
bool hasJournals(const fs::path& directory, const std::string& id);
// Gone already, or for the next start to clear up.
void removeFile(const fs::path& file);
bool fileExists(const fs::path& file);
std::string readFile(const fs::path& file);
std::optional<fs::path> readFolder(const fs::path& folderFile);
QDateTime lastWriteOf(const fs::path& file);

} // namespace recoveryfiles
