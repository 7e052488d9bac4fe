#pragma once

#include <QMessageBox>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class QWidget;

// One answer to a question: its button's words and what it does, as the platform orders them.
struct Answer {
    QString text;
    QMessageBox::ButtonRole role;
};

// Asks a question in the program's own words and returns the index of the answer given. The
// box's caption is the program's name, so it is heard by `heardAs`, what it asks; its text is
// plain, whatever names it holds. Return gives `byDefault`, Escape and closing the box
// `onEscape`; Alt and the letter underlined in an answer gives that answer.
// The answers' words, each with an access key: the first letter of its words that no answer
// before it took, else of its other letters; none when every letter is taken.
std::vector<QString> withAccessKeys(const std::vector<QString>& texts);

// `textNow`, when given, gives the text anew once a second while the box is open: a time in it
// runs on.
std::size_t ask(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& heardAs,
                const std::vector<Answer>& answers, std::size_t byDefault, std::size_t onEscape,
                const std::function<QString()>& textNow = {});
