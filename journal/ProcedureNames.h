#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace journal {

// The procedure names a journal's measurements were started with, each once, the most
// recently started first, for the name field to offer while a name is typed: a name taken
// from the journal is never split across two spellings. Names are compared byte for byte, as
// the totals compare them, so names differing only in case are both offered. Empty names,
// and names that are not well-formed UTF-8, are left out: nothing typed could give them back.
// The names are views into the bytes. Applied to a single start line (MeasurementStart's), it
// gives that line's name, or nothing, by the same rules.
std::vector<std::string_view> procedureNames(std::string_view bytes);
// The names point into the bytes, which a temporary string would take away.
std::vector<std::string_view> procedureNames(std::string&& bytes) = delete;

} // namespace journal
