#include "ChangeNotice.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "errorbox/Application.h"

ChangeNotice::ChangeNotice(QAbstractScrollArea& over, QWidget* parent) : QWidget(parent), over_(over) {
    setObjectName(QStringLiteral("changeNotice"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 3, 3);
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setForegroundRole(QPalette::ToolTipText);
    layout->addWidget(text_, 1);
    command_ = new QPushButton(this);
    command_->setAutoDefault(false);
    layout->addWidget(command_);
    close_ = new QPushButton(QStringLiteral("×"), this);
    close_->setAccessibleName(QStringLiteral("Закрыть"));
    close_->setAutoDefault(false);
    close_->setFlat(true);
    layout->addWidget(close_);
    connect(command_, &QPushButton::clicked, this, [this] {
        hide();
        if (const std::function<void()> act = std::exchange(act_, {})) {
            runReportingErrors(act);
        }
    });
    connect(close_, &QPushButton::clicked, this, &QWidget::hide);
    hide();
    // A window made larger or smaller takes the line with the journal's foot.
    over_.installEventFilter(this);
}

void ChangeNotice::say(const QString& text, const QString& command, std::function<void()> act) {
    text_->setText(text);
    setAccessibleName(text);
    command_->setText(command);
    command_->setVisible(!command.isEmpty());
    act_ = std::move(act);
    place();
    show();
    raise();
    // Heard at once, whatever has the keyboard: the journal stays where the user works.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

QString ChangeNotice::text() const { return isVisible() ? text_->text() : QString(); }

void ChangeNotice::place() {
    // The view as wide as it is with nothing taken, and the line beneath what it then shows.
    const int width = over_.viewport()->width();
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    emit footTaken(height);
    const QRect view = over_.viewport()->geometry();
    const QPoint foot = over_.mapTo(parentWidget(), QPoint(view.left(), view.bottom() + 1));
    setGeometry(foot.x(), foot.y(), view.width(), height);
}

void ChangeNotice::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A window minimised keeps the line; one taken away gives the journal its foot back.
    if (!event->spontaneous()) {
        emit footTaken(0);
    }
}

bool ChangeNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &over_ && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void ChangeNotice::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        over_.setFocus();
        return;
    }
    QWidget::keyPressEvent(event);
}
