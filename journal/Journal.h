#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace journal {

// Every line break the program itself writes.
inline constexpr std::string_view kLineBreak = "\r\n";
// The UTF-8 byte-order mark: a file's, never a line's.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The journal's bytes at one moment, as pieces that never change once made: cheap to take
// from a journal that keeps its bytes so, and safe to read on any thread while the journal
// goes on changing.
struct JournalSnapshot {
    std::vector<std::shared_ptr<const std::string>> pieces;

    std::size_t size() const;
    std::string joined() const;
    // The pieces in order, valid as long as the snapshot.
    std::vector<std::string_view> views() const;
};

// The place the journal text lives. The window's memo is one; InMemoryJournal is another.
// Texts are the journal's raw bytes, normally UTF-8 with CR LF breaks but not always:
// a loaded file may hold anything and must come back unchanged.
class JournalStore {
public:
    virtual ~JournalStore() = default;

    virtual bool isEmpty() const = 0;
    // True when the text's last byte ends a line (CR or LF).
    virtual bool endsWithLineBreak() const = 0;
    // Adds bytes at the very end; the text before them stays as it is.
    virtual void appendAtEnd(std::string_view bytes) = 0;
    virtual std::string text() const = 0;
    // The same bytes as text(); a store that keeps them in pieces gives them without
    // copying them whole.
    virtual JournalSnapshot snapshot() const { return {{std::make_shared<const std::string>(text())}}; }
};

// Appends lines so that they stand on lines of their own, each ending with CR LF, in one
// append: one step for the journal's history. Line breaks inside a line are flattened to
// spaces: a line never splits in two.
void appendLines(JournalStore& journal, std::initializer_list<std::string_view> lines);
inline void appendLine(JournalStore& journal, std::string_view line) { appendLines(journal, {line}); }

// A line break is CR LF, a lone LF or a lone CR.
enum class LineBreak { None, CrLf, Lf, Cr };

std::string_view lineBreakBytes(LineBreak lineBreak);

struct Line {
    std::string_view text; // without its break
    LineBreak lineBreak;   // None only for the last line
};

// Calls `visit` with each line of raw bytes in turn. N breaks give N + 1 lines; the last
// one has no break and is empty when the text ends with a break (or the text is empty).
template <class Visit> void forEachLine(std::string_view bytes, Visit&& visit);

std::vector<Line> splitLines(std::string_view bytes);

bool endsWithLineBreak(std::string_view bytes);

// An earlier journal and then the one shown, as one journal: a CR LF between them when the
// earlier one does not end in a line break, and nothing doubled when the one shown begins with
// the earlier one already. The shown one's byte-order mark, if any, goes where it would land
// inside; the earlier one's stays at the start.
std::string joinedJournals(std::string_view earlier, std::string_view shown);

// Its snapshots share its bytes until the next change, which copies them only while a
// snapshot still holds them: a Stop reading the journal's end copies nothing.
class InMemoryJournal final : public JournalStore {
public:
    InMemoryJournal() = default;
    explicit InMemoryJournal(std::string bytes) : bytes_(std::make_shared<std::string>(std::move(bytes))) {}
    InMemoryJournal(const InMemoryJournal& other) : bytes_(std::make_shared<std::string>(*other.bytes_)) {}
    InMemoryJournal& operator=(const InMemoryJournal& other) {
        bytes_ = std::make_shared<std::string>(*other.bytes_);
        return *this;
    }

    bool isEmpty() const override { return bytes_->empty(); }
    bool endsWithLineBreak() const override { return journal::endsWithLineBreak(*bytes_); }
    void appendAtEnd(std::string_view bytes) override { owned().append(bytes); }
    std::string text() const override { return *bytes_; }
    JournalSnapshot snapshot() const override { return {{bytes_}}; }
    void replaceText(std::string bytes) { bytes_ = std::make_shared<std::string>(std::move(bytes)); }

private:
    std::string& owned() {
        if (bytes_.use_count() > 1) {
            bytes_ = std::make_shared<std::string>(*bytes_);
        }
        return *bytes_;
    }
    std::shared_ptr<std::string> bytes_ = std::make_shared<std::string>();
};

template <class Visit> void forEachLine(std::string_view bytes, Visit&& visit) {
    const char* const end = bytes.data() + bytes.size();
    const char* lineStart = bytes.data();
    // Lines are long runs of ordinary bytes: memchr finds the next LF and then a CR before
    // it. The LF position is kept between lines so that a file of bare CRs stays linear.
    const auto findLf = [end](const char* from) {
        const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
        return lf ? static_cast<const char*>(lf) : end;
    };
    const char* nextLf = bytes.empty() ? end : findLf(lineStart);
    while (lineStart != end) {
        if (nextLf < lineStart) {
            nextLf = findLf(lineStart);
        }
        const void* cr = std::memchr(lineStart, '\r', static_cast<std::size_t>(nextLf - lineStart));
        const char* at = cr ? static_cast<const char*>(cr) : nextLf;
        if (at == end) {
            break;
        }
        LineBreak lineBreak = LineBreak::Lf;
        if (*at == '\r') {
            lineBreak = at + 1 != end && at[1] == '\n' ? LineBreak::CrLf : LineBreak::Cr;
        }
        visit(Line{{lineStart, static_cast<std::size_t>(at - lineStart)}, lineBreak});
        // Not lineBreakBytes(), which lives in another unit: a call per line shows in the
        // time of reading a long journal.
        lineStart = at + (lineBreak == LineBreak::CrLf ? 2 : 1);
    }
    visit(Line{{lineStart, static_cast<std::size_t>(end - lineStart)}, LineBreak::None});
}

} // namespace journal
