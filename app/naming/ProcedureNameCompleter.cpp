/*
 * Keeps one list of names, in order of last use, behind a line edit's completer. namesOf turns
 * journal bytes into such a list and offer puts it in place of the old one; measured then brings a
 * single name to the top. Both change the same model, so the completer is set up only once.
 */
#include "naming/ProcedureNameCompleter.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>

#include <stdexcept>
#include <vector>

#include "journal/ProcedureNames.h"

namespace {

QString fromUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

ProcedureNameCompleter::ProcedureNameCompleter(QLineEdit& field)
    : completer_(new QCompleter(&field)), model_(new QStringListModel(completer_)) {
    completer_->setModel(model_);
    // The model's order is the offer's: most recently used first, never alphabetical.
    completer_->setModelSorting(QCompleter::UnsortedModel);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->popup()->setAccessibleName(QStringLiteral("Названия процедур журнала"));
    field.setCompleter(completer_);
}

QStringList ProcedureNameCompleter::namesOf(std::string_view bytes) {
    QStringList names;
    for (std::string_view name : journal::procedureNames(bytes)) {
        names.append(fromUtf8(name));
    }
    return names;
}

void ProcedureNameCompleter::offer(const QStringList& names) {
    model_->setStringList(names);
}

void ProcedureNameCompleter::measured(std::string_view startLine) {
    const std::vector<std::string_view> read = journal::procedureNames(startLine);
    if (read.empty()) {
        return; // a start line without a name to offer
    }
    // Valid UTF-8 converts one to one, so equal strings here are equal bytes in the journal.
    const QString name = fromUtf8(read.front());
    // The comparison is case-sensitive, unlike the completer's matching: spellings that differ
    // only in case keep separate rows.
    const qsizetype row = model_->stringList().indexOf(name);
    if (row == 0) {
        return;
    }
    // indexOf gives -1 for a name not listed yet. From A, B, C, a start line naming C finds row 2
    // and gives C, A, B; a new D gets an empty row 0, then its text, giving D, A, B, C.
    const bool done =
        row > 0 ? model_->moveRows(QModelIndex(), static_cast<int>(row), 1, QModelIndex(), 0)
                : model_->insertRows(0, 1) && model_->setData(model_->index(0), name);
    if (!done) {
        throw std::runtime_error("Список названий процедур у поля ввода не принял «" + name.toStdString() +
                                 "» первым в списке.");
    }
}
