#pragma once

#include <QString>

#include <filesystem>

// The one road between the toolkit's texts and the system's paths. A QString is UTF-16, and
// so is a name on Windows; elsewhere a name is bytes, UTF-8 where it is text. Paths the program
// makes itself stay std::filesystem::path throughout; these are for names that come from the
// toolkit (a file dialog) and for showing a path to the user.
std::filesystem::path toFilePath(const QString& name);
// The toolkit's name of `path`, for its own file classes (a watch of the file): the inverse
// of toFilePath.
QString toolkitName(const std::filesystem::path& path);

// A path as the user reads it: with the system's separators, and any bytes that are no text
// shown as replacement characters.
QString shownPath(const std::filesystem::path& path);
