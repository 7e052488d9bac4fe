#pragma once

#include <functional>
#include <string>

class QWidget;
class RecoveryCopy;

// Offers back, one by one, the unsaved journals that programs which ended without saving
// left for the folder of `copy`, until the user restores one (through `restoreJournal`, which puts
// the bytes into the journal) or puts the question off to the next start. Copies waiting in
// other folders are only listed.
void offerOrphans(QWidget* parent, RecoveryCopy& copy, const std::function<void(const std::string&)>& restoreJournal);
