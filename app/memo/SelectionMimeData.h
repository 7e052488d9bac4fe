#pragma once

#include <QMimeData>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "session/JournalRuns.h"

class QTextDocument;

// A selection of the journal as other programs get it (the X11 primary selection that every
// selection becomes at once, the clipboard, a drag), its text made only when one of them asks,
// as a copy gives it (copiedText): selecting a whole long journal costs what selecting a line
// does. It keeps what it needs of the journal as it was when selected, never the journal
// itself, so that an edit, a load or the memo's end after it change nothing it gives: the text
// of the lines the selection only partly covers, and the runs of lines between, shared with
// the journal's (a run's bytes never change).
class SelectionMimeData : public QMimeData {
public:
    // The document's positions [from, to); `runs` are the document's bytes, all fresh.
    SelectionMimeData(const QTextDocument& document, const std::vector<JournalRuns::Run>& runs, int from, int to);

    bool empty() const { return head_.isEmpty() && runs_.empty() && tail_.isEmpty(); }
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QString head_;
    std::vector<std::shared_ptr<const std::string>> runs_;
    QString tail_;
};
