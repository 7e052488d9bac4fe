#include "Question.h"

#include <QCoreApplication>
#include <QPushButton>

std::size_t ask(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& heardAs,
                const std::vector<Answer>& answers, std::size_t byDefault, std::size_t onEscape) {
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setAccessibleName(heardAs);
    std::vector<QPushButton*> buttons;
    for (const Answer& answer : answers) {
        buttons.push_back(box.addButton(answer.text, answer.role));
    }
    box.setDefaultButton(buttons.at(byDefault));
    box.setEscapeButton(buttons.at(onEscape));
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) {
            return i;
        }
    }
    return onEscape;
}
