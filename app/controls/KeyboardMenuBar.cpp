#include "KeyboardMenuBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyleOptionMenuItem>

KeyboardMenuBar::KeyboardMenuBar(QWidget* parent) : QMenuBar(parent) {}

// The bar enters its keyboard mode on an Alt pressed and let go with nothing between; that is
// the only way in it has, so it is handed those two events as the platform sends them: the
// state given is the one before the key, which a key event of a modifier reports turned over.
void KeyboardMenuBar::takeTheKeyboard() {
    if (hasFocus() || actions().isEmpty()) {
        return;
    }
    QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : window();
    QKeyEvent pressed(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    eventFilter(focused, &pressed);
    QKeyEvent released(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    eventFilter(qApp, &released);
}

// Some styles (Fusion among them) draw a bar's command as chosen only while its menu is open;
// these commands open none, so while the keyboard is on the bar its command is drawn as one
// open, where any style shows it.
void KeyboardMenuBar::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenuBar::initStyleOption(option, action);
    if (hasFocus() && (option->state & QStyle::State_Selected)) {
        option->state |= QStyle::State_Sunken;
    }
}
