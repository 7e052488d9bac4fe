#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "JournalDocument.h"
#include "JournalRuns.h"

class QTextDocument;

// Shows a journal's bytes in an empty document a slice at a time, so that the thread that
// owns the document can paint and answer between slices, and stop before the end. The
// document ends up with the text, what the text alone does not say, and no undo steps,
// however many slices it took.
class JournalBuild {
public:
    // About this many bytes make a slice: some ten milliseconds of work on a slow machine.
    static constexpr std::size_t kSliceBytes = std::size_t{96} << 10;

    // `body` (without the mark) must outlive the build.
    JournalBuild(QTextDocument& document, std::string_view body, int runPositions,
                 std::size_t sliceBytes = kSliceBytes);
    JournalBuild(const JournalBuild&) = delete;
    JournalBuild& operator=(const JournalBuild&) = delete;

    bool done() const { return at_ == body_.size(); }
    // Shows the next slice: whole lines where there are line breaks near enough.
    void step();
    // Shows all that is left; returns the runs of lines the text makes. Once only.
    std::vector<JournalRuns::Run> finish();
    // How much of the journal is shown, from 0 to 1.
    double progress() const;

private:
    QTextDocument& document_;
    std::string_view body_;
    int runPositions_;
    std::size_t sliceBytes_;
    std::size_t at_ = 0;
    // The runs of lines shown so far, and where the next one starts.
    std::vector<JournalRuns::Run> runs_;
    ShownJournal::Cut runStart_{0, 0};

    void endRun(ShownJournal::Cut next);
    void filling(bool filling);
};

