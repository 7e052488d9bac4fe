/*
 * Hands writes from callers to one thread through a single slot, waiting_, guarded by mutex_. One
 * condition variable announces changes to both sides, so each waiter tests its own condition again
 * after waking.
 */
#include "BackgroundWriter.h"

#include <exception>

BackgroundWriter::BackgroundWriter(QObject* parent)
    : QObject(parent), thread_([this] { run(); }) {}

BackgroundWriter::~BackgroundWriter() {
    {
        const std::lock_guard lock(mutex_);
        waiting_.reset();
        stopping_ = true;
    }
    changed_.notify_all();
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

void BackgroundWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return waiting_ || stopping_; });
        if (stopping_)
            return;
        // Emptying the slot and setting running_ happen under one hold of the mutex, so
        // cancelAndWait cannot return just before a taken write starts.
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
        // Emitted without the mutex but with running_ still true: a directly connected slot that
        // called cancelAndWait would wait forever.
        emit finished(error);
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}
