#pragma once
// The compiler's process-wide state behind one object, so that a test can
// start from a clean state: the global error word and the output sink.

#include <cstdint>

#include "compiler/CompilerErrors.h"

namespace plc {

class CompilerState {
public:
    static CompilerState& Instance();

    // Back to a clean state: error word 0, no sink.
    void Reset();

    int32_t m_nErrorWord = 0;
    IOutputSink* m_pSink = nullptr;  // no sink: lines are dropped
};

// Binds the sink that receives the compiler's lines (nullptr unbinds).
void SetOutputSink(IOutputSink* sink);

}  // namespace plc
