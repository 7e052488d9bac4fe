#pragma once

#include <QTextDocument>

#include <string>

#include "journal/Journal.h"
#include "session/JournalDocument.h"
#include "memo/JournalMemo.h"
#include "session/JournalSession.h"

// Shared by the memo's tests, its fuzzer and its benchmark: header only, as the fuzzer and
// the benchmark are built without the tests.
namespace memotest {

// The journal's bytes gathered from every line of its document anew, apart from the runs of
// lines the session keeps them in: what text() must equal.
inline std::string serialize(const JournalSession& journal) {
    std::string out;
    if (journal.hasByteOrderMark() && !journal.document()->isEmpty()) {
        out.append(journal::kByteOrderMark);
    }
    out += documentBytes(*journal.document());
    return out;
}

// Shows `bytes` in place of the session's journal, as a load does once it read them: prepared
// at once, one step of the history.
inline void show(JournalSession& session, std::string bytes) { session.replace(session.prepare(std::move(bytes))); }

// A memo showing a session of its own, as the window has them: the session goes first.
template <class Memo = TMemo>
struct ShownJournal {
    explicit ShownJournal(JournalScale scale = {}) : session(memo.documentMaker(), scale) {
        memo.showSession(session);
    }
    Memo memo;
    JournalSession session;
};

} // namespace memotest
