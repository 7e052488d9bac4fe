#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;
class RecoveryCopy;

// Offers back, one by one, the unsaved journals that programs which ended without saving
// left for the folder of `copy`, until the user restores one (through `restoreJournal`, which puts
// the bytes into the journal and takes up the measurement that was running, if one was) or
// puts the question off to the next start. Copies waiting in other folders are only listed.
// `restoreJournal` says whether it restored the journal: one it did not (the user stopped a
// long load) stays for the next start, as if put off.
using RestoreJournal = std::function<bool(const std::string& bytes, const std::optional<std::string>& measurement)>;
void offerOrphans(QWidget* parent, RecoveryCopy& copy, const RestoreJournal& restoreJournal);
