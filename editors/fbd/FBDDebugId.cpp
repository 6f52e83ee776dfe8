/*
 * Translates a debug ID into the object and pin that carry it, and finds the next unused ID. A
 * block stores only the last ID of its run, so its pins are worked out from that number and the
 * pin counts.
 */
#include "editors/fbd/FBDDebugId.h"

#include <algorithm>
#include <climits>

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDVar.h"

namespace plc {

CFBDObject* FindDebugID(const FBDObjectArray& elements, int debugId, int& kind, int& pin) {
    for (const auto& element : elements) {
        if (const CFBDVar* var = AsVar(element.get())) {
            if (var->GetDebugId() == debugId) {
                kind = 1;
                pin = 0;
                return element.get();
            }
            continue;
        }
        const CFBDBlock* block = AsBlock(element.get());
        if (!block) continue;
        // In 64 bits: IDs load as stored, so the range may reach past INT_MIN.
        const long long b = block->GetDebugId();
        const long long n = block->GetInputCount();
        const long long m = block->GetOutputCount();
        const long long id = debugId;
        // With b = 13, n = 2 and m = 1 the run is 10 to 13: 10 and 11 are inputs 1 and 2, 12 is
        // output 1, and 13 is the block.
        if (id < b - n - m || id > b) continue;
        if (id == b) {
            kind = 3;
            pin = 0;
        } else if (id < b - m) {
            kind = 1;
            pin = static_cast<int>(id - (b - n - m) + 1);
        } else {
            kind = 2;
            pin = static_cast<int>(id - (b - m) + 1);
        }
        return element.get();
    }
    return nullptr;
}

int NextFreeDebugId(const FBDObjectArray& elements) {
    // Starting at 0 makes unset IDs of -1 count for nothing. A block's own ID is enough, as its
    // pins lie below it.
    long long largest = 0;
    for (const auto& element : elements) {
        if (const CFBDVar* var = AsVar(element.get()))
            largest = std::max<long long>(largest, var->GetDebugId());
        else if (const CFBDBlock* block = AsBlock(element.get()))
            largest = std::max<long long>(largest, block->GetDebugId());
    }
    // The sum is formed in the wider type and capped, so it cannot overflow int.
    return static_cast<int>(std::min<long long>(largest + 1, INT_MAX));
}

}  // namespace plc
