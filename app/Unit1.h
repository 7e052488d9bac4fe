#pragma once

#include <QMainWindow>

#include <memory>

#include "journal/DateTimeText.h"
#include "journal/Recorder.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class TFileVersionInfo;
class TMemo;

namespace Ui {
class TForm1;
}

// The main window. Its caption of Button1 is the measurement state; the journal lives in
// Memo1 and nowhere else.
class TForm1 : public QMainWindow, public journal::MeasurementStart {
    Q_OBJECT

public:
    TForm1(const journal::Clock& clock, journal::RegionalSettings settings, QWidget* parent = nullptr);
    ~TForm1() override;

    QLabel* Label1;
    TMemo* Memo1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QMenuBar* MainMenu1;
    QAction* MenuItem1;
    QAction* MenuItem2;

    std::unique_ptr<TFileVersionInfo> VersionInfo;

    void Button1Click();
    void FormShow();
    void MenuItem1Click();
    void MenuItem2Click();

    // Files larger than this are refused on load: the memo needs many times a file's size.
    static constexpr std::uintmax_t kLoadLimit = std::uintmax_t{256} << 20;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fitNameRow();

    std::unique_ptr<Ui::TForm1> ui_;
    const journal::Clock& clock_;
    const journal::RegionalSettings settings_;
};

// The one main window, as long as it exists.
extern TForm1* Form1;
