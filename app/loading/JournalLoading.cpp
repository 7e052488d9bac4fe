#include "JournalLoading.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <memory>
#include <stdexcept>
#include <utility>

JournalLoading::JournalLoading(QMainWindow& window, QWidget& memo, JournalSession& session)
    : QObject(&window), window_(window), memo_(memo), session_(session), panel_(new QWidget(memo.parentWidget())) {
    panel_->setObjectName(QStringLiteral("loadingPanel"));
    panel_->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(panel_);
    layout->setContentsMargins(4, 2, 4, 2);
    bar_ = new QProgressBar(panel_);
    bar_->setObjectName(QStringLiteral("loadingProgress"));
    // In percent, which is what a screen reader reads out as the bar's value.
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    bar_->setAccessibleName(QStringLiteral("Загрузка журнала"));
    showPercent(0);
    cancelButton_ = new QPushButton(QStringLiteral("Отмена"), panel_);
    cancelButton_->setObjectName(QStringLiteral("loadingCancel"));
    // Clicked or reached with Tab on purpose, never given the keys by itself: a Space or Enter
    // typed on into the journal would throw the load away.
    cancelButton_->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(bar_, 1);
    layout->addWidget(cancelButton_);
    connect(cancelButton_, &QPushButton::clicked, this, &JournalLoading::cancel);
    panel_->hide();
}

JournalLoading::~JournalLoading() = default;

// Only sets the flag: runSlices() sees it before its next slice, readAside() once its reader has
// ended.
void JournalLoading::cancel() { cancelled_ = true; }

bool JournalLoading::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
        cancel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Brackets a load, so that return and exception alike give the controls back. The constructor
// clears cancelled_, so a cancel left from an earlier load cannot stop this one.
class JournalLoading::Held {
public:
    explicit Held(JournalLoading& loading) : loading_(loading) {
        loading_.running_ = true;
        loading_.cancelled_ = false;
        loading_.holdControls();
        // Busy, yet answering: the cancel can be clicked.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // Escape stops the load wherever it is pressed: the controls that would take it are held.
        qApp->installEventFilter(&loading_);
    }
    ~Held() {
        qApp->removeEventFilter(&loading_);
        loading_.panel_->hide();
        QApplication::restoreOverrideCursor();
        loading_.releaseControls();
        loading_.running_ = false;
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    JournalLoading& loading_;
};

// A failed read throws even if the user cancelled too, as the failure is looked at first. Both
// flags are touched only on the window's thread; the reader shares just bytes, failed and done.
std::optional<std::string> JournalLoading::readAside(const std::function<std::string()>& read) {
    if (running_) {
        throw std::logic_error("Журнал уже загружается.");
    }
    cancelled_ = false;
    // The reader's results are the window's once it is joined; `done` only says when.
    std::string bytes;
    std::exception_ptr failed;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        try {
            bytes = read();
        } catch (...) {
            failed = std::current_exception();
        }
        // Set after a failure too, or the polling below would never end.
        done = true;
    });
    // Most reads are done before anyone could tell.
    const auto quiet = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQuietMs / 10);
    while (!done && std::chrono::steady_clock::now() < quiet) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!done) {
        const Held held(*this);
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done) {
                loop.quit();
            }
        });
        poll.start(5);
        loop.exec();
    }
    // A read cannot be stopped half-way; the program that ends waits for it.
    reader.join();
    if (failed) {
        std::rethrow_exception(failed);
    }
    if (cancelled_) {
        cancelled_ = false;
        return std::nullopt;
    }
    return bytes;
}

std::unique_ptr<JournalSession::Preparation> JournalLoading::prepare(std::string bytes) {
    if (running_) {
        throw std::logic_error("Журнал уже загружается.");
    }
    const bool atOnce = bytes.size() < kAtOnce;
    std::unique_ptr<JournalSession::Preparation> preparation = session_.prepare(std::move(bytes));
    if (!atOnce) {
        const Held held(*this);
        runSlices(*preparation);
        // The loop also ends when the program does.
        if (cancelled_ || !preparation->done()) {
            return nullptr;
        }
    }
    // A short one is built as it is shown.
    return preparation;
}

void JournalLoading::runSlices(JournalSession::Preparation& preparation) {
    QElapsedTimer elapsed;
    elapsed.start();
    showPercent(0);
    QEventLoop loop;
    std::exception_ptr failed;
    // One slice each time the window has nothing else to do.
    QTimer slices;
    slices.setInterval(0);
    connect(&slices, &QTimer::timeout, &loop, [&] {
        try {
            if (cancelled_) {
                loop.quit();
                return;
            }
            preparation.step();
            showPercent(static_cast<int>(preparation.progress() * 100));
            if (preparation.done()) {
                loop.quit();
            } else if (panel_->isHidden() && elapsed.elapsed() >= kQuietMs) {
                showProgress();
            }
        } catch (...) {
            failed = std::current_exception();
            loop.quit();
        }
    });
    slices.start();
    loop.exec();
    if (failed) {
        std::rethrow_exception(failed);
    }
}

void JournalLoading::showProgress() {
    const QRect memo = memo_.geometry();
    const int height = panel_->sizeHint().height();
    panel_->setGeometry(memo.x(), memo.bottom() + 1 - height, memo.width(), height);
    panel_->show();
    panel_->raise();
    emit progressShown();
}

void JournalLoading::showPercent(int percent) {
    if (percent == bar_->value()) {
        return;
    }
    // What a screen reader says of it beside its name: the words with the number, ready
    // when the value says it changed.
    bar_->setAccessibleDescription(QStringLiteral("Загружено %1\u00a0%").arg(percent));
    bar_->setValue(percent);
}

// Disables every control of the program but the cancel: the main window's, its menu's, and
// those of any other window open.
void JournalLoading::holdControls() {
    focused_ = QApplication::focusWidget();
    // The keys go to the window meanwhile, where nothing but Escape does anything: a control
    // disabled would hand them on to the next one that takes them.
    if (focused_) {
        focused_->clearFocus();
    }
    const auto hold = [this](QWidget* widget) {
        if (widget && widget != panel_ && widget->isEnabled()) {
            widget->setEnabled(false);
            heldWidgets_.emplace_back(widget);
        }
    };
    for (QWidget* child : memo_.parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        hold(child);
    }
    if (QMenuBar* menu = window_.menuBar()) {
        hold(menu);
        // Their shortcuts would work without the menu.
        for (QAction* action : menu->actions()) {
            if (action->isEnabled()) {
                action->setEnabled(false);
                heldActions_.emplace_back(action);
            }
        }
    }
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window_ && other->isVisible()) {
            hold(other);
        }
    }
}

// The lists are emptied as they are taken. A widget or action destroyed during the load has left a
// null QPointer and is passed over. The focus goes back last, as a disabled widget cannot take it.
void JournalLoading::releaseControls() {
    for (const QPointer<QWidget>& widget : std::exchange(heldWidgets_, {})) {
        if (widget) {
            widget->setEnabled(true);
        }
    }
    for (const QPointer<QAction>& action : std::exchange(heldActions_, {})) {
        if (action) {
            action->setEnabled(true);
        }
    }
    if (focused_) {
        focused_->setFocus();
    }
}
