// Failures of research.txt met through the window's own menu: each must say exactly what went
// wrong, leave the file and the journal as they were, and leave the program able to save.

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MemoBytes.h"
#include "AppTestMain.h"
#include "memo/JournalMemo.h"
#include "recovery/RecoveryCopy.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

namespace fs = std::filesystem;

enum class Fault {
    Directory,
    ReadOnlyFile,
    MissingFile,
    OverLoadLimit,
    FullDisk,
    UnreadableFile,
    UnwritableDirectory,
};
Q_DECLARE_METATYPE(Fault)

namespace {

const std::string kOld = "Опыт 0 начало: 22.03.2011 17:00:00\r\nold\n";

// Longer than the file size allowed while the disk is "full".
std::string memoBytes() {
    std::string bytes;
    for (int line = 0; bytes.size() < 64 * 1024; ++line) {
        bytes += "Опыт " + std::to_string(line) + " начало: 23.03.2011 09:05:07\r\n";
    }
    return bytes + "no final break";
}

QString boxText(const char* sentence) {
    return QString::fromUtf8(sentence) + QStringLiteral("\n\nPress OK to ignore and risk data corruption."
                                                        "\nPress Cancel to kill the program.");
}

// What research.txt is: its kind, permission bits and size, and its bytes where they are
// few enough to keep.
QString snapshot() {
    struct stat info {};
    if (::lstat("research.txt", &info) != 0) {
        return QStringLiteral("absent");
    }
    std::string kind = S_ISDIR(info.st_mode)   ? "directory"
                       : S_ISREG(info.st_mode) ? "file"
                                               : "other";
    kind += " mode " + std::to_string(info.st_mode & 07777);
    if (S_ISDIR(info.st_mode)) {
        kind += fs::is_empty("research.txt") ? ", empty" : ", not empty";
    } else {
        kind += ", " + std::to_string(info.st_size) + " bytes";
        if (info.st_size <= (1 << 20)) {
            // Without root an unreadable file has to be made readable for a moment.
            fs::permissions("research.txt", fs::perms::owner_read, fs::perm_options::add);
            kind += ": " + testsupport::readFile("research.txt");
            fs::permissions("research.txt", static_cast<fs::perms>(info.st_mode & 07777));
        }
    }
    return QString::fromStdString(kind);
}

QStringList directoryEntries() {
    QStringList names;
    for (const auto& entry : fs::directory_iterator(fs::current_path())) {
        names.push_back(QString::fromStdString(entry.path().filename().string()));
    }
    names.sort();
    return names;
}

// Root passes every permission check. For the length of one click the process acts as an
// ordinary user instead; the real user stays root, so it can come back.
class ActingAsOrdinaryUser {
public:
    ActingAsOrdinaryUser() {
        constexpr id_t nobody = 65534;
        switched_ = ::geteuid() == 0;
        if (switched_ && (::setegid(nobody) != 0 || ::seteuid(nobody) != 0)) {
            qFatal("could not act as an ordinary user");
        }
    }
    ~ActingAsOrdinaryUser() {
        if (switched_ && (::seteuid(0) != 0 || ::setegid(0) != 0)) {
            qFatal("could not return to root");
        }
    }
    ActingAsOrdinaryUser(const ActingAsOrdinaryUser&) = delete;
    ActingAsOrdinaryUser& operator=(const ActingAsOrdinaryUser&) = delete;

private:
    bool switched_;
};

// A disk that is full after `bytes` bytes of any one file, for the life of the object.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // The process would otherwise be killed rather than see its write fail.
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    void (*savedHandler_)(int);
};

} // namespace

class FaultTest : public windowtest::WindowTestFixture {
    Q_OBJECT

public:
    FaultTest() : WindowTestFixture(journal::RegionalSettings{}, std::nullopt) {}

private slots:
    void faultThroughTheMenu_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QMessageBox::Icon>("icon");
        const QString create = boxText("Unable to create file \"research.txt\".");
        const QString open = boxText("Unable to open file \"research.txt\".");
        const QMessageBox::Icon error = QMessageBox::Critical;
        QTest::newRow("directory, save") << Fault::Directory << true << create << error;
        QTest::newRow("directory, load") << Fault::Directory << false << open << error;
        QTest::newRow("read-only file, save") << Fault::ReadOnlyFile << true << create << error;
        QTest::newRow("missing file, load") << Fault::MissingFile << false << open << error;
        // Refused before anything is read: a refusal, not an error.
        QTest::newRow("over the load limit, load")
            << Fault::OverLoadLimit << false
            << QStringLiteral("Журнал «research.txt» не показан: файл больше 268\u00a0435\u00a0456 байт, а журналы "
                              "крупнее не загружаются: окну нужно во много раз больше памяти, чем занимает файл. "
                              "Журнал в окне не изменён.")
            << QMessageBox::Information;
        QTest::newRow("full disk, save")
            << Fault::FullDisk << true
            << boxText("Не удалось записать файл «research.txt»: File too large. Файл остался прежним.") << error;
        QTest::newRow("unreadable file, load") << Fault::UnreadableFile << false << open << error;
        QTest::newRow("unwritable directory, save") << Fault::UnwritableDirectory << true << create << error;
    }

    void faultThroughTheMenu() {
        QFETCH(Fault, fault);
        QFETCH(bool, save);
        QFETCH(QString, message);
        QFETCH(QMessageBox::Icon, icon);

        // Made before the fault, since an unwritable directory takes no new one.
        fs::create_directory("good");
        fs::permissions("good", fs::perms::all);
        const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        switch (fault) {
        case Fault::Directory:
            fs::create_directory("research.txt");
            break;
        case Fault::ReadOnlyFile:
        case Fault::UnreadableFile:
            testsupport::writeFile("research.txt", kOld);
            fs::permissions("research.txt", fault == Fault::ReadOnlyFile ? readOnly : fs::perms::none);
            break;
        case Fault::MissingFile:
            break;
        case Fault::OverLoadLimit:
            // Sparse: the size costs no disk and no time.
            testsupport::writeFile("research.txt", kOld);
            fs::resize_file("research.txt", TForm1::kLoadLimit + 1);
            break;
        case Fault::FullDisk:
            testsupport::writeFile("research.txt", kOld);
            break;
        case Fault::UnwritableDirectory:
            fs::permissions(fs::current_path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
            break;
        }
        const QString file = snapshot();
        const QStringList entries = directoryEntries();
        const std::string memo = memoBytes();
        memotest::show(form->session(), memo);
        // Written now, so that no copy falls due while the fault lasts.
        form->recoveryCopy().update();
        bool terminated = false;
        const windowtest::TerminateHook hook([&] { terminated = true; });

        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        windowtest::BoxAnswerer answerer([&](QMessageBox& box) {
            shownIcon = box.icon();
            windowtest::press(QMessageBox::Ok)(box);
        });
        {
            std::optional<ActingAsOrdinaryUser> ordinaryUser;
            std::optional<FullDisk> fullDisk;
            if (fault == Fault::UnreadableFile || fault == Fault::UnwritableDirectory) {
                ordinaryUser.emplace();
            }
            if (fault == Fault::FullDisk) {
                fullDisk.emplace(16 * 1024);
            }
            clickMenu(save ? form->MenuItem1 : form->MenuItem2);
        }
        QVERIFY(answerer.seen);
        QCOMPARE(answerer.text, message);
        QCOMPARE(shownIcon, icon);
        QVERIFY(!terminated);
        QCOMPARE(snapshot(), file);
        QCOMPARE(directoryEntries(), entries);
        QVERIFY(form->session().text() == memo);
        // Still unsaved: closing the window must still ask.
        QVERIFY(form->Memo1->document()->isModified());

        // The program goes on: the next save, where nothing is wrong, works.
        fs::current_path("good");
        windowtest::BoxAnswerer unexpected(windowtest::press(QMessageBox::Ok));
        clickMenu(form->MenuItem1);
        QVERIFY2(!unexpected.seen, qPrintable(unexpected.text));
        QVERIFY(testsupport::readFile("research.txt") == memo);
        QVERIFY(!form->Memo1->document()->isModified());
    }

    // Whatever the umask, the copies of the journal in the user's data folder are the user's
    // alone: folders 700, the copy, its folder, its measurement and the lock 600. Temporary
    // files of a copy and of a version whose writers were killed go at the next start.
    void dataFolderIsTheUsersAlone() {
        const fs::path recovery = window->scratch.path() / "share" / "timejournal" / "recovery";
        const mode_t umask = ::umask(022);
        auto owner = std::make_unique<TForm1>(window->clock, journal::RegionalSettings{}, recovery);
        QTest::mouseClick(owner->Button1, Qt::LeftButton); // Start: the copy and its measurement
        owner->recoveryCopy().waitForWrites();
        ::umask(umask);

        const auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
        QCOMPARE(mode(recovery.parent_path()), fs::perms::owner_all);
        QCOMPARE(mode(recovery), fs::perms::owner_all);
        QStringList files;
        for (const fs::directory_entry& entry : fs::directory_iterator(recovery)) {
            files << QString::fromStdString(entry.path().extension().string());
            QCOMPARE(mode(entry.path()), fs::perms::owner_read | fs::perms::owner_write);
        }
        files.sort();
        QCOMPARE(files, (QStringList{".folder", ".journal", ".lock", ".measurement"}));

        const fs::path killed = recovery / ".77-cafebabe.journal.0123456789abcdef.tmp";
        testsupport::writeFile(killed, "a copy killed while written");
        const fs::path killedVersion = recovery.parent_path() / "versions" / ".0001-5.version.fedcba9876543210.tmp";
        fs::create_directories(killedVersion.parent_path());
        testsupport::writeFile(killedVersion, "a version killed while written");
        TForm1 next(window->clock, journal::RegionalSettings{}, recovery);
        QVERIFY(!fs::exists(killed));
        QVERIFY(!fs::exists(killedVersion));
        QVERIFY(fs::exists(owner->recoveryCopy().path()));
        owner->session().markSaved();
    }
};

TIMEJOURNAL_TEST_MAIN(FaultTest)
#include "fault_tests.moc"
