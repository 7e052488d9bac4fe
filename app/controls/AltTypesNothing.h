#pragma once

class QWidget;

// Alt with a letter is a command's key or nothing, never a letter typed into `field`: a letter of
// no command wrote itself into the journal and marked it unsaved. AltGr, which types letters
// (reported as Ctrl+Alt on Windows), still does.
void altTypesNothingIn(QWidget& field);
