#include "journal/Measurements.h"

#include "journal/Journal.h"
#include "journal/Recorder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace journal {

namespace {


// The most hours a total line can hold: the recorder writes a 64-bit count of milliseconds.
// A larger figure was typed by hand, and refusing it keeps every sum of seconds in range.
constexpr std::int64_t kMostHours = std::numeric_limits<std::int64_t>::max() / 3'600'000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// What follows the first `count` bytes, which are known to be there.
std::string_view after(std::string_view text, std::size_t count) {
    return {text.data() + count, text.size() - count};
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
    const char* at = text.data() + (negative ? 1 : 0);
    const char* const end = text.data() + text.size();

    const char* const hoursStart = at;
    std::int64_t hours = 0;
    for (; at != end && isDigit(*at); ++at) {
        hours = hours * 10 + (*at - '0');
        if (hours > kMostHours) {
            return std::nullopt;
        }
    }
    const char* const separator = at;
    while (at != end && !isDigit(*at)) {
        ++at;
    }
    const std::size_t separatorSize = static_cast<std::size_t>(at - separator);
    // What must follow: minutes, the separator again, seconds, and nothing more.
    if (separator == hoursStart || separatorSize == 0 ||
        static_cast<std::size_t>(end - at) != 4 + separatorSize) {
        return std::nullopt;
    }
    const auto twoDigits = [](const char* pair) {
        return isDigit(pair[0]) && isDigit(pair[1]) ? (pair[0] - '0') * 10 + (pair[1] - '0') : 60;
    };
    const int minutes = twoDigits(at);
    const int seconds = twoDigits(at + 2 + separatorSize);
    if (minutes >= 60 || seconds >= 60) {
        return std::nullopt;
    }
    // Byte by byte: the separator is a byte or two, shorter than a call to compare them.
    for (std::size_t i = 0; i < separatorSize; ++i) {
        if (at[2 + i] != separator[i]) {
            return std::nullopt;
        }
    }
    return Duration{negative, hours * 3600 + minutes * 60 + seconds};
}

class Reader {
public:
    // Room for a measurement every 128 bytes, a little more than the recorder's three lines
    // take: the list of a long journal is then not copied over and over as it grows, which
    // cost a fifth of the time of reading it.
    Reader(std::size_t size, const DateTimeReader* dates) {
        result_.measurements.reserve(size / 128);
        if (dates) {
            dates_.emplace(*dates);
        }
    }

    void take(std::size_t line, std::string_view text) {
        switch (const LineKind kind = kindOfLine(text); kind.kind) {
        case LineKind::Total: total(line, after(text, kTotalWords.size())); break;
        case LineKind::End: end(line, after(text, kEndWords.size())); break;
        case LineKind::Start:
            start(line, {text.data(), kind.startWords}, after(text, kind.startWords + kStartWords.size()));
            break;
        case LineKind::Note: break;
        }
    }

    JournalMeasurements finish() {
        leaveOpen();
        // A journal of notes gives back the room it did not use.
        if (result_.measurements.capacity() / 2 > result_.measurements.size()) {
            result_.measurements.shrink_to_fit();
        }
        return std::move(result_);
    }

private:
    // Idle: no measurement open. Started: a start line waits for its end. Ended: an end line
    // waits for its total, with or without a start before it.
    enum class State { Idle, Started, Ended };

    void start(std::size_t line, std::string_view name, std::string_view stamp) {
        leaveOpen();
        open_ = Measurement{name, stamp, {}, std::nullopt, line, line};
        // Read while the line is at hand, rather than in a second pass over all of them.
        if (dates_) {
            open_.startAt = dates_->read(stamp).value_or(WallTime{});
        }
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
        open_.endAt = dates_ ? dates_->read(stamp).value_or(WallTime{}) : WallTime{};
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
    std::optional<DateTimeReader::Remembering> dates_;
    State state_ = State::Idle;
    Measurement open_;
    bool hasStart_ = false;
    std::size_t endLine_ = 0;
};

// Where each procedure's totals are, by name: open addressing over a power-of-two table that
// keeps each name's hash. Totals look a name up for every measurement, and a node-based map's
// division, pointer chasing and calls to hash and compare took longer than the rest of them.
class Places {
public:
    // The place of `name` among `totals`; a name not seen before is given `next`.
    std::size_t find(std::string_view name, std::size_t next,
                     std::span<const ProcedureTotals> totals) {
        if ((next + 1) * 2 > slots_.size()) {
            grow();
        }
        const std::uint64_t h = hash(name);
        std::size_t at = h & (slots_.size() - 1);
        for (; slots_[at].place != 0; at = (at + 1) & (slots_.size() - 1)) {
            if (slots_[at].hash == h && totals[slots_[at].place - 1].name == name) {
                return slots_[at].place - 1;
            }
        }
        slots_[at] = {h, next + 1};
        return next;
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::size_t place = 0; // the place plus one; 0 is a free slot
    };

    static std::uint64_t word(const char* at) {
        std::uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    }

    // Every byte of the name counts: words of eight, the last word overlapping the one
    // before it, so that no copy of a few odd bytes is needed.
    static std::uint64_t hash(std::string_view name) {
        constexpr std::uint64_t k = 0x9E3779B97F4A7C15u;
        const char* const p = name.data();
        const std::size_t n = name.size();
        std::uint64_t h = n * k;
        if (n >= 8) {
            for (std::size_t at = 0; at + 8 < n; at += 8) {
                h = (h ^ word(p + at)) * k;
                h ^= h >> 29;
            }
            h ^= word(p + n - 8);
        } else {
            for (std::size_t at = 0; at < n; ++at) {
                h = (h << 8) | static_cast<unsigned char>(p[at]);
            }
        }
        // Mixed so that every bit reaches the low bits the table is indexed by.
        h *= k;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDu;
        return h ^ (h >> 33);
    }

    void grow() {
        std::vector<Slot> old(std::max<std::size_t>(16, slots_.size() * 2));
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.place != 0) {
                std::size_t at = slot.hash & (slots_.size() - 1);
                while (slots_[at].place != 0) {
                    at = (at + 1) & (slots_.size() - 1);
                }
                slots_[at] = slot;
            }
        }
    }

    std::vector<Slot> slots_;
};

} // namespace

namespace {

JournalMeasurements readAll(std::string_view bytes, const DateTimeReader* dates) {
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    Reader reader(bytes.size(), dates);
    std::size_t line = 0;
    forEachLine(bytes, [&](const Line& l) { reader.take(++line, l.text); });
    return reader.finish();
}

} // namespace

JournalMeasurements readMeasurements(std::string_view bytes) { return readAll(bytes, nullptr); }

JournalMeasurements readMeasurements(std::string_view bytes, const DateTimeReader& dates) {
    return readAll(bytes, &dates);
}

std::vector<std::string> notesOf(std::string_view bytes, std::span<const Measurement> measurements) {
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    std::vector<std::string> notes(measurements.size());
    std::size_t next = 0; // the next measurement, by its start line
    std::string* note = nullptr;
    // A finished measurement's own end line is the one end line between its start and total
    // lines, as its reader found it; its total line is its last.
    bool ownEndAhead = false;
    std::size_t ownTotal = 0;
    std::size_t line = 0;
    forEachLine(bytes, [&](const Line& l) {
        ++line;
        const LineKind::Kind kind = kindOfLine(l.text).kind;
        if (kind == LineKind::Start) {
            note = nullptr;
            while (next < measurements.size() && measurements[next].line < line) {
                ++next;
            }
            if (next < measurements.size() && measurements[next].line == line) {
                const Measurement& m = measurements[next];
                note = &notes[next++];
                ownEndAhead = m.finished();
                ownTotal = m.finished() ? m.lastLine : 0;
            }
            return;
        }
        if (!note || (kind == LineKind::End && ownEndAhead && line < ownTotal) || line == ownTotal) {
            ownEndAhead = ownEndAhead && kind != LineKind::End;
            return;
        }
        if (l.text.find_first_not_of(" \t") == std::string_view::npos) {
            return;
        }
        if (!note->empty()) {
            *note += '\n';
        }
        *note += l.text;
    });
    return notes;
}

std::vector<ProcedureTotals> totalsOf(std::span<const Measurement> measurements) {
    std::vector<ProcedureTotals> totals;
    Places places;
    // Measurements of one procedure often follow each other: the last place saves a lookup.
    std::size_t last = 0;
    for (const Measurement& m : measurements) {
        if (!m.seconds) {
            continue;
        }
        if (totals.empty() || totals[last].name != m.name) {
            last = places.find(m.name, totals.size(), totals);
            if (last == totals.size()) {
                totals.push_back({m.name});
            }
        }
        ProcedureTotals& t = totals[last];
        const std::int64_t s = *m.seconds;
        if (s < 0) {
            throw std::invalid_argument("The measurement on line " + std::to_string(m.line) +
                                        " lasted a negative time; totals are made of times read "
                                        "from total lines, which are never negative.");
        }
        if (s > std::numeric_limits<std::int64_t>::max() - t.total) {
            throw std::overflow_error("Итоги не подсчитаны: измерения процедуры из строки " + std::to_string(m.line) +
                                      " вместе длятся больше " +
                                      std::to_string(std::numeric_limits<std::int64_t>::max()) +
                                      " секунд, а больше программа не считает. Журнал не изменён.");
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

std::optional<std::int64_t> medianSecondsOf(std::span<const Measurement> measurements, std::string_view name) {
    std::vector<std::int64_t> seconds;
    for (const Measurement& m : measurements) {
        if (m.seconds && m.name == name) {
            seconds.push_back(*m.seconds);
        }
    }
    if (seconds.empty()) {
        return std::nullopt;
    }
    const auto middle = seconds.begin() + static_cast<std::ptrdiff_t>((seconds.size() - 1) / 2);
    std::nth_element(seconds.begin(), middle, seconds.end());
    return *middle;
}

std::optional<std::int32_t> lastMeasurementDay(std::string_view bytes, bool fromInsideALine, const DateTimeReader& dates) {
    if (fromInsideALine) {
        const std::size_t lineBreak = bytes.find_first_of("\r\n");
        bytes = lineBreak == std::string_view::npos ? std::string_view() : bytes.substr(lineBreak + 1);
    }
    const JournalMeasurements read = readMeasurements(bytes, dates);
    for (auto m = read.measurements.rbegin(); m != read.measurements.rend(); ++m) {
        if (m->startAt.read()) {
            return m->startAt.day;
        }
    }
    return std::nullopt;
}

std::size_t countFinishedMeasurements(std::string_view bytes) {
    const JournalMeasurements read = readMeasurements(bytes);
    return static_cast<std::size_t>(std::count_if(read.measurements.begin(), read.measurements.end(),
                                                  [](const Measurement& m) { return m.finished(); }));
}

} // namespace journal
