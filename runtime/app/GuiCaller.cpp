/*
 * Hands work to the context's thread as queued Qt calls, under one mutex that also covers the shut
 * flag. A waiting Call shares its result block and the Shared block with the queued lambda, so a
 * run after the timeout still writes to live memory.
 */
#include "runtime/app/GuiCaller.h"

#include <QMetaObject>
#include <QThread>

#include <chrono>

namespace plc {

CGuiCaller::CGuiCaller(QObject* context) : m_context(context), m_shared(std::make_shared<Shared>()) {}

std::optional<Fields> CGuiCaller::Call(std::function<Fields()> fn, int timeoutMs) {
    struct Result {
        bool done = false;
        Fields value;
    };
    auto result = std::make_shared<Result>();
    std::shared_ptr<Shared> shared = m_shared;
    std::unique_lock<std::mutex> guard(shared->mutex);
    if (shared->shut || !m_context) return std::nullopt;
    if (QThread::currentThread() == m_context->thread()) {
        // fn may itself use Call or Post, which take this non-recursive mutex.
        guard.unlock();
        return fn();
    }
    // Queued under the lock: Shut cannot slip in between the check and the post.
    QMetaObject::invokeMethod(
        m_context.data(),
        [shared, result, fn = std::move(fn)] {
            // Runs without the mutex, so a long fn holds up neither Post nor Shut; it can still
            // run after its Call has timed out.
            Fields value = fn();
            std::lock_guard<std::mutex> lock(shared->mutex);
            result->value = std::move(value);
            result->done = true;
            shared->changed.notify_all();
        },
        Qt::QueuedConnection);
    bool finished = shared->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                             [&] { return result->done || shared->shut; });
    // A wake by Shut gives no result, but one already stored is still returned.
    if (!finished || !result->done) return std::nullopt;
    return result->value;
}

bool CGuiCaller::Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    if (m_shared->shut || !m_context) return false;
    QMetaObject::invokeMethod(m_context.data(), std::move(fn), Qt::QueuedConnection);
    return true;
}

void CGuiCaller::Shut() {
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    m_shared->shut = true;
    m_shared->changed.notify_all();
}

}  // namespace plc
