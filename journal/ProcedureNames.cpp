#include "journal/ProcedureNames.h"

#include "journal/Measurements.h"
#include "journal/Utf8.h"

#include <string>
#include <unordered_set>

namespace journal {

std::vector<std::string_view> procedureNames(std::string_view bytes) {
    const JournalMeasurements read = readMeasurements(bytes);
    std::vector<std::string_view> names;
    // A long journal repeats a few names over and over: each distinct name is looked at once,
    // the rest of the measurements cost a lookup.
    std::unordered_set<std::string_view> seen;
    std::u16string decoded;
    for (auto m = read.measurements.rbegin(); m != read.measurements.rend(); ++m) {
        if (m->name.empty() || !seen.insert(m->name).second) {
            continue;
        }
        decoded.resize(m->name.size());
        if (decodeUtf8(m->name, decoded.data())) {
            names.push_back(m->name);
        }
    }
    return names;
}

} // namespace journal
