#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QString>

class QWidget;
class RecoveryCopy;

// Offers back, one by one, the unsaved journals and the running measurements that programs
// which ended left for the folder of `copy`, until the user restores one (through
// `restoreJournal`, which puts the bytes into the journal, or the folder's research.txt when
// only a measurement was left, and takes up the measurement that was running, if one was) or
// puts the question off to the next start. Copies waiting in other folders are only listed.
// `restoreJournal` says whether it restored the journal: one it did not (the user stopped a
// long load) stays for the next start, as if put off. `describeMeasurement` says in a line
// what ran and for how long, from the measurement's text; empty when it cannot tell. A journal
// the user deletes goes to `keepDeleted` first, which keeps it among the earlier versions or
// throws, and then the copy stays.
using RestoreJournal =
    std::function<bool(const std::optional<std::string>& bytes, const std::optional<std::string>& measurement)>;
using DescribeMeasurement = std::function<QString(const std::string& measurement)>;
using KeepDeleted = std::function<void(const std::string& bytes)>;
void offerOrphans(QWidget* parent, RecoveryCopy& copy, const RestoreJournal& restoreJournal,
                  const DescribeMeasurement& describeMeasurement, const KeepDeleted& keepDeleted);
