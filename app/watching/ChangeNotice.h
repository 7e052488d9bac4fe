#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// A line over the foot of the journal that says what happened to it without a question to
// answer: what another writer did and how the window took it in, with the one command that
// undoes or completes it. Screen readers hear it as an alert; Escape in it, its close button,
// or the next notice take it away.
class ChangeNotice : public QWidget {
    Q_OBJECT

public:
    // Shown over the foot of `over`, a sibling.
    ChangeNotice(QWidget& over, QWidget* parent);

    // Says `text`, with a button of `command` that runs `act` and takes the line away; no
    // button when `command` is empty.
    void say(const QString& text, const QString& command = {}, std::function<void()> act = {});
    QString text() const;
    QPushButton* commandButton() const { return command_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();

    QWidget& over_;
    QLabel* text_;
    QPushButton* command_;
    QPushButton* close_;
    std::function<void()> act_;
};
