#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QLabel;
class QPushButton;

// A line at the foot of the journal that says what happened to it without a question to
// answer: what another writer did and how the window took it in, with the one command that
// undoes or completes it. Screen readers hear it as an alert; Escape in it, its close button,
// or the next notice take it away. It covers no line of the journal: it says how much of the
// journal's foot it takes, and the journal keeps that much free.
class ChangeNotice : public QWidget {
    Q_OBJECT

public:
    // Shown at the foot of `over`'s view, a sibling, above its scroll bar.
    ChangeNotice(QAbstractScrollArea& over, QWidget* parent);

    // Says `text`, with a button of `command` that runs `act` and takes the line away; no
    // button when `command` is empty.
    void say(const QString& text, const QString& command = {}, std::function<void()> act = {});
    QString text() const;
    QPushButton* commandButton() const { return command_; }

signals:
    // The height it takes at the foot of the view when shown, and 0 once it is gone.
    void footTaken(int height);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QAbstractScrollArea& over_;
    QLabel* text_;
    QPushButton* command_;
    QPushButton* close_;
    std::function<void()> act_;
};
