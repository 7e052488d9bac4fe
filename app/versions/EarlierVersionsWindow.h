#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "journal/DateTimeReading.h"
#include "journal/DateTimeText.h"
#include "journal/EarlierVersions.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// Lists the earlier versions of this folder's journal, newest first, each with the days its
// measurements span, and a preview of the whole text of the one chosen; "Загрузить эту
// версию" hands its bytes to whoever opened it, "Объединить с журналом" asks for them to be
// put before the journal shown.
class TEarlierVersionsWindow : public QDialog {
    Q_OBJECT

public:
    // Dates are read back with `settings`, two-digit years about `today`, as the totals read them.
    TEarlierVersionsWindow(const journal::EarlierVersions& versions, const journal::RegionalSettings& settings,
                           const journal::LocalDate& today, QWidget* parent = nullptr);

    QListWidget* List;
    QPlainTextEdit* Preview;
    QPushButton* LoadButton;
    QPushButton* JoinButton;
    QPushButton* CloseButton;
    QLabel* Empty;

    // One line of the list: when and why it was kept, its size, its finished measurements and
    // the days they span, its last line.
    static QString describe(const journal::EarlierVersion& version, const std::string& bytes,
                            const journal::DateTimeReader& dates, const journal::RegionalSettings& settings);

signals:
    // The user chose to load `bytes`.
    void loadRequested(const std::string& bytes);
    // The user chose to put `bytes` before the journal shown.
    void joinRequested(const std::string& bytes);

private:
    void showChosen();
    void loadChosen();
    void joinChosen();
    std::optional<std::string> chosenBytes() const;

    const journal::EarlierVersions& versions_;
    std::vector<journal::EarlierVersion> listed_;
};
