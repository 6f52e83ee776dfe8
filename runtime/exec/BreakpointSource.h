#pragma once
// The breakpoints that the executors compare statement markers with while
// they debug. The controller owns the list and changes it on its own thread
// under its lock; an executor only asks, from its task's thread, how many
// records stand at a position, and the owner counts them under that lock.
// The breakpoint hooks are called after the count, outside the lock.

#include <cstddef>

#include "objfile/SourcePosition.h"

namespace plc {

class IBreakpointSource {
public:
    virtual ~IBreakpointSource() = default;
    // The number of breakpoint records whose three numbers equal the
    // marker's position, POU ID and node type, in that order.
    virtual size_t CountMatches(const SourcePosition& position) const = 0;
};

}  // namespace plc
