// The breakpoints set on a diagram: kept in memory only, keyed by debug ID,
// following their objects by element index across undo and redo.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "editors/fbd/FBDObject.h"

namespace plc {

struct FBDBreakpoint {
    int debugId = -1;
    CFBDObject* pObject = nullptr;
    int objectIndex = -1;
    int kind = 1;  // 1 a variable or a block input pin, 3 the block itself
    int pin = 0;   // 1-based input pin, 0 for a variable
};

using FBDBreakpointMap = std::unordered_map<uint32_t, FBDBreakpoint>;

// Before a store, with the elements numbered: every entry decoded again from
// its key and pointed at the object that carries it; an ID gone from the
// diagram drops its entry.
void PrepareBreakpointsForStore(FBDBreakpointMap& breakpoints, const FBDObjectArray& elements);
// After a load: every entry re-linked to the element at its index when that
// element can carry it (an output variable for pin 0 of kind 1, a block for
// kind 1 with an input pin or kind 3); every other entry is dropped.
void RelinkBreakpoints(FBDBreakpointMap& breakpoints, const FBDObjectArray& elements);

}  // namespace plc
