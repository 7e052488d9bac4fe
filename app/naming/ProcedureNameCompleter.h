#pragma once

#include <QStringList>

#include <string_view>

class QCompleter;
class QLineEdit;
class QStringListModel;

// Offers, as a name is typed, the procedure names of the journal shown that begin with it in
// any case, the most recently used first, so that a procedure is not split across spellings
// that differ in case. The popup takes the keys only while it is open; the completer is the
// field's (QLineEdit::completer). The names are read once per journal, never on a key: a long
// journal holds hundreds of thousands of measurements.
class ProcedureNameCompleter {
public:
    // Lives as long as the field, which owns the completer.
    explicit ProcedureNameCompleter(QLineEdit& field);
    ProcedureNameCompleter(const ProcedureNameCompleter&) = delete;
    ProcedureNameCompleter& operator=(const ProcedureNameCompleter&) = delete;

    // The names a journal's bytes offer (journal::procedureNames): taken before the session
    // takes the bytes, offered once they are the journal shown.
    static QStringList namesOf(std::string_view bytes);
    // In place of the names offered so far.
    void offer(const QStringList& names);
    // The measurement started with `startLine` (MeasurementStart::StartLine) has ended: its
    // name goes first, the others keep their order. The stop lines do not repeat the name,
    // and the journal need not be read again for one name.
    void measured(std::string_view startLine);

private:
    QCompleter* completer_;
    QStringListModel* model_;
};
