#include "journal/Measurements.h"

#include "journal/Journal.h"
#include "journal/Recorder.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace journal {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The most hours a total line can hold: the recorder writes a 64-bit count of milliseconds.
// A larger figure was typed by hand, and refusing it keeps every sum of seconds in range.
constexpr std::int64_t kMostHours = std::numeric_limits<std::int64_t>::max() / 3'600'000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Duration {
    bool negative;
    std::int64_t seconds;
};

// Hours of any length, a separator, two-digit minutes, the same separator and two-digit
// seconds, with a leading "-" for a negative time. The separator is whatever the regional
// settings gave when the line was written: any run of non-digits, the same one twice.
std::optional<Duration> readDuration(std::string_view text) {
    const bool negative = text.starts_with('-');
    text.remove_prefix(negative ? 1 : 0);

    std::size_t at = 0;
    std::int64_t hours = 0;
    while (at < text.size() && isDigit(text[at])) {
        hours = hours * 10 + (text[at] - '0');
        if (hours > kMostHours) {
            return std::nullopt;
        }
        ++at;
    }
    if (at == 0) {
        return std::nullopt;
    }
    const std::size_t separatorStart = at;
    while (at < text.size() && !isDigit(text[at])) {
        ++at;
    }
    const std::string_view separator = text.substr(separatorStart, at - separatorStart);
    // What must follow: minutes, the separator again, seconds, and nothing more.
    if (separator.empty() || text.size() - at != 4 + separator.size()) {
        return std::nullopt;
    }
    const auto twoDigits = [](std::string_view pair) -> int {
        return isDigit(pair[0]) && isDigit(pair[1]) ? (pair[0] - '0') * 10 + (pair[1] - '0') : 60;
    };
    const int minutes = twoDigits(text.substr(at, 2));
    const int seconds = twoDigits(text.substr(at + 2 + separator.size(), 2));
    if (minutes >= 60 || seconds >= 60 || text.substr(at + 2, separator.size()) != separator) {
        return std::nullopt;
    }
    return Duration{negative, hours * 3600 + minutes * 60 + seconds};
}

// Where the last start words of a line begin. They end in ": ", which a line seldom holds, so
// each place is tried on that byte first; the date and time after the words are short, so a
// start line is found after a few bytes from its end.
std::size_t lastStartWords(std::string_view text) {
    constexpr std::size_t n = kStartWords.size();
    static_assert(kStartWords.ends_with(": "));
    if (text.size() < n) {
        return std::string_view::npos;
    }
    const char* const data = text.data();
    for (std::size_t at = text.size() - n + 1; at-- > 0;) {
        if (data[at + n - 2] == ':' && std::memcmp(data + at, kStartWords.data(), n) == 0) {
            return at;
        }
    }
    return std::string_view::npos;
}

class Reader {
public:
    void take(std::size_t line, std::string_view text) {
        if (text.starts_with(kTotalWords)) {
            total(line, text.substr(kTotalWords.size()));
        } else if (text.starts_with(kEndWords)) {
            end(line, text.substr(kEndWords.size()));
        } else if (const std::size_t at = lastStartWords(text); at != std::string_view::npos) {
            start(line, text.substr(0, at), text.substr(at + kStartWords.size()));
        }
    }

    JournalMeasurements finish() {
        leaveOpen();
        return std::move(result_);
    }

private:
    // Idle: no measurement open. Started: a start line waits for its end. Ended: an end line
    // waits for its total, with or without a start before it.
    enum class State { Idle, Started, Ended };

    void start(std::size_t line, std::string_view name, std::string_view stamp) {
        leaveOpen();
        open_ = Measurement{name, stamp, {}, std::nullopt, line, line};
        state_ = State::Started;
        hasStart_ = true;
    }

    void end(std::size_t line, std::string_view stamp) {
        if (state_ == State::Ended) {
            leaveOpen();
        }
        if (state_ == State::Idle) {
            hasStart_ = false;
        }
        open_.end = stamp;
        endLine_ = line;
        state_ = State::Ended;
    }

    void total(std::size_t line, std::string_view text) {
        if (state_ != State::Ended) {
            unreadable(line, Unreadable::NoEnd);
        } else if (!hasStart_) {
            unreadable(endLine_, Unreadable::NoStart);
        } else if (const std::optional<Duration> duration = readDuration(text); !duration) {
            unreadable(line, Unreadable::TotalText);
        } else if (duration->negative) {
            unreadable(line, Unreadable::NegativeTotal);
        } else {
            open_.seconds = duration->seconds;
            open_.lastLine = line;
            result_.measurements.push_back(open_);
        }
        state_ = State::Idle;
    }

    // What is open when another start or end line comes, or the journal ends.
    void leaveOpen() {
        if (state_ == State::Started) {
            result_.measurements.push_back(open_);
        } else if (state_ == State::Ended) {
            unreadable(endLine_, hasStart_ ? Unreadable::NoTotal : Unreadable::NoStart);
        }
        state_ = State::Idle;
    }

    void unreadable(std::size_t line, Unreadable why) { result_.unreadable.push_back({line, why}); }

    JournalMeasurements result_;
    State state_ = State::Idle;
    Measurement open_;
    bool hasStart_ = false;
    std::size_t endLine_ = 0;
};

} // namespace

JournalMeasurements readMeasurements(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    Reader reader;
    std::size_t line = 0;
    forEachLine(bytes, [&](const Line& l) { reader.take(++line, l.text); });
    return reader.finish();
}

std::vector<ProcedureTotals> totalsOf(std::span<const Measurement> measurements) {
    std::vector<ProcedureTotals> totals;
    std::unordered_map<std::string_view, std::size_t> places;
    // Measurements of one procedure often follow each other: the last place saves a lookup.
    std::size_t last = 0;
    for (const Measurement& m : measurements) {
        if (!m.seconds) {
            continue;
        }
        if (totals.empty() || totals[last].name != m.name) {
            const auto [place, added] = places.try_emplace(m.name, totals.size());
            if (added) {
                totals.push_back({m.name});
            }
            last = place->second;
        }
        ProcedureTotals& t = totals[last];
        const std::int64_t s = *m.seconds;
        if (s > std::numeric_limits<std::int64_t>::max() - t.total) {
            throw std::overflow_error(
                "The measurements of the procedure on line " + std::to_string(m.line) +
                " add up to more seconds than a 64-bit count holds; its totals cannot be given.");
        }
        t.total += s;
        t.shortest = t.count == 0 || s < t.shortest ? s : t.shortest;
        t.longest = t.count == 0 || s > t.longest ? s : t.longest;
        ++t.count;
    }
    for (ProcedureTotals& t : totals) {
        const auto count = static_cast<std::int64_t>(t.count);
        const std::int64_t rest = t.total % count;
        // Half up, without forming 2 * rest, which the largest totals would overflow.
        t.mean = t.total / count + (rest >= count - rest ? 1 : 0);
    }
    return totals;
}

} // namespace journal
