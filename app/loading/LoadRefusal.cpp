#include "LoadRefusal.h"

#include <QLocale>
#include <QMessageBox>

namespace {

QString number(std::size_t n) { return QLocale(QLocale::Russian).toString(static_cast<qulonglong>(n)); }

} // namespace

QString refusalText(const QString& refused, const journal::ShowRefusal& refusal) {
    // Sentences built round the numbers, so that none needs a plural of its own.
    const QString why =
        refusal.reason == journal::ShowRefusal::Reason::LongLine
            ? QStringLiteral("в нём строка длиной %1 байт, а показываются строки до %2 байт")
                  .arg(number(refusal.found), number(refusal.allowed))
            : QStringLiteral("строк в нём %1, а журнал такого размера показывается, только если строк в нём не "
                             "больше %2: иначе его пришлось бы ждать во много раз дольше обычного")
                  .arg(number(refusal.found), number(refusal.allowed));
    return QStringLiteral("%1: %2. Журнал в окне не изменён.").arg(refused, why);
}

void tellRefusal(QWidget* parent, const QString& refused, const journal::ShowRefusal& refusal) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Журнал не показан"), refusalText(refused, refusal),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
