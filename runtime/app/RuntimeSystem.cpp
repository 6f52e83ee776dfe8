/*
 * Builds the working objects from the bridge and the data link upward, hands the controller plain
 * pointers to them and publishes itself once all exist. The destructor withdraws that pointer
 * first, then frees the objects, users before what they use.
 */
#include "runtime/app/RuntimeSystem.h"

#include <atomic>

#include "runtime/datalink/DataLinkThread.h"
#include "runtime/exec/ErrorHolder.h"
#include "runtime/control/VmBridge.h"

namespace plc {

namespace {

std::atomic<CRuntimeSystem*> g_pRuntimeSystem{nullptr};

VmBridgeSetup BridgeSetup(const RuntimeSystemSetup& setup) {
    VmBridgeSetup bridge;
    bridge.boxes = setup.boxes;
    return bridge;
}

}  // namespace

CRuntimeSystem* RuntimeSystem() { return g_pRuntimeSystem.load(); }

CRuntimeSystem::CRuntimeSystem(CTarvoApp* app, const RuntimeSystemSetup& setup)
    : m_pApp(app),
      m_pBridge(std::make_unique<CVmBridge>(BridgeSetup(setup))),
      m_pDataLink(std::make_unique<CDataLinkThread>()),
      m_pTags(std::make_unique<CDataLinkTagAccess>(*m_pDataLink)) {
    TargetControllerSetup controller;
    controller.loop = setup.loop;
    controller.bridge = m_pBridge.get();
    controller.tags = m_pTags.get();
    controller.boxes = setup.boxes;
    controller.shell = setup.shell;
    controller.programFolder = setup.programFolder;
    m_pController = std::make_unique<CTargetController>(controller);
    m_pErrorHolder = std::make_unique<CErrorHolder>(app);
    g_pRuntimeSystem = this;
}

CRuntimeSystem::~CRuntimeSystem() {
    CRuntimeSystem* self = this;
    // Clears the pointer only while it still names this object, so another instance's entry stays.
    g_pRuntimeSystem.compare_exchange_strong(self, nullptr);
    // The controller holds plain pointers to the tags and the bridge, and the tags are built on
    // the data link.
    m_pController.reset();
    m_pErrorHolder.reset();
    m_pTags.reset();
    m_pDataLink.reset();
    m_pBridge.reset();
}

}  // namespace plc
