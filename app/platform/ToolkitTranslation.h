#pragma once

#include <QLocale>
#include <QString>

class QTranslator;

// Puts the toolkit's own texts (standard buttons, file dialogs, the text fields' context
// menus) into `locale`'s language where the toolkit has a translation for it; they stay
// English where it has none. The program's own texts are Russian whatever the language.
// Returns the translator, owned by the application object, or nullptr when none was found;
// deleting it gives the English texts back.
QTranslator* translateToolkit(const QLocale& locale);

// Where the toolkit's translations ("qtbase_<language>.qm") are: the system's copy on Linux,
// a copy built into the executable on Windows, where Qt is linked in and has no folder.
QString toolkitTranslationsDirectory();
