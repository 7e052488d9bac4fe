/*
 * Words the refusals to show a journal and puts them in a message box: the text functions build
 * the sentences from `refused` and the numbers, and the telling ones pass them, with `after`, to
 * one common box.
 */
#include "LoadRefusal.h"

#include <QLocale>
#include <QMessageBox>

namespace {

// Groups the digits the Russian way whatever the system's language: 1048576 reads as 1 048 576.
QString number(std::uintmax_t n) { return QLocale(QLocale::Russian).toString(static_cast<qulonglong>(n)); }

void tell(QWidget* parent, const QString& text, const QString& after) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Журнал не показан"),
                    after.isEmpty() ? text : text + QStringLiteral("\n\n") + after, QMessageBox::Ok, parent);
    // Otherwise the box would guess the format, and a name in the text could be taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

const QString kNothingChanged = QStringLiteral("Журнал в окне не изменён.");

} // namespace

// Any reason but LongLine gets the sentence about the number of lines, so a new reason needs a
// branch here.
QString refusalText(const QString& refused, const journal::ShowRefusal& refusal) {
    // Sentences built round the numbers, so that none needs a plural of its own.
    const QString why =
        refusal.reason == journal::ShowRefusal::Reason::LongLine
            ? QStringLiteral("в нём строка длиной %1 байт, а показываются строки до %2 байт")
                  .arg(number(refusal.found), number(refusal.allowed))
            : QStringLiteral("строк в нём %1, а журнал такого размера показывается, только если строк в нём не "
                             "больше %2: иначе его пришлось бы ждать во много раз дольше обычного")
                  .arg(number(refusal.found), number(refusal.allowed));
    // The markers are filled in one pass: a %2 inside `refused` stays as written.
    return QStringLiteral("%1: %2. %3").arg(refused, why, kNothingChanged);
}

void tellRefusal(QWidget* parent, const QString& refused, const journal::ShowRefusal& refusal, const QString& after) {
    tell(parent, refusalText(refused, refusal), after);
}

QString tooLargeText(const QString& refused, std::uintmax_t limit) {
    return QStringLiteral("%1: файл больше %2 байт, а журналы крупнее не загружаются: окну нужно во много раз больше "
                          "памяти, чем занимает файл. %3")
        .arg(refused, number(limit), kNothingChanged);
}

void tellTooLarge(QWidget* parent, const QString& refused, std::uintmax_t limit, const QString& after) {
    tell(parent, tooLargeText(refused, limit), after);
}
