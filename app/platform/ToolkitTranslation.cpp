/*
 * Loads the toolkit's translation and installs it in the application; a translator that fails at
 * either step is deleted before nullptr is returned.
 */
#include "ToolkitTranslation.h"

#include <QCoreApplication>
#include <QTranslator>

QTranslator* translateToolkit(const QLocale& locale) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), toolkitTranslationsDirectory()) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}
