// Debug IDs of a diagram: every variable one, a block with n inputs and m
// outputs n + m + 1 in a row (inputs, outputs, the block last).
#pragma once

#include "editors/fbd/FBDObject.h"

namespace plc {

// The object carrying the ID, decoded as (1, 0) for a variable, (3, 0) for a
// block's own ID, (1, input) or (2, output) for a block pin; null when none does.
CFBDObject* FindDebugID(const FBDObjectArray& elements, int debugId, int& kind, int& pin);
// One above the largest ID of any variable or block; 1 for an empty diagram
// (or one whose IDs are all unset).
int NextFreeDebugId(const FBDObjectArray& elements);

}  // namespace plc
