#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Runs writes to disk one at a time on a thread of its own, so that the window never waits
// for the disk. One write runs at a time; of those waiting for it, only the newest is kept,
// since each one supersedes those before it.
//
// Built on the standard library's mutex, condition variable and thread: these are what
// ThreadSanitizer sees on every platform, where the toolkit's own locking happens inside its
// uninstrumented library. (The MinGW runtime's semaphores and stop-token waits hung now and
// then under Wine, so none is used here; a condition variable over a mutex is plain
// pthreads there.)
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
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Write> waiting_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_; // last: started once the rest is there
};
