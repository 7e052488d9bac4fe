/*
 * Runs writes one at a time on its own thread and holds at most one more, which a newer submission
 * replaces. The mutex guards the waiting write and the running flag; one condition variable
 * announces changes to both.
 */
#include "BackgroundWriter.h"

#include <exception>

BackgroundWriter::BackgroundWriter(QObject* parent)
    : QObject(parent), thread_([this](std::stop_token stop) { run(stop); }) {}

BackgroundWriter::~BackgroundWriter() {
    {
        const std::lock_guard lock(mutex_);
        // The loop would still run a waiting write after the stop request, so it is dropped first.
        waiting_.reset();
    }
    thread_.request_stop();
    thread_.join();
}

void BackgroundWriter::submit(Write write) {
    {
        const std::lock_guard lock(mutex_);
        waiting_ = std::move(write);
    }
    changed_.notify_all();
}

void BackgroundWriter::cancelAndWait() {
    std::unique_lock lock(mutex_);
    waiting_.reset();
    changed_.wait(lock, [this] { return !running_; });
}

void BackgroundWriter::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !running_ && !waiting_; });
}

void BackgroundWriter::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [this] { return waiting_.has_value(); })) {
        const Write write = std::move(*waiting_);
        waiting_.reset();
        running_ = true;
        lock.unlock();
        QString error;
        try {
            write();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("Unknown error");
        }
        // Emitted on the worker thread with running_ still set, so waiters return only after it.
        emit finished(error);
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}
