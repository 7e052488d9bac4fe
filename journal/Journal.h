#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace journal {

// Every line break the program itself writes.
inline constexpr std::string_view kLineBreak = "\r\n";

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
    virtual void replaceText(std::string bytes) = 0;
};

// Appends one line so that it stands on a line of its own and ends with CR LF.
// Line breaks inside `line` are flattened to spaces: a line never splits in two.
void appendLine(JournalStore& journal, std::string_view line);

// A line break is CR LF, a lone LF or a lone CR.
enum class LineBreak { None, CrLf, Lf, Cr };

std::string_view lineBreakBytes(LineBreak lineBreak);

struct Line {
    std::string_view text; // without its break
    LineBreak lineBreak;   // None only for the last line
};

// Splits raw bytes into lines. N breaks give N + 1 lines; the last one has no break
// and is empty when the text ends with a break (or the text is empty).
std::vector<Line> splitLines(std::string_view bytes);

bool endsWithLineBreak(std::string_view bytes);

class InMemoryJournal final : public JournalStore {
public:
    InMemoryJournal() = default;
    explicit InMemoryJournal(std::string bytes) : bytes_(std::move(bytes)) {}

    bool isEmpty() const override { return bytes_.empty(); }
    bool endsWithLineBreak() const override { return journal::endsWithLineBreak(bytes_); }
    void appendAtEnd(std::string_view bytes) override { bytes_.append(bytes); }
    std::string text() const override { return bytes_; }
    void replaceText(std::string bytes) override { bytes_ = std::move(bytes); }

private:
    std::string bytes_;
};

} // namespace journal
