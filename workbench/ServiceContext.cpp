#include "workbench/ServiceContext.h"

namespace plc {

CServiceContext* g_pServiceContext = nullptr;

CServiceContext::CServiceContext(IEventLoop& loop) {
    m_pIdCounters = new CIdCounters;
    m_pCompileService = nullptr;
    m_pClient = new CCommClient(loop);
    SetEditorServiceContext(this);
}

CServiceContext::~CServiceContext() {
    if (GetEditorServiceContext() == this) SetEditorServiceContext(nullptr);
    delete m_pIdCounters;
    m_pIdCounters = nullptr;
    m_pCompileService = nullptr;
    delete m_pClient;
    m_pClient = nullptr;
}

UiState WithContext(UiState state, const CServiceContext* context) {
    state.context = context != nullptr;
    if (!context) {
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

}  // namespace plc
