#pragma once
// The compiler's process-wide state behind one object, so that a test can
// start from a clean state: the global error word, the output sink, the scope
// stack and the id counters of the running compile. One compile is open at a
// time.

#include <cstdint>

#include "compiler/CompilerErrors.h"
#include "compiler/IdCounters.h"
#include "compiler/ScopeStack.h"

namespace plc {

class CompilerState {
public:
    static CompilerState& Instance();

    // Back to a clean state: error word 0, no sink, the scope stack emptied
    // (its tables destroyed), no counters bound.
    void Reset();

    // Binds the counters that the compile about to begin takes its ids from,
    // and resets them. nullptr binds the state's own counters.
    void UseIdCounters(CIdCounters* counters);
    CIdCounters& IdCounters() { return m_pIdCounters ? *m_pIdCounters : m_ownCounters; }

    int32_t m_nErrorWord = 0;
    IOutputSink* m_pSink = nullptr;  // no sink: lines are dropped
    CScopeStack m_scopes;
    CIdCounters* m_pIdCounters = nullptr;

private:
    CIdCounters m_ownCounters;  // used while no counters are bound
};

// Binds the sink that receives the compiler's lines (nullptr unbinds).
void SetOutputSink(IOutputSink* sink);

// The table in a slot of the scope stack (the object-file writer and the
// compile service read the tables this way); none when the slot is empty.
CSymbolTable* GetScopeTable(int32_t slot);

}  // namespace plc
