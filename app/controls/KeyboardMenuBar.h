#pragma once

#include <QMenuBar>

// The main window's menu bar, whose commands sit on the bar itself: reached by Alt+letter,
// by a lone Alt and by F10, and the command the keyboard is on shown as such in any style.
class KeyboardMenuBar : public QMenuBar {
    Q_OBJECT

public:
    explicit KeyboardMenuBar(QWidget* parent = nullptr);

    // The keyboard goes to the bar, on its first command, as a lone Alt would take it there:
    // the arrows then move between the commands, Enter runs one, Escape gives the keyboard
    // back to where it was.
    void takeTheKeyboard();

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};
