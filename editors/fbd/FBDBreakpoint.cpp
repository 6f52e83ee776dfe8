/*
 * Keeps breakpoints attached to diagram objects while the element array is stored and rebuilt.
 * Before a store, each debug ID is decoded into an object, a pin and an element index; after a
 * load, that index leads to the new object. Entries that match nothing are erased in both passes.
 */
#include "editors/fbd/FBDBreakpoint.h"

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDDebugId.h"
#include "editors/fbd/FBDVar.h"

namespace plc {

void PrepareBreakpointsForStore(FBDBreakpointMap& breakpoints, const FBDObjectArray& elements) {
    for (auto it = breakpoints.begin(); it != breakpoints.end();) {
        int kind = 0, pin = 0;
        CFBDObject* object = FindDebugID(elements, static_cast<int>(it->first), kind, pin);
        if (!object) {
            // erase returns the following entry, so the iterator advances by hand only when an
            // entry stays.
            it = breakpoints.erase(it);
            continue;
        }
        FBDBreakpoint& entry = it->second;
        entry.kind = kind;
        entry.pin = pin;
        entry.pObject = object;
        // Meaningful only if the elements were numbered just before, as CFBDDoc::PrepareStore
        // does.
        entry.objectIndex = object->GetElementIndex();
        ++it;
    }
}

namespace {
// Kind 2, a block output pin, is refused, and so is input pin 3 on a block with two inputs.
bool CanCarry(const CFBDObject* element, const FBDBreakpoint& entry) {
    if (const CFBDVar* var = AsVar(element)) return var->GetKind() == kFBDVarOutput && entry.kind == 1 && entry.pin == 0;
    if (const CFBDBlock* block = AsBlock(element)) {
        if (entry.kind == 1) return entry.pin >= 1 && entry.pin <= block->GetInputCount();
        if (entry.kind == 3) return entry.pin == 0;
    }
    return false;
}
}  // namespace

void RelinkBreakpoints(FBDBreakpointMap& breakpoints, const FBDObjectArray& elements) {
    for (auto it = breakpoints.begin(); it != breakpoints.end();) {
        FBDBreakpoint& entry = it->second;
        // The index dates from the earlier array, which may have been longer.
        const bool inRange = entry.objectIndex >= 0 && entry.objectIndex < static_cast<int>(elements.size());
        CFBDObject* element = inRange ? elements[static_cast<size_t>(entry.objectIndex)].get() : nullptr;
        if (!element || !CanCarry(element, entry)) {
            it = breakpoints.erase(it);
            continue;
        }
        entry.pObject = element;
        ++it;
    }
}

}  // namespace plc
