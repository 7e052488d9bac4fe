#pragma once

#include <QTextDocument>

#include <string>

#include "journal/Journal.h"
#include "memo/JournalDocument.h"
#include "memo/JournalMemo.h"

// Shared by the memo's tests, its fuzzer and its benchmark: header only, as the fuzzer and
// the benchmark are built without the tests.
namespace memotest {

// The memo's bytes gathered from every line of its document anew, apart from the runs of lines
// the memo keeps them in: what text() must equal.
inline std::string serialize(const TMemo& memo) {
    std::string out;
    if (memo.hasByteOrderMark() && !memo.document()->isEmpty()) {
        out.append(journal::kByteOrderMark);
    }
    out += documentBytes(*memo.document());
    return out;
}

} // namespace memotest
