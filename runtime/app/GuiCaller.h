#pragma once
// Runs work of other threads on the user-interface thread and waits for it a
// bounded time: the runtime's endpoint serves requests of other programs on
// a thread of its own, while the windows and the controller belong to the
// user-interface thread.
//
// Shut ends every wait at once and makes later calls fail; after it nothing
// more is posted, so the context object may then be destroyed.

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/PresenceEndpoint.h"

namespace plc {

class CGuiCaller {
public:
    explicit CGuiCaller(QObject* context);
    ~CGuiCaller() { Shut(); }
    CGuiCaller(const CGuiCaller&) = delete;
    CGuiCaller& operator=(const CGuiCaller&) = delete;

    // fn's result, run on the context's thread; nothing when the caller is
    // shut, the context is gone or fn did not run within timeoutMs. On the
    // context's own thread fn runs at once.
    std::optional<Fields> Call(std::function<Fields()> fn, int timeoutMs);
    // Posts fn to the context's thread without waiting; false when shut.
    bool Post(std::function<void()> fn);
    void Shut();

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool shut = false;
    };
    QPointer<QObject> m_context;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace plc
