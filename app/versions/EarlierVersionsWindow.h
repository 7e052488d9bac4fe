#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "journal/EarlierVersions.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// Lists the earlier versions of this folder's journal, newest first, with a preview of the
// whole text of the one chosen; "Загрузить эту версию" hands its bytes to whoever opened it.
class TEarlierVersionsWindow : public QDialog {
    Q_OBJECT

public:
    TEarlierVersionsWindow(const journal::EarlierVersions& versions, QWidget* parent = nullptr);

    QListWidget* List;
    QPlainTextEdit* Preview;
    QPushButton* LoadButton;
    QPushButton* CloseButton;
    QLabel* Empty;

    // One line of the list: when and why it was kept, its size, its measurements, its last line.
    static QString describe(const journal::EarlierVersion& version, const std::string& bytes);

signals:
    // The user chose to load `bytes`.
    void loadRequested(const std::string& bytes);

private:
    void showChosen();
    void loadChosen();

    const journal::EarlierVersions& versions_;
    std::vector<journal::EarlierVersion> listed_;
};
