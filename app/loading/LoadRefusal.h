#pragma once

#include <QString>

#include <cstdint>

#include "journal/ShowLimits.h"

class QWidget;

// What the window says when it does not show a journal: what was found, what it shows, and
// that the journal shown is as it was. `refused` opens the sentence ("Журнал «research.txt»
// не показан").
QString refusalText(const QString& refused, const journal::ShowRefusal& refusal);
// Says so in an information box: a refusal that changes nothing is no error. `after`, when
// given, is a paragraph of its own after it.
void tellRefusal(QWidget* parent, const QString& refused, const journal::ShowRefusal& refusal,
                 const QString& after = {});
// The same for a file over the load limit of `limit` bytes, refused before it was read.
QString tooLargeText(const QString& refused, std::uintmax_t limit);
void tellTooLarge(QWidget* parent, const QString& refused, std::uintmax_t limit, const QString& after = {});
