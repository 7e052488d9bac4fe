// Prints what TFileVersionInfo reads of this program's own file (or of the file
// named on the command line), one "Category=Value" line per entry.
#include "platform/FileVersionInfo.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString file = args.size() > 1 ? args.at(1) : QCoreApplication::applicationFilePath();
    const TFileVersionInfo info(file);
    QTextStream out(stdout);
    for (qsizetype i = 0; i < info.VersionCategories.size(); ++i)
        out << info.VersionCategories.at(i) << '=' << info.VersionStrings.at(i) << '\n';
    return info.VersionCategories.isEmpty() ? 1 : 0;
}
