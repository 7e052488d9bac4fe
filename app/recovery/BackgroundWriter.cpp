#include "BackgroundWriter.h"

#include <QMutexLocker>

#include <exception>

BackgroundWriter::BackgroundWriter(QObject* parent)
    : QObject(parent), thread_(*this) {
    thread_.setObjectName(QStringLiteral("recovery copy writer"));
    thread_.start();
}

BackgroundWriter::~BackgroundWriter() {
    {
        const QMutexLocker lock(&mutex_);
        waiting_.reset();
        stopping_ = true;
    }
    changed_.wakeAll();
    thread_.wait();
}

void BackgroundWriter::submit(Write write) {
    {
        const QMutexLocker lock(&mutex_);
        waiting_ = std::move(write);
    }
    changed_.wakeAll();
}

void BackgroundWriter::cancelAndWait() {
    QMutexLocker lock(&mutex_);
    waiting_.reset();
    while (running_)
        changed_.wait(&mutex_);
}

void BackgroundWriter::waitUntilIdle() {
    QMutexLocker lock(&mutex_);
    while (running_ || waiting_)
        changed_.wait(&mutex_);
}

void BackgroundWriter::run() {
    QMutexLocker lock(&mutex_);
    for (;;) {
        while (!waiting_ && !stopping_)
            changed_.wait(&mutex_);
        if (stopping_)
            return;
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
        emit finished(error);
        lock.relock();
        running_ = false;
        changed_.wakeAll();
    }
}
