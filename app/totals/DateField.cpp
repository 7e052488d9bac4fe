#include "DateField.h"

#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

#include "platform/DateFormatPieces.h"

DateField::DateField(const QString& accessibleName, QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setDisplayFormat(withFullYears(locale().dateFormat(QLocale::ShortFormat)));
    setAccessibleName(accessibleName);
}

QString DateField::withFullYears(const QString& format) {
    QString full;
    for (const DateFormatPiece& piece : dateFormatPieces(format)) {
        if (!piece.quoted && piece.text == u"yy") {
            full += QStringLiteral("yyyy");
        } else {
            full += piece.written;
        }
    }
    return full;
}

int DateField::widestDateWidth() const {
    // Every month's name and every weekday's in the form shown, each digit as wide as the
    // font's widest.
    const QFontMetrics metrics = fontMetrics();
    QChar widestDigit = u'0';
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widestDigit)) {
            widestDigit = QChar(digit);
        }
    }
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        for (int day = 22; day <= 28; ++day) {
            QString text = locale().toString(QDate(2000, month, day), displayFormat());
            for (QChar& c : text) {
                if (c.isDigit()) {
                    c = widestDigit;
                }
            }
            widest = std::max(widest, metrics.horizontalAdvance(text));
        }
    }
    return widest;
}

QSize DateField::sizeHint() const {
    if (wanted_.isEmpty()) {
        ensurePolished();
        // The field as the date edit lays out a calendar's drop-down: a combo box's edit field,
        // whose line edit keeps a margin of two pixels each side and room for the cursor.
        constexpr int kLineEditMargins = 2 * 2 + 1;
        const QMargins text = lineEdit()->textMargins();
        const QSize contents(widestDateWidth() + kLineEditMargins + text.left() + text.right(),
                             lineEdit()->sizeHint().height());
        QStyleOptionComboBox option;
        option.initFrom(this);
        option.editable = true;
        option.frame = true;
        const QSize field = style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
        const QSize own = QDateEdit::sizeHint();
        wanted_ = QSize(std::max(own.width(), field.width()), std::max(own.height(), field.height()));
    }
    return wanted_;
}

QSize DateField::minimumSizeHint() const {
    // Narrower, the year loses its last digit, the one that tells this year from the next.
    return {sizeHint().width(), QDateEdit::minimumSizeHint().height()};
}

void DateField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::LocaleChange) {
        wanted_ = {};
        updateGeometry();
    }
    QDateEdit::changeEvent(event);
}
