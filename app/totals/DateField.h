#pragma once

#include <QDateEdit>
#include <QSize>

// A date to choose, written as the user's locale writes a short date but always with the whole
// year, and wide enough for any date in that form in the font it has now.
class DateField final : public QDateEdit {
public:
    DateField(const QString& accessibleName, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // `format` (Qt's date format) with a four-digit year where it has two.
    static QString withFullYears(const QString& format);

protected:
    void changeEvent(QEvent* event) override;

private:
    int widestDateWidth() const;

    mutable QSize wanted_;
};
