#pragma once

#include <QPlainTextEdit>

#include <memory>
#include <optional>

#include "journal/Journal.h"

// The journal's memo, and the journal's only store. Its document shows the text; a few
// blocks carry what the document alone would lose, so that the bytes come back exactly as
// they were loaded: a line break other than CR LF, and the original bytes of a line that
// cannot be shown as it is (invalid UTF-8, or characters the document would take for a
// line break) for as long as that line is not edited.
class TMemo : public QPlainTextEdit, public journal::JournalStore {
    Q_OBJECT

public:
    explicit TMemo(QWidget* parent = nullptr);

    bool isEmpty() const override;
    bool endsWithLineBreak() const override;
    // Appends bytes at the end, then puts the caret there and shows it.
    void appendAtEnd(std::string_view bytes) override;
    std::string text() const override;
    // Replaces the whole text; the undo history starts afresh.
    void replaceText(std::string bytes) override;

    // The bytes as the document and its blocks give them, without the cache below.
    std::string serialize() const;

private:
    void forgetBytes(int position, int removed, int added);

    // The journal's bytes while they are known without walking the whole document: after a
    // load or a save, and extended by the journal's own appends. Any other change to the
    // document drops them. Saving a long journal would otherwise spend most of its time
    // gathering the text back from the document.
    mutable std::optional<std::string> bytes_;
    bool changingItself_ = false;

    // Blocks that carry extra data; while there are none, the document's own text is the
    // journal and saving takes the quick way.
    std::shared_ptr<int> annotatedBlocks_ = std::make_shared<int>(0);
};
