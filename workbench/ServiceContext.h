#pragma once
// The services that live as long as the workbench and the state of its
// connection to the runtime, reached through g_pServiceContext. The context
// exists only for an ordinary start (never for an embedding or automation
// start); whoever finds the pointer null does nothing.
//
// The five flags are plain integers, written and read on the user-interface
// thread only, by the online commands and the compile.

#include <memory>

#include "compiler/IdCounters.h"
#include "editors/text/EditorServices.h"
#include "link/CommClient.h"
#include "workbench/commands/UiState.h"
#include "workspace/TreeEditLock.h"

namespace plc {

class IEventLoop;
class CCompileService;  // the compile interface and monitored-value store

// The context is also what the editor documents read (the compiling flag,
// the client for breakpoints, the compile service for values and variable
// lists): it registers itself for them while it lives.
class CServiceContext : public IEditorServiceContext {
public:
    // The client's channel runs over loop (the Qt loop in the program).
    explicit CServiceContext(IEventLoop& loop);
    ~CServiceContext() override;
    CServiceContext(const CServiceContext&) = delete;
    CServiceContext& operator=(const CServiceContext&) = delete;

    // Owned, created in this order; the client is deleted first, so that no
    // notification reaches the compile service's store after it is gone.
    CIdCounters* m_pIdCounters = nullptr;
    CCompileService* m_pCompileService = nullptr;  // the client's notification sink
    CCommClient* m_pClient = nullptr;

    int m_nOnline = 0;
    int m_nRunState = 0;    // 0 stopped, 1 running, 2 paused
    int m_nDebugState = 0;  // 0 not debugging, 1 debugging, 2 halted
    int m_nMonitoring = 0;
    int m_nCompiling = 0;

    bool IsCompiling() const override { return m_nCompiling != 0; }
    int GetOnline() const override { return m_nOnline; }
    int GetRunState() const override { return m_nRunState; }
    int GetDebugState() const override { return m_nDebugState; }
    int GetMonitoring() const override { return m_nMonitoring; }
    ICommClient* GetCommClient() override { return m_pClient; }
    // The compile service as the editors call it.
    IEditorCompileService* GetCompileService() override;

private:
    class EditorCompileService : public IEditorCompileService {
    public:
        explicit EditorCompileService(CCompileService& service) : m_service(service) {}
        std::string GetDeclarationText(int nodeType, int pouId, int varClass) override;
        std::vector<DeclaredVariable> ListVariables(const std::string& text, bool globals) override;
        bool FormatValue(const std::string& name, char* text) override;

    private:
        CCompileService& m_service;
    };
    std::unique_ptr<EditorCompileService> m_pEditorCompile;
};

// The one context, or null.
extern CServiceContext* g_pServiceContext;

// state with the context's presence and flags filled in (context may be null).
UiState WithContext(UiState state, const CServiceContext* context);

// The project tree's lock from the context's flags (none: nothing locks),
// busy standing for a download's run.
TreeLockState TreeLockOf(const CServiceContext* context, bool busy);

}  // namespace plc
