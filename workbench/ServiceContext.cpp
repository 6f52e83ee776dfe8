/*
 * Builds and tears down the compile service and the communication client, and offers the compile
 * service to the editors through a small adapter. It also copies the context's flags into the
 * snapshots that the command states and the project tree's lock are worked out from.
 */
#include "workbench/ServiceContext.h"

#include "workspace/CompileService.h"

namespace plc {

CServiceContext* g_pServiceContext = nullptr;

std::string CServiceContext::EditorCompileService::GetDeclarationText(int nodeType, int pouId, int varClass) {
    return m_service.GetDeclarationText(nodeType, pouId, varClass);
}

std::vector<DeclaredVariable> CServiceContext::EditorCompileService::ListVariables(const std::string& text,
                                                                                   bool globals) {
    std::vector<DeclaredVariable> variables;
    // The editors have their own record type, so name, type and initial value are copied over one
    // by one.
    for (const VarRecord& row : m_service.ListVariables(text, globals))
        variables.push_back({row.name, row.type, row.initialValue});
    return variables;
}

bool CServiceContext::EditorCompileService::FormatValue(const std::string& name, char* text) {
    return m_service.FormatValue(name, text);
}

// Each step uses what the earlier ones made: the service takes the counters, the adapter refers to
// the service, and the client reports to it. Registration comes last, so editors find a complete
// context.
CServiceContext::CServiceContext(IEventLoop& loop) {
    m_pIdCounters = new CIdCounters;
    m_pCompileService = new CCompileService(m_pIdCounters);
    m_pEditorCompile = std::make_unique<EditorCompileService>(*m_pCompileService);
    m_pClient = new CCommClient(loop);
    m_pClient->SetNotificationSink(m_pCompileService);
    SetEditorServiceContext(this);
}

CServiceContext::~CServiceContext() {
    // Another context may have registered since; its registration is left alone.
    if (GetEditorServiceContext() == this) SetEditorServiceContext(nullptr);
    // The client goes first: no notification may reach a freed store.
    m_pClient->SetNotificationSink(nullptr);
    delete m_pClient;
    m_pClient = nullptr;
    // The adapter holds a reference to the compile service, so it goes before the service, and the
    // counters the service was given go last.
    m_pEditorCompile.reset();
    delete m_pCompileService;
    m_pCompileService = nullptr;
    delete m_pIdCounters;
    m_pIdCounters = nullptr;
}

IEditorCompileService* CServiceContext::GetCompileService() { return m_pEditorCompile.get(); }

UiState WithContext(UiState state, const CServiceContext* context) {
    state.context = context != nullptr;
    if (!context) {
        // The caller's values are overwritten too, so no old flag survives without a context.
        state.online = state.runState = state.debugState = state.monitoring = state.compiling = 0;
        return state;
    }
    state.online = context->m_nOnline;
    state.runState = context->m_nRunState;
    state.debugState = context->m_nDebugState;
    state.monitoring = context->m_nMonitoring;
    state.compiling = context->m_nCompiling;
    return state;
}

TreeLockState TreeLockOf(const CServiceContext* context, bool busy) {
    TreeLockState lock;
    // Set before the null check, so a running download is reported even without a context.
    lock.downloading = busy;
    if (!context) return lock;
    lock.debugState = context->m_nDebugState;
    lock.monitoring = context->m_nMonitoring != 0;
    lock.compiling = context->m_nCompiling != 0;
    lock.runState = context->m_nRunState;
    return lock;
}

}  // namespace plc
