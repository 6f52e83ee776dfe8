#pragma once
// The communication client as the development system's editors and commands
// call it, so that tests can stand a fake in for the runtime. CCommClient is
// the real one.

#include <cstdint>

namespace plc {

class ICommClient {
public:
    virtual ~ICommClient() = default;
    // Request 1 with operation 1 (set) or 2 (clear) for the position
    // (position, POU ID, node type): 1 when a reply came.
    virtual int SetBreakpoint(const int32_t position[3], bool set) = 0;
};

}  // namespace plc
