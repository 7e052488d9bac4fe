#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <optional>

// Runs writes to disk one at a time on a thread of its own, so that the window never waits
// for the disk. One write runs at a time; of those waiting for it, only the newest is kept,
// since each one supersedes those before it.
//
// Built on Qt's mutex and wait condition, which use the system's own primitives on every
// platform: the standard library's semaphores and stop-token waits are not reliable under
// every MinGW runtime this program is built with.
class BackgroundWriter : public QObject {
    Q_OBJECT

public:
    using Write = std::function<void()>;

    explicit BackgroundWriter(QObject* parent = nullptr);
    // Lets the running write finish and drops the waiting one.
    ~BackgroundWriter() override;

    // Runs `write` at once when nothing runs, or else as soon as what runs is done, in the
    // place of any write that was waiting.
    void submit(Write write);
    // Drops the waiting write and returns once nothing runs: the caller may then touch the
    // same files itself.
    void cancelAndWait();
    // Returns once every write submitted so far is done.
    void waitUntilIdle();

signals:
    // After each write, on the writer's thread: what it threw, or nothing.
    void finished(const QString& error);

private:
    class Thread : public QThread {
    public:
        explicit Thread(BackgroundWriter& writer) : writer_(writer) {}

    protected:
        void run() override { writer_.run(); }

    private:
        BackgroundWriter& writer_;
    };

    void run();

    QMutex mutex_;
    QWaitCondition changed_;
    std::optional<Write> waiting_;
    bool running_ = false;
    bool stopping_ = false;
    Thread thread_; // last: started once the rest is there
};
