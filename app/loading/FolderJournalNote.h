#pragma once

#include <QString>

#include "journal/ClockValues.h"
#include "journal/DateTimeText.h"

// What the empty window says of the folder's research.txt, so that a user coming back to the
// folder sees yesterday's journal is there before typing a key: its size, the day of its last
// measurement as the totals read it, and how to load it. Empty when there is no research.txt,
// it is empty or cannot be read. Only the file's end is read: a long journal costs no more.
QString folderJournalNote(const journal::RegionalSettings& settings, const journal::LocalDate& today);
