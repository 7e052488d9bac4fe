#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class TMemo;

// Keeps a copy of the journal's unsaved changes where the death of the program cannot take
// them: in a directory of the user's data, under a name of this running program's own, so
// that several running programs never share one. The copy follows the journal within a
// second of a change, and at once when update() is called; it goes away when nothing is
// unsaved. A copy whose program is no longer running is an orphan, for the next start to
// offer back.
class RecoveryCopy : public QObject {
    Q_OBJECT

public:
    RecoveryCopy(TMemo& memo, QString directory);
    ~RecoveryCopy() override;

    // Writes the copy now if the journal has unsaved changes, or removes it if not.
    void update();
    QString path() const { return path_; }
    QString directory() const { return directory_; }
    static QString defaultDirectory();

    // A copy left behind by a program that is no longer running. While this object lives,
    // no other program will offer the same copy.
    class Orphan {
    public:
        Orphan(QString journalPath, std::unique_ptr<QLockFile> lock);
        QString path() const { return path_; }
        std::string bytes() const;
        // Removes the copy and its lock, once it is restored or declined.
        void remove();

    private:
        QString path_;
        std::unique_ptr<QLockFile> lock_;
    };

    // Orphans in `directory`, newest first.
    static std::vector<Orphan> orphans(const QString& directory);

private:
    void write();
    void remove();

    TMemo& memo_;
    QString directory_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    QTimer pending_;
    bool failing_ = false;
};
