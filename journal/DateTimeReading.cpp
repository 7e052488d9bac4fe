/*
 * Turns a date and time written by the regional settings back into a day number and a second of
 * the day. The constructor lays out the date pattern and the time as a row of tokens and decides
 * between two ways of reading. Either split takes the time off the end and Match reads the date
 * tokens alone, or Match tries the whole row against the text. Both ways refuse a text rather than
 * guess between two moments. Remembering keeps the last date text and its day between calls.
 */
#include "journal/DateTimeReading.h"
#include "journal/DatePattern.h"

#include <array>
#include <chrono>
#include <cstring>
#include <span>

namespace journal {

// Counts from 1 January 1970, which is day 0; earlier dates are negative.
std::int32_t dayNumber(const LocalDate& date) {
    const std::chrono::sys_days day =
        std::chrono::year{date.year} / std::chrono::month{date.month} / std::chrono::day{date.day};
    return static_cast<std::int32_t>(day.time_since_epoch().count());
}

LocalDate dateOfDayNumber(std::int32_t day) {
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{day}}};
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day())};
}

namespace {

using Token = DateTimeReader::Token;
using Kind = Token::Kind;

// What one way of reading the text has found so far; -1 where nothing yet.
struct Fields {
    int year = -1;
    int twoDigitYear = -1;
    int month = -1;
    int day = -1;
    int weekday = -1;
    int hour = -1;
    int minute = -1;
    int second = -1;
};

void addText(std::vector<Token>& tokens, std::string_view text) {
    if (text.empty()) {
        return;
    }
    // Neighbouring pieces of text grow into one token, so a separator followed by quoted text is
    // compared in one go.
    if (tokens.empty() || tokens.back().kind != Kind::Text) {
        tokens.emplace_back();
    }
    tokens.back().text.append(text);
}

Token number(Kind kind, std::size_t fewestDigits, std::size_t mostDigits) {
    Token token;
    token.kind = kind;
    token.fewestDigits = fewestDigits;
    token.mostDigits = mostDigits;
    return token;
}

template <std::size_t N> Token names(Kind kind, const std::array<std::string, N>& names) {
    Token token;
    token.kind = kind;
    // The order of the names carries the value: Match turns a name's index into the month or
    // weekday number.
    token.names.assign(names.begin(), names.end());
    return token;
}

// The pattern's pieces as dateText writes them. Days and months are read with or without their
// leading zero: either way they read one way only, or the reading finds two and gives up.
void addDateTokens(std::vector<Token>& tokens, const RegionalSettings& settings) {
    for (const DatePatternPart& part : datePatternParts(settings.shortDatePattern)) {
        switch (part.field) {
        case DateField::Text: addText(tokens, part.text); break;
        case DateField::Separator: addText(tokens, settings.dateSeparator); break;
        case DateField::Day:
        case DateField::DayTwoDigits: tokens.push_back(number(Kind::Day, 1, 2)); break;
        case DateField::Month:
        case DateField::MonthTwoDigits: tokens.push_back(number(Kind::Month, 1, 2)); break;
        case DateField::ShortDayName: tokens.push_back(names(Kind::DayName, settings.shortDayNames)); break;
        case DateField::LongDayName: tokens.push_back(names(Kind::DayName, settings.longDayNames)); break;
        case DateField::ShortMonthName: tokens.push_back(names(Kind::MonthName, settings.shortMonthNames)); break;
        case DateField::LongMonthName: tokens.push_back(names(Kind::MonthName, settings.longMonthNames)); break;
        case DateField::TwoDigitYear: tokens.push_back(number(Kind::TwoDigitYear, 2, 2)); break;
        case DateField::Year: tokens.push_back(number(Kind::Year, 4, 4)); break;
        }
    }
}

int* fieldOf(Fields& fields, Kind kind) {
    switch (kind) {
    case Kind::Day: return &fields.day;
    case Kind::Month:
    case Kind::MonthName: return &fields.month;
    case Kind::TwoDigitYear: return &fields.twoDigitYear;
    case Kind::Year: return &fields.year;
    case Kind::DayName: return &fields.weekday;
    case Kind::Hour: return &fields.hour;
    case Kind::Minute: return &fields.minute;
    // Everything not named above lands on the seconds, so a Text token must not get here; step
    // deals with those before it calls put.
    default: return &fields.second;
    }
}

// A field read twice must read the same both times.
bool put(Fields& fields, Kind kind, int value) {
    int& field = *fieldOf(fields, kind);
    if (field >= 0 && field != value) {
        return false;
    }
    field = value;
    return true;
}

// Every way `tokens` read the whole of `text`; a date alone reads as its midnight.
class Match {
public:
    Match(std::span<const Token> tokens, std::string_view text, int twoDigitYearsFrom, bool dateOnly)
        : tokens_(tokens), text_(text), twoDigitYearsFrom_(twoDigitYearsFrom), dateOnly_(dateOnly) {}

    std::optional<WallTime> result() {
        step(0, 0, Fields{});
        // No reading and two different readings both come back as none.
        return readings_ == 1 ? std::optional<WallTime>(found_) : std::nullopt;
    }

private:
    // Tries the tokens depth first. Fields are passed by value, so a branch that fails leaves
    // nothing behind for the next one.
    void step(std::size_t token, std::size_t at, Fields fields) {
        // Two different moments already settle the answer, so the remaining branches are skipped.
        if (readings_ > 1) {
            return;
        }
        if (token == tokens_.size()) {
            if (at == text_.size()) {
                finish(fields);
            }
            return;
        }
        const Token& t = tokens_[token];
        switch (t.kind) {
        case Kind::Text:
            // A text that ends too early compares unequal here. The position never passes the end
            // of the text, which compare would answer with an exception.
            if (text_.compare(at, t.text.size(), t.text) == 0) {
                step(token + 1, at + t.text.size(), fields);
            }
            return;
        case Kind::MonthName:
        case Kind::DayName:
            // The search goes on after a name fits, because one name may be the beginning of
            // another, and the tokens after it decide which one holds.
            for (std::size_t n = 0; n < t.names.size(); ++n) {
                const std::string& name = t.names[n];
                if (!name.empty() && text_.compare(at, name.size(), name) == 0) {
                    Fields next = fields;
                    // Months count from 1, weekdays from 0 for Sunday, as c_encoding does in
                    // finish.
                    if (put(next, t.kind, static_cast<int>(t.kind == Kind::MonthName ? n + 1 : n))) {
                        step(token + 1, at + name.size(), next);
                    }
                }
            }
            return;
        default: {
            int value = 0;
            // Every allowed width is tried. With the pattern dmyyyy, "1112027" reads as 1 November
            // and as 11 January 2027, so it is refused.
            for (std::size_t digits = 1; digits <= t.mostDigits && at + digits <= text_.size(); ++digits) {
                const char c = text_[at + digits - 1];
                if (c < '0' || c > '9') {
                    // A wider number would contain this character too, so no further width can
                    // fit.
                    return;
                }
                value = value * 10 + (c - '0');
                if (digits >= t.fewestDigits) {
                    Fields next = fields;
                    if (put(next, t.kind, value)) {
                        step(token + 1, at + digits, next);
                    }
                }
            }
        }
        }
    }

    void finish(Fields f) {
        if (dateOnly_) {
            f.hour = f.minute = f.second = 0;
        }
        if (f.twoDigitYear >= 0) {
            // Puts the two digits into the hundred years that start at twoDigitYearsFrom_. From
            // 1947 the century is 1900: 47 stays 1947, while 30 gives 1930, which is too early and
            // becomes 2030. The double remainder keeps the century right for a negative start as
            // well.
            const int fromCentury = twoDigitYearsFrom_ - ((twoDigitYearsFrom_ % 100) + 100) % 100;
            int year = fromCentury + f.twoDigitYear;
            if (year < twoDigitYearsFrom_) {
                year += 100;
            }
            // A pattern with both a short and a full year is read only if the two agree.
            if (!put(f, Kind::Year, year)) {
                return;
            }
        }
        // A part the pattern lacks is still -1 here, so a pattern without a year, month or day
        // number reads nothing. The day's upper limit depends on the month and is left to
        // date.ok().
        if (f.year < 0 || f.month < 1 || f.month > 12 || f.day < 1 || f.hour < 0 || f.hour > 23 || f.minute > 59 ||
            f.second > 59) {
            return;
        }
        const std::chrono::year_month_day date{std::chrono::year{f.year}, std::chrono::month{static_cast<unsigned>(f.month)},
                                               std::chrono::day{static_cast<unsigned>(f.day)}};
        if (!date.ok()) {
            return;
        }
        const std::chrono::sys_days day{date};
        // A weekday name in the text must be the true weekday of the date.
        if (f.weekday >= 0 && std::chrono::weekday{day}.c_encoding() != static_cast<unsigned>(f.weekday)) {
            return;
        }
        const WallTime reading{static_cast<std::int32_t>(day.time_since_epoch().count()),
                               f.hour * 3600 + f.minute * 60 + f.second};
        // Different ways to the same moment count once; only another moment makes the text
        // ambiguous.
        if (readings_ == 0 || reading != found_) {
            found_ = reading;
            ++readings_;
        }
    }

    std::span<const Token> tokens_;
    std::string_view text_;
    int twoDigitYearsFrom_;
    bool dateOnly_;
    WallTime found_;
    int readings_ = 0; // different moments found
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 99 stands for anything but two digits: it is above 59, so the callers' range checks refuse it
// together with real values that are too large.
int twoDigits(const char* at) { return isDigit(at[0]) && isDigit(at[1]) ? (at[0] - '0') * 10 + (at[1] - '0') : 99; }

} // namespace

// The window for two-digit years runs from 80 years before today's year to 19 after it: in 2027,
// from 1947 to 2046.
DateTimeReader::DateTimeReader(const RegionalSettings& settings, const LocalDate& today)
    : timeSeparator_(settings.timeSeparator), twoDigitYearsFrom_(today.year - 80) {
    addDateTokens(tokens_, settings);
    // When the date ends in a number, the space added below starts a token of its own, so the
    // first dateTokens_ tokens are the date alone.
    dateTokens_ = tokens_.size();
    // A date ending in a number cannot reach into the space and the hours after it; a
    // separator of neither digits nor spaces then leaves the time one place to begin.
    const bool dateEndsInNumber = !tokens_.empty() && tokens_.back().kind != Kind::Text &&
                                  tokens_.back().kind != Kind::MonthName && tokens_.back().kind != Kind::DayName;
    timeFromTheEnd_ = dateEndsInNumber && !timeSeparator_.empty() &&
                      timeSeparator_.find_first_of("0123456789 ") == std::string::npos;
    addText(tokens_, " ");
    tokens_.push_back(number(Kind::Hour, 1, 2));
    addText(tokens_, settings.timeSeparator);
    tokens_.push_back(number(Kind::Minute, 2, 2));
    addText(tokens_, settings.timeSeparator);
    tokens_.push_back(number(Kind::Second, 2, 2));
}

// "<date> H:MM:SS" or "<date> HH:MM:SS", whatever separator, taken apart from its end.
std::optional<DateTimeReader::Split> DateTimeReader::split(std::string_view text) const {
    const std::size_t n = timeSeparator_.size();
    // This bound also keeps the fixed offsets below inside the text. With a one-byte separator the
    // shortest text is 9 bytes, such as "1 9:05:07".
    if (text.size() < 2 * n + 7) { // a date of a digit at least, a space, H, MM and SS
        return std::nullopt;
    }
    const char* const end = text.data() + text.size();
    const int seconds = twoDigits(end - 2);
    const int minutes = twoDigits(end - 4 - n);
    if (seconds > 59 || minutes > 59 || std::memcmp(end - 2 - n, timeSeparator_.data(), n) != 0 ||
        std::memcmp(end - 4 - 2 * n, timeSeparator_.data(), n) != 0) {
        return std::nullopt;
    }
    // This is the hour's last digit. In "3/1/2027 14:05:09" it is the 4 at offset 10; the 1 before
    // it makes 14, the date is the first 8 bytes, and the second of the day is 50'709.
    const char* hours = end - 5 - 2 * n;
    if (!isDigit(*hours)) {
        return std::nullopt;
    }
    int hour = *hours - '0';
    if (isDigit(hours[-1])) {
        --hours;
        hour += (*hours - '0') * 10;
    }
    // The comparison with the start refuses an empty date, and the space test refuses a third hour
    // digit.
    if (hour > 23 || hours - 1 <= text.data() || hours[-1] != ' ') {
        return std::nullopt;
    }
    return Split{{text.data(), static_cast<std::size_t>(hours - 1 - text.data())}, hour * 3600 + minutes * 60 + seconds};
}

std::optional<std::int32_t> DateTimeReader::readDate(std::string_view date) const {
    const std::optional<WallTime> midnight =
        Match(std::span(tokens_).first(dateTokens_), date, twoDigitYearsFrom_, true).result();
    return midnight ? std::optional(midnight->day) : std::nullopt;
}

std::optional<WallTime> DateTimeReader::read(std::string_view text) const {
    if (!timeFromTheEnd_) {
        // Here the time may begin in more than one place, so all tokens are matched and an
        // ambiguous text gives none.
        return Match(tokens_, text, twoDigitYearsFrom_, false).result();
    }
    const std::optional<Split> parts = split(text);
    if (!parts) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> day = readDate(parts->date);
    return day ? std::optional(WallTime{*day, parts->second}) : std::nullopt;
}

std::optional<std::int32_t> DateTimeReader::readTime(std::string_view time) const {
    const std::size_t n = timeSeparator_.size();
    // The length tells one hour digit from two, 7 or 8 bytes with a one-byte separator, and keeps
    // every access below in range.
    if (time.size() != 5 + 2 * n && time.size() != 6 + 2 * n) {
        return std::nullopt;
    }
    const char* at = time.data();
    int hour = *at++ - '0';
    if (hour < 0 || hour > 9) {
        return std::nullopt;
    }
    if (time.size() == 6 + 2 * n) {
        const int ones = *at++ - '0';
        if (ones < 0 || ones > 9) {
            return std::nullopt;
        }
        hour = hour * 10 + ones;
    }
    // After the hour, at stands on the first separator: the minutes follow n bytes on, and the
    // seconds after two minute digits and another separator.
    const int minutes = twoDigits(at + n);
    const int seconds = twoDigits(at + 2 * n + 2);
    if (hour > 23 || minutes > 59 || seconds > 59) {
        return std::nullopt;
    }
    // Byte by byte: the separator is a byte or two, shorter than a call to compare them.
    for (std::size_t i = 0; i < n; ++i) {
        if (at[i] != timeSeparator_[i] || at[n + 2 + i] != timeSeparator_[i]) {
            return std::nullopt;
        }
    }
    return hour * 3600 + minutes * 60 + seconds;
}

std::optional<WallTime> DateTimeReader::Remembering::read(std::string_view text) {
    if (!reader_.timeFromTheEnd_) {
        return reader_.read(text);
    }
    // The date of the text before, a space and a time: the time alone is left to read, and a
    // time read forwards is the time the split from the end would find.
    const std::size_t d = lastDate_.size();
    // The size test comes first, since both text[d] and the comparison need those bytes to exist.
    if (remembers_ && text.size() > d && text[d] == ' ' && std::memcmp(text.data(), lastDate_.data(), d) == 0) {
        // A remembered date may be just the beginning of a longer one that contains spaces. The
        // rest is then no time, and the text goes on to the full split below.
        if (const std::optional<std::int32_t> second = reader_.readTime(text.substr(d + 1))) {
            return lastDay_ ? std::optional(WallTime{*lastDay_, *second}) : std::nullopt;
        }
    }
    const std::optional<Split> parts = reader_.split(text);
    if (!parts) {
        return std::nullopt;
    }
    if (!remembers_ || parts->date != lastDate_) {
        lastDate_.assign(parts->date);
        // A date that cannot be read is remembered too, as an empty lastDay_, so its next
        // appearance is refused without matching it again.
        lastDay_ = reader_.readDate(parts->date);
        remembers_ = true;
    }
    return lastDay_ ? std::optional(WallTime{*lastDay_, parts->second}) : std::nullopt;
}

} // namespace journal
