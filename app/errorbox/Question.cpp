/*
 * Asks a question with custom answers and returns the index of the one chosen. The answers' texts
 * first get access keys that differ from each other, then become buttons in the same order, so a
 * button's place in the list is its answer's index. The box runs its own event loop until it is
 * closed, and a timer can renew its text meanwhile.
 */
#include "Question.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

// Earlier texts choose first, and letters are compared in lower case. "Save" takes S, so "Save as"
// becomes "Save &as". A text whose letters are all taken is shown without a key.
std::vector<QString> withAccessKeys(const std::vector<QString>& texts) {
    std::vector<QString> keyed;
    QString taken;
    for (const QString& text : texts) {
        // Words' first letters first, then any other.
        std::vector<qsizetype> candidates;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isLetter() && (i == 0 || !text[i - 1].isLetter())) {
                candidates.push_back(i);
            }
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isLetter() && (i > 0 && text[i - 1].isLetter())) {
                candidates.push_back(i);
            }
        }
        QString shown = text;
        // A single ampersand would mark a key; a doubled one is drawn as itself.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        for (const qsizetype at : candidates) {
            const QChar key = text[at].toLower();
            if (!taken.contains(key)) {
                // With R taken, "R&D" is shown as "R&&D"; its D moves from 2 to 3, giving "R&&&D".
                taken += key;
                // Where the letter stands once the text's own ampersands are doubled.
                const qsizetype shownAt = at + text.left(at).count(QLatin1Char('&'));
                shown.insert(shownAt, QLatin1Char('&'));
                break;
            }
        }
        keyed.push_back(shown);
    }
    return keyed;
}

std::size_t ask(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& heardAs,
                const std::vector<Answer>& answers, std::size_t byDefault, std::size_t onEscape,
                const std::function<QString()>& textNow) {
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setAccessibleName(heardAs);
    std::vector<QString> texts;
    for (const Answer& answer : answers) {
        texts.push_back(answer.text);
    }
    const std::vector<QString> keyed = withAccessKeys(texts);
    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        buttons.push_back(box.addButton(keyed[i], answers[i].role));
    }
    // at() throws on an index outside the answers, so an empty list never gets as far as showing a
    // box.
    box.setDefaultButton(buttons.at(byDefault));
    box.setEscapeButton(buttons.at(onEscape));
    QTimer tick;
    if (textNow) {
        // The text given at first stands for a second before textNow replaces it. Holding textNow
        // by reference works because exec() returns before this function does.
        QObject::connect(&tick, &QTimer::timeout, &box, [&box, &textNow] { box.setText(textNow()); });
        tick.start(1000);
    }
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) {
            return i;
        }
    }
    // A box closed with no answer's button recorded as clicked counts as the escape answer.
    return onEscape;
}
