#include "SelectionMimeData.h"

#include "session/JournalDocument.h"

#include <stdexcept>

namespace {

const QString kText = QStringLiteral("text/plain");

} // namespace

SelectionMimeData::SelectionMimeData(const QTextDocument& document, const std::vector<JournalRuns::Run>& runs,
                                     int from, int to) {
    // Each run's bytes show as the document's characters from the break before its first
    // line (none before the journal's first) up to the break after its last, which is the
    // next run's: together they are the document's characters but its final end. The runs
    // that fall wholly inside the selection are kept; the rest of it is taken now.
    int position = 0;
    int keptFrom = to;
    int keptTo = to;
    for (std::size_t i = 0; i < runs.size() && position <= to; ++i) {
        const int begin = i == 0 ? 0 : position - 1;
        const int end = position + runs[i].positions - 1;
        position += runs[i].positions;
        if (begin < from || end > to) {
            continue;
        }
        if (!runs[i].bytes) {
            throw std::logic_error("SelectionMimeData: a run of the selection is stale");
        }
        if (runs_.empty()) {
            keptFrom = begin;
        }
        runs_.push_back(runs[i].bytes);
        keptTo = end;
    }
    head_ = copiedText(document, from, keptFrom);
    if (!runs_.empty()) {
        tail_ = copiedText(document, keptTo, to);
    }
}

QStringList SelectionMimeData::formats() const { return {kText}; }

bool SelectionMimeData::hasFormat(const QString& mimeType) const { return mimeType == kText; }

QVariant SelectionMimeData::retrieveData(const QString& mimeType, QMetaType) const {
    if (mimeType != kText) {
        return {};
    }
    QString text = head_;
    for (const std::shared_ptr<const std::string>& run : runs_) {
        text += copiedText(*run);
    }
    text += tail_;
    return text;
}
