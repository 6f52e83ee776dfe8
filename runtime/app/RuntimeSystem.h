#pragma once
// The root object of the runtime: it owns the working objects (the target
// controller, the error holder, the interpreter bridge and the data-link
// thread) from start-up to shutdown. One instance, reached through
// RuntimeSystem().

#include <filesystem>
#include <memory>

#include "runtime/control/TargetController.h"

namespace plc {

class CDataLinkThread;
class CErrorHolder;
class CTarvoApp;
class CVmBridge;
class IEventLoop;
class IMessageBoxSink;

struct RuntimeSystemSetup {
    IEventLoop* loop = nullptr;  // the user-interface thread's loop
    std::shared_ptr<IMessageBoxSink> boxes;
    ITargetShell* shell = nullptr;
    std::filesystem::path programFolder;
};

class CRuntimeSystem {
public:
    CRuntimeSystem(CTarvoApp* app, const RuntimeSystemSetup& setup);
    // Deletes the controller (which stops a running target), the error
    // holder, the data-link thread (which ends the thread) and the bridge,
    // in this order.
    virtual ~CRuntimeSystem();
    CRuntimeSystem(const CRuntimeSystem&) = delete;
    CRuntimeSystem& operator=(const CRuntimeSystem&) = delete;

    CTarvoApp* App() const { return m_pApp; }
    CTargetController& Controller() const { return *m_pController; }
    CErrorHolder& Errors() const { return *m_pErrorHolder; }
    CDataLinkThread& DataLink() const { return *m_pDataLink; }

private:
    CTarvoApp* m_pApp;
    // Made before the controller, which is built on them.
    std::unique_ptr<CVmBridge> m_pBridge;
    std::unique_ptr<CDataLinkThread> m_pDataLink;
    std::unique_ptr<CDataLinkTagAccess> m_pTags;
    std::unique_ptr<CTargetController> m_pController;
    std::unique_ptr<CErrorHolder> m_pErrorHolder;
};

// The root object while it lives; none before start-up and after shutdown.
CRuntimeSystem* RuntimeSystem();

}  // namespace plc
