#pragma once

#include <filesystem>

// The folder where this program keeps its own data for the user who runs it: recovery copies
// and earlier versions. ~/.local/share/timejournal (or under $XDG_DATA_HOME) on Linux,
// %LOCALAPPDATA%\timejournal on Windows. Made from the system's own form of the names, so
// that a profile folder named in any script, or with bytes that are no text at all where
// names are bytes, is the folder used.
std::filesystem::path userDataFolder();
