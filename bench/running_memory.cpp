// The resident memory of the main window while a measurement runs, on an accelerated clock:
// after 10,000 seconds of the display showing it, every second, beside after 10, and after
// 20,000 beside after 10,000. The title, the painted note, the button's description and the
// tray's tooltip are made anew each second; none of them may leave anything behind. The first
// hours fill the font's and the allocator's caches by some 300 kB (1 %), so the first goal
// allows 2 %; a leak of 50 bytes a second shows in the second pair, whose goal is 1 %. Run on
// the platform given, under a panel with a tray to count the tray's part
// (bench/running_memory.sh does that).
#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "Resident.h"
#include "Unit1.h"
#include "memo/JournalMemo.h"
#include "running/RunningDisplay.h"

namespace {

// Its seconds move only when told, as fast as the benchmark asks.
class AcceleratedClock final : public journal::Clock {
public:
    journal::ClockReading now() const override {
        const std::int64_t s = 9 * 3600 + seconds;
        return {{2026, 12, 30 + static_cast<unsigned>(s / 86400)},
                {static_cast<unsigned>(s / 3600 % 24), static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60), 0},
                journal::Instant(std::chrono::seconds(1'798'621'200 + seconds))};
    }
    std::int64_t seconds = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                          ("running_memory." + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    journal::RegionalSettings settings;
    settings.shortDatePattern = "dd.MM.yyyy";
    settings.dateSeparator = ".";
    AcceleratedClock clock;
    long early = 0;
    long late = 0;
    long later = 0;
    {
        TForm1 form(clock, settings, scratch / "recovery");
        Form1 = &form;
        // The program's own icon lives with its start-up; any icon puts the tray's in place.
        QPixmap icon(32, 32);
        icon.fill(Qt::darkGreen);
        form.setWindowIcon(QIcon(icon));
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) {
            std::fprintf(stderr, "running_memory: the window was not shown\n");
            return 1;
        }
        form.Edit1->setText(QStringLiteral("Отстаивание"));
        form.Button1Click();
        const auto runTo = [&](std::int64_t second) {
            while (clock.seconds < second) {
                ++clock.seconds;
                form.runningDisplay().refresh();
                form.repaint();
                QCoreApplication::processEvents();
            }
        };
        runTo(10);
        early = bench::residentKb();
        runTo(10'000);
        late = bench::residentKb();
        runTo(20'000);
        later = bench::residentKb();
        form.session().markSaved();
        Form1 = nullptr;
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(scratch);
    std::printf("%-52s %12s %12s %8s %6s\n", "resident memory while a measurement is shown", "measured", "beside",
                "ratio", "goal");
    const auto row = [](const char* what, long measured, long beside, double goal) {
        const double ratio = static_cast<double>(measured) / static_cast<double>(beside);
        std::printf("%-52s %9ld kB %9ld kB %8.3f %6.3f%s\n", what, measured, beside, ratio, goal,
                    ratio > goal ? "  OVER" : "");
    };
    row("after 10,000 s, beside after 10 s", late, early, 1.02);
    // The caches of the first hours are full by then: what grows now, leaks.
    row("after 20,000 s, beside after 10,000 s", later, late, 1.01);
    return 0;
}
