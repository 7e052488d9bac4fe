/*
 * Turns the outcome of an action and the contents of the working directory into plain values a
 * test can compare: errorOf gives the text of a JournalFileError, and directoryEntries reads the
 * current path, which in a JournalFile test is its scratch directory.
 */
#pragma once

// What the tests of research.txt's save and load share, on every platform.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "journal/JournalFile.h"

namespace journalfiletest {

inline const std::string kCreateError = "Unable to create file \"research.txt\"";
inline const std::string kOpenError = "Unable to open file \"research.txt\"";
inline const std::string kOld = "old journal\r\n";

inline std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const journal::JournalFileError& e) {
        return e.what();
    }
    return "no error";
}

inline std::vector<std::string> directoryEntries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path())) {
        names.push_back(entry.path().filename().string());
    }
    // The iterator promises no order, so a comparison with a literal list needs sorted names.
    std::sort(names.begin(), names.end());
    return names;
}

struct JournalFile : testing::Test {
    testsupport::ScratchDirectory scratch;
};

} // namespace journalfiletest
