#pragma once
// The id counters of one compile. They belong to whoever drives the compile
// (the compile service); the compiler uses the counters bound with
// CompilerState::UseIdCounters, which resets them, so the ids of every compile
// are 0, 1, 2 ... in the order of creation.

#include <cstdint>

namespace plc {

class CIdCounters {
public:
    virtual ~CIdCounters() = default;

    void Reset() {
        m_nNextSymbolId = 0;
        m_nTypeCount = 0;
        m_nSpare1 = 0;
        m_nSpare2 = 0;
    }

    int32_t TakeSymbolId() { return m_nNextSymbolId++; }
    int32_t TakeTypeId() { return m_nTypeCount++; }

    int32_t m_nNextSymbolId = 0;  // also the number of symbol ids issued
    int32_t m_nTypeCount = 0;     // number of type records issued
    int32_t m_nSpare1 = 0;        // stay 0
    int32_t m_nSpare2 = 0;
};

}  // namespace plc
