#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace journal {

// Whether `fileName` is the name a sync engine gives the copy of research.txt it keeps when two
// computers changed the file at once: "research.sync-conflict-20270103-093200-ABCDEFG.txt",
// "research (conflicted copy 2027-01-03 093200).txt", "research (Anna's conflicted copy
// 2027-01-03).txt", each perhaps with " (1)" and the like before ".txt".
bool isConflictCopyName(std::string_view fileName);
// The conflict copies of research.txt in `folder`, oldest name first; none when it cannot be read.
std::vector<std::filesystem::path> conflictCopiesIn(const std::filesystem::path& folder);
// The lines two journals begin with alike: what they most likely both came from, when nothing
// better is known.
std::string_view commonBeginning(std::string_view a, std::string_view b);
// The journal a conflict copy and the window's journal both came from: of the `earlier`
// journals (the folder's earlier versions), the one the two changed fewest lines of, by the
// join's diff, where it is closer than their common beginning; else their common beginning.
// A journal the same as either side is never it: joined from there, the other side's lines
// would be taken away.
std::string baseOfCopy(std::string_view copy, std::string_view shown, const std::vector<std::string>& earlier);

} // namespace journal
