// The line networks of a diagram: the segments a finished connection becomes,
// how nets follow moved objects, which drags selected segments permit, and
// how a net is removed. A net is a tree of segments rooted at its source (a
// block output or an input variable's right end) reaching one or more sinks
// (block inputs or output variables' left pins).
//
// Every walk over a net visits each segment once and keeps its own list of
// what is left to do, so a damaged net can neither loop nor exhaust the stack.
#pragma once

#include <vector>

#include "editors/fbd/FBDObject.h"

namespace plc {

class CFBDLine;

// One end of a connection: the object, its pin kind (1 input side, 2 output
// side) and 1-based pin number; empty is (none, -1, -1).
struct FBDEndpoint {
    CFBDObject* pObject = nullptr;
    int kind = -1;
    int pin = -1;
    bool IsEmpty() const { return pObject == nullptr; }
};

// Turns a finished polyline into segments and links them. points run from
// the source to the sink (at least two). When the source is a segment (a tap)
// that segment is split at points.front(). The new segments are appended to
// elements in chain order; the number appended comes back.
int BuildLineChain(FBDObjectArray& elements, const std::vector<FBDPoint>& points, const FBDEndpoint& source,
                   const FBDEndpoint& sink);

// The pin a block or variable holds for (kind, pin); null for anything else.
FBDPin* EndPin(CFBDObject* object, int kind, int pin);
// Whether (kind, pin) of a block or variable has a net.
bool IsPinConnected(const CFBDObject* object, int kind, int pin);
// Whether any pin of a block or variable has a net.
bool HasConnectedPin(const CFBDObject* object);

// Moves of one drag step, after ClearMarks on every element. A selected
// segment moves with its stretched neighbours; an unselected segment does not
// move by itself.
void MoveSelectedLine(CFBDLine& line, int dx, int dy);
// The net at a block's or variable's pin follows it: sink pins (block
// inputs, the left pin of an output variable) and source pins (block
// outputs, an input variable's right end).
void FollowSinkPin(FBDPin& pin, int dx, int dy, bool adjustSelectedSiblings);
void FollowSourcePin(FBDPin& pin, int dx, int dy);

// The drag permissions selected segments leave.
struct FBDDragPermissions {
    bool horizontal = true;
    bool vertical = true;
    friend bool operator==(const FBDDragPermissions&, const FBDDragPermissions&) = default;
};
FBDDragPermissions ComputeDragPermissions(const FBDObjectArray& elements);

// Marks for the outline drawing of a drag: the unselected segments that the
// moves of a dragged object stretch (or none, when on is false).
void SetStretchedOutlines(CFBDObject& object, bool on);

// Removes the whole net the segment belongs to; every source and sink is left
// unconnected (variables back to kind 0). Returns the number of segments
// removed. The segment is deleted.
int RemoveNet(FBDObjectArray& elements, CFBDLine& segment);
// Removes a block or variable with the nets at its pins; notes are no
// elements. Returns the number of objects removed (at least one).
int RemoveElement(FBDObjectArray& elements, CFBDObject& object);

// Whether the net is in shape: every segment orthogonal (its start and end
// share y when horizontal, x when vertical), every segment starting where its
// previous one ends, and every pin's segment touching the pin. For tests and
// assertions.
bool IsNetConsistent(const FBDObjectArray& elements);

}  // namespace plc
