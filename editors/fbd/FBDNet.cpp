/*
 * Builds, moves, checks and removes nets, which are trees of segments linked in both directions. A
 * segment's start pin names its predecessor, its branches name its followers, and a block or
 * variable pin names the segment attached to it, so a change on one side needs its counterpart on
 * the other. The links are plain pointers; the element array owns the objects. Moves leave marks
 * on the starts and ends they shift, and ClearMarks must run before the next step or those points
 * stay put.
 */
#include "editors/fbd/FBDNet.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDVar.h"

namespace plc {

// Finds the pin that a kind and a number name. For a block, kind 1 is an input and kind 2 an
// output. A variable has a single pin, which answers to either kind under number 1.
FBDPin* EndPin(CFBDObject* object, int kind, int pin) {
    if (CFBDVar* var = AsVar(object)) return pin == 1 && (kind == 1 || kind == 2) ? &var->GetPin() : nullptr;
    if (CFBDBlock* block = AsBlock(object))
        return kind == 1 ? block->GetInputPin(pin) : kind == 2 ? block->GetOutputPin(pin) : nullptr;
    return nullptr;
}

// The cast only lets a const caller share EndPin; nothing is written through the result.
bool IsPinConnected(const CFBDObject* object, int kind, int pin) {
    const FBDPin* found = EndPin(const_cast<CFBDObject*>(object), kind, pin);
    return found && found->pAttached;
}

bool HasConnectedPin(const CFBDObject* object) {
    if (const CFBDVar* var = AsVar(object)) return var->GetPin().pAttached != nullptr;
    if (const CFBDBlock* block = AsBlock(object)) {
        for (int i = 1; i <= block->GetInputCount(); ++i)
            if (block->GetInputPin(i)->pAttached) return true;
        for (int i = 1; i <= block->GetOutputCount(); ++i)
            if (block->GetOutputPin(i)->pAttached) return true;
    }
    return false;
}

// ---- Building ----

namespace {

// The far fields name the block or variable at the other end of the net, whereas pAttached names
// the direct neighbour.
void SetFar(FBDPin& pin, const FBDEndpoint& end) {
    pin.pFar = end.pObject;
    pin.farKind = end.kind;
    pin.farNumber = end.pin;
}

FBDPin LeafPin() {
    FBDPin pin;
    pin.debugId = -1;
    return pin;
}

}  // namespace

// Points run from source to sink. The result is the number of segments added, or 0 if there are
// fewer than two points or an end is empty. Four points give three segments; if the source is
// itself a segment, a fourth is made for the part of it that lies before the tap.
int BuildLineChain(FBDObjectArray& elements, const std::vector<FBDPoint>& points, const FBDEndpoint& source,
                   const FBDEndpoint& sink) {
    if (points.size() < 2 || source.IsEmpty() || sink.IsEmpty()) return 0;
    CFBDLine* tapped = AsLine(source.pObject);
    const size_t pathCount = points.size() - 1;
    std::vector<std::unique_ptr<CFBDLine>> made;
    // The segment at the sink is horizontal and the path alternates from it,
    // so a zero-length segment keeps the orientation its place calls for.
    const auto makeSegment = [](FBDPoint from, FBDPoint to, bool horizontal) {
        // The constructor decides the flag from the x coordinates; a segment
        // of the wrong flag is made through a point that gives the right one.
        auto line = std::make_unique<CFBDLine>(from, horizontal ? FBDPoint{from.x + 1, from.y} : FBDPoint{from.x, to.y});
        line->SetEnd(to);
        return line;
    };
    // Takes over the stretch from the tapped segment's start to the tap point. Tapping
    // (0,0)-(100,0) at (40,0) makes (0,0)-(40,0) here, and the tapped segment is later cut back to
    // (40,0)-(100,0).
    if (tapped) made.push_back(makeSegment(tapped->GetPosition(), points.front(), tapped->IsHorizontal()));
    for (size_t i = 1; i <= pathCount; ++i) {
        // With three path segments, i = 3 gives 0 and i = 1 gives 2, both horizontal, while i = 2
        // gives 1, vertical.
        const bool horizontal = (pathCount - i) % 2 == 0;
        made.push_back(makeSegment(points[i - 1], points[i], horizontal));
    }

    // The net's source: a tapped segment passes on its own.
    FBDEndpoint netSource = source;
    if (tapped) netSource.pObject = tapped->GetStartPin().pFar;

    // Chain.
    for (size_t i = 1; i < made.size(); ++i) {
        // Links neighbours both ways: the later segment's start pin names the earlier one, whose
        // branch names the later.
        made[i]->GetStartPin().pAttached = made[i - 1].get();
        FBDPin branch = LeafPin();
        branch.pAttached = made[i].get();
        made[i - 1]->GetBranches().push_back(branch);
    }
    // Holds the place of the sink until it is attached below. It also gives the last segment a
    // branch, which the back() calls need.
    made.back()->GetBranches().push_back(LeafPin());
    for (auto& segment : made) {
        SetFar(segment->GetStartPin(), netSource);
        SetFar(segment->GetBranches().back(), sink);
    }

    // Source side.
    CFBDLine* first = made.front().get();
    if (tapped) {
        FBDPin& tappedStart = tapped->GetStartPin();
        // Must be read before the tapped start pin is pointed at the new first segment, as it is
        // the link to what came before.
        CFBDObject* previous = tappedStart.pAttached;
        first->GetStartPin().pAttached = previous;
        // Whatever named the tapped segment as its follower must now name the new first segment,
        // be it a parent's branch or the source's own pin.
        if (CFBDLine* parent = AsLine(previous)) {
            for (FBDPin& branch : parent->GetBranches())
                if (branch.pAttached == tapped) branch.pAttached = first;
        } else if (FBDPin* pin = EndPin(previous, 2, AsVar(previous) ? 1 : tappedStart.farNumber)) {
            if (pin->pAttached == tapped) pin->pAttached = first;
        }
        FBDPin toTapped = LeafPin();
        toTapped.pAttached = tapped;
        if (!tapped->GetBranches().empty()) {
            const FBDPin& copy = tapped->GetBranches().front();
            toTapped.pFar = copy.pFar;
            toTapped.farKind = copy.farKind;
            toTapped.farNumber = copy.farNumber;
        }
        // Goes in front of the branch to the new path. A later tap on this segment copies its far
        // end from front(), which thus still leads to the earlier sink. The two branches also make
        // this end a junction.
        first->GetBranches().insert(first->GetBranches().begin(), toTapped);
        tapped->SetPosition(points.front().x, points.front().y);
        tappedStart.pAttached = first;
    } else {
        // A variable's kind follows from its place in the net: input at the source, output at the
        // sink.
        if (CFBDVar* var = AsVar(source.pObject)) var->SetKind(kFBDVarInput);
        if (FBDPin* pin = EndPin(source.pObject, source.kind, source.pin)) {
            pin->pAttached = first;
            SetFar(*pin, sink);
        }
        first->GetStartPin().pAttached = source.pObject;
    }

    // Sink side.
    CFBDLine* last = made.back().get();
    if (CFBDVar* var = AsVar(sink.pObject)) var->SetKind(kFBDVarOutput);
    if (FBDPin* pin = EndPin(sink.pObject, sink.kind, sink.pin)) {
        // A pin holds one segment, so this replaces any earlier attachment.
        pin->pAttached = last;
        SetFar(*pin, netSource);
    }
    last->GetBranches().back().pAttached = sink.pObject;

    const int count = static_cast<int>(made.size());
    for (auto& segment : made) {
        segment->Layout();
        // Ownership passes to the array. The pointers already stored in the pins stay valid,
        // because the objects themselves do not move.
        elements.push_back(std::move(segment));
    }
    return count;
}

// ---- Moving ----

namespace {

bool IsUnselectedLine(CFBDObject* object) {
    CFBDLine* line = AsLine(object);
    return line && !line->IsSelected();
}

// A shift by nothing leaves the end free for a later shift of this step.
void ShiftStart(CFBDLine& line, int dx, int dy) {
    FBDPin& start = line.GetStartPin();
    if (start.mark || (dx == 0 && dy == 0)) return;
    // Several routes can reach the same segment in one step; the first to shift the start wins and
    // the others leave it.
    start.mark = 1;
    const FBDPoint p = line.GetPosition();
    line.SetPosition(p.x + dx, p.y + dy);
}

// The end has a flag of its own, so one step can shift the two ends by different amounts, as
// FollowSinkPin does.
void ShiftEnd(CFBDLine& line, int dx, int dy) {
    if (line.m_bEndShifted || (dx == 0 && dy == 0)) return;
    line.m_bEndShifted = 1;
    const FBDPoint p = line.GetEnd();
    line.SetEnd({p.x + dx, p.y + dy});
}

// The children of a segment that are segments.
std::vector<CFBDLine*> ChildLines(CFBDLine& line) {
    std::vector<CFBDLine*> children;
    for (FBDPin& branch : line.GetBranches())
        if (CFBDLine* child = AsLine(branch.pAttached)) children.push_back(child);
    return children;
}

bool AnyChildSelected(CFBDLine& line) {
    for (CFBDLine* child : ChildLines(line))
        if (child->IsSelected()) return true;
    return false;
}

// Shifts segments as a whole with what they stretch. Each pending item is a
// segment and the element it was reached from; a segment is taken once.
class WholeShift {
public:
    WholeShift(int dx, int dy) : m_dx(dx), m_dy(dy) {}

    // A null origin means the walk begins here, so it spreads to the predecessor as well as to the
    // children.
    void Add(CFBDLine& line, CFBDObject* from) { m_pending.emplace_back(&line, from); }
    // A neighbour with line's orientation is shifted as a whole, any other
    // has the end given shifted.
    void Neighbour(CFBDLine& neighbour, const CFBDLine& orientation, CFBDObject* from, bool end) {
        // A neighbour in line has to go along whole, or the joint would break. One at a right
        // angle only stretches: moving a horizontal segment down by 10 moves the touching end of a
        // vertical one by 10.
        if (neighbour.IsHorizontal() == orientation.IsHorizontal())
            Add(neighbour, from);
        else if (end)
            ShiftEnd(neighbour, m_dx, m_dy);
        else
            ShiftStart(neighbour, m_dx, m_dy);
    }

    void Run() {
        while (!m_pending.empty()) {
            auto [line, from] = m_pending.back();
            m_pending.pop_back();
            // Inserting fails for a segment already handled, so the walk ends even where links
            // form a loop.
            if (!m_done.insert(line).second) continue;
            ShiftStart(*line, m_dx, m_dy);
            ShiftEnd(*line, m_dx, m_dy);
            CFBDObject* previous = line->GetStartPin().pAttached;
            // Selected neighbours are left to their own MoveBy. The element the walk came from is
            // skipped, as it has been dealt with.
            if (IsUnselectedLine(previous) && previous != from) {
                CFBDLine& parent = *AsLine(previous);
                // The parent touches this segment with its end, siblings and children with their
                // starts; the last argument picks the point to shift.
                Neighbour(parent, *line, line, true);
                for (CFBDLine* sibling : ChildLines(parent))
                    if (!sibling->IsSelected() && sibling != line && sibling != from)
                        Neighbour(*sibling, *line, &parent, false);
            }
            for (CFBDLine* child : ChildLines(*line))
                if (!child->IsSelected() && child != from) Neighbour(*child, *line, line, false);
        }
    }

private:
    int m_dx;
    int m_dy;
    std::vector<std::pair<CFBDLine*, CFBDObject*>> m_pending;
    std::unordered_set<CFBDLine*> m_done;
};

}  // namespace

// The done set lasts for one call, but the marks on the segments last for the step. A segment
// between two selected ones is therefore not shifted twice.
void MoveSelectedLine(CFBDLine& line, int dx, int dy) {
    WholeShift shift(dx, dy);
    shift.Add(line, nullptr);
    shift.Run();
}

// Lets the segment that ends at a moved pin follow it. The end takes the full shift and the start
// only dy, so a horizontal segment stays level and its length absorbs dx. For a pin moved by
// (20,10), (0,0)-(50,0) becomes (0,10)-(70,10).
void FollowSinkPin(FBDPin& pin, int dx, int dy, bool adjustSelectedSiblings) {
    CFBDLine* q = AsLine(pin.pAttached);
    if (!q || q->IsSelected()) return;
    ShiftEnd(*q, dx, dy);
    CFBDObject* previous = q->GetStartPin().pAttached;
    CFBDLine* parent = AsLine(previous);
    const bool previousSelected = previous && previous->IsSelected();
    // A selected predecessor or sibling shares this joint and shifts it through its own move, so
    // the start is left alone here.
    if (!previousSelected && !(parent && AnyChildSelected(*parent))) ShiftStart(*q, 0, dy);
    if (!parent || previousSelected) return;
    // Only dy travels further into the net, since dx has been absorbed.
    WholeShift shift(0, dy);
    shift.Neighbour(*parent, *q, q, true);
    for (CFBDLine* sibling : ChildLines(*parent)) {
        // With the flag, selected siblings and q itself take the shift too. The marks keep a point
        // that has already moved where it is.
        if (adjustSelectedSiblings) {
            shift.Neighbour(*sibling, *q, parent, false);
        } else if (!sibling->IsSelected() && sibling != q) {
            shift.Neighbour(*sibling, *q, parent, false);
        }
    }
    shift.Run();
}

// Mirrors FollowSinkPin for a segment that starts at the moved pin. The start takes the full shift
// and the end only dy: for (20,10), (50,0)-(100,0) becomes (70,10)-(100,10).
void FollowSourcePin(FBDPin& pin, int dx, int dy) {
    CFBDLine* r = AsLine(pin.pAttached);
    if (!r || r->IsSelected()) return;
    ShiftStart(*r, dx, dy);
    // A selected child shifts this joint with its own move.
    if (!AnyChildSelected(*r)) ShiftEnd(*r, 0, dy);
    WholeShift shift(0, dy);
    for (CFBDLine* child : ChildLines(*r))
        if (!child->IsSelected()) shift.Neighbour(*child, *r, r, false);
    shift.Run();
}

// ---- Drag permissions ----

FBDDragPermissions ComputeDragPermissions(const FBDObjectArray& elements) {
    // The code below only takes permissions away. It looks at the selected segments first, then
    // along the unselected ones that a drag would carry with them.
    FBDDragPermissions allowed;
    const auto isEnd = [](CFBDObject* o) { return AsBlock(o) || AsVar(o); };
    // Segments to examine further, with the element each was reached from.
    std::vector<std::pair<CFBDLine*, CFBDObject*>> pending;
    std::unordered_set<CFBDLine*> examined;
    for (const auto& element : elements) {
        CFBDLine* l = AsLine(element.get());
        if (!l || !l->IsSelected()) continue;
        std::vector<CFBDObject*> neighbours;
        for (FBDPin& branch : l->GetBranches()) neighbours.push_back(branch.pAttached);
        neighbours.push_back(l->GetStartPin().pAttached);
        for (CFBDObject* n : neighbours) {
            if (!n || n->IsSelected()) continue;
            CFBDLine* segment = AsLine(n);
            // A horizontal segment can go up or down while its vertical neighbours stretch, but an
            // unselected segment next to it rules out sideways moves. An unselected block or
            // variable holds it in both directions.
            if (l->IsHorizontal()) {
                if (isEnd(n)) {
                    allowed.horizontal = allowed.vertical = false;
                } else if (segment) {
                    allowed.horizontal = false;
                    if (segment->IsHorizontal()) pending.emplace_back(segment, l);
                }
            } else if (segment || isEnd(n)) {
                // A vertical segment beside an unselected neighbour may only move sideways.
                allowed.vertical = false;
                if (segment && !segment->IsHorizontal()) pending.emplace_back(segment, l);
            }
        }
    }
    // Segments in line with a selected one would be carried along, so whatever holds them holds
    // the selection too. A horizontal run ending at an unselected block cannot rise without
    // leaving the pin, hence both directions are lost there.
    while (!pending.empty()) {
        auto [n, from] = pending.back();
        pending.pop_back();
        if (!examined.insert(n).second) continue;
        std::vector<CFBDObject*> neighbours;
        CFBDObject* previous = n->GetStartPin().pAttached;
        if (previous != from) neighbours.push_back(previous);
        for (FBDPin& branch : n->GetBranches())
            if (branch.pAttached != from) neighbours.push_back(branch.pAttached);
        for (CFBDObject* o : neighbours) {
            if (!o || o->IsSelected()) continue;
            CFBDLine* segment = AsLine(o);
            if (n->IsHorizontal()) {
                if (isEnd(o))
                    allowed.horizontal = allowed.vertical = false;
                else if (segment && segment->IsHorizontal())
                    pending.emplace_back(segment, n);
                else if (segment)
                    allowed.horizontal = false;
            } else if (segment) {
                // A horizontal neighbour settles the matter and is not followed; a vertical one
                // continues the run.
                if (segment->IsHorizontal())
                    allowed.vertical = false;
                else
                    pending.emplace_back(segment, n);
            }
        }
    }
    return allowed;
}

// ---- Outlines ----

namespace {

// Gathers the segments that a move of q can stretch directly. q comes up again among its parent's
// children, which merely repeats the same setting later.
void StretchedAround(CFBDLine& q, std::vector<CFBDLine*>& out) {
    out.push_back(&q);
    if (CFBDLine* parent = AsLine(q.GetStartPin().pAttached)) {
        out.push_back(parent);
        for (CFBDLine* sibling : ChildLines(*parent)) out.push_back(sibling);
    }
    for (CFBDLine* child : ChildLines(q)) out.push_back(child);
}

}  // namespace

// Selected segments are passed over, so the selection must be the same when outlines are turned on
// and off. A segment selected in between would keep its rubber band.
void SetStretchedOutlines(CFBDObject& object, bool on) {
    std::vector<CFBDLine*> lines;
    if (CFBDLine* line = AsLine(&object)) {
        StretchedAround(*line, lines);
    } else if (CFBDVar* var = AsVar(&object)) {
        if (CFBDLine* q = AsLine(var->GetPin().pAttached)) StretchedAround(*q, lines);
    } else if (CFBDBlock* block = AsBlock(&object)) {
        for (int i = 1; i <= block->GetInputCount(); ++i)
            if (CFBDLine* q = AsLine(block->GetInputPin(i)->pAttached)) StretchedAround(*q, lines);
        for (int i = 1; i <= block->GetOutputCount(); ++i)
            if (CFBDLine* q = AsLine(block->GetOutputPin(i)->pAttached)) StretchedAround(*q, lines);
    }
    for (CFBDLine* line : lines)
        if (!line->IsSelected()) line->SetRubberBand(on);
}

// ---- Removing ----

namespace {

// Resets the links only; the pin's point and debugId stay as they are.
void ClearEndPin(FBDPin& pin) {
    pin.pAttached = nullptr;
    pin.pFar = nullptr;
    pin.farKind = -1;
    pin.farNumber = -1;
}

// Clears the pins of a block or variable that hold the segment.
void Detach(CFBDObject* object, const CFBDLine* segment) {
    // Comparing with the segment leaves pins held by other nets untouched. A variable also loses
    // its kind, which came from its place in the net.
    if (CFBDVar* var = AsVar(object)) {
        if (var->GetPin().pAttached == segment) {
            ClearEndPin(var->GetPin());
            var->SetKind(kFBDVarUnconnected);
        }
    } else if (CFBDBlock* block = AsBlock(object)) {
        for (int i = 1; i <= block->GetInputCount(); ++i)
            if (block->GetInputPin(i)->pAttached == segment) ClearEndPin(*block->GetInputPin(i));
        for (int i = 1; i <= block->GetOutputCount(); ++i)
            if (block->GetOutputPin(i)->pAttached == segment) ClearEndPin(*block->GetOutputPin(i));
    }
}

// Erasing destroys the objects. The pointers in the set serve as keys and must not be followed
// afterwards.
void EraseElements(FBDObjectArray& elements, const std::unordered_set<const CFBDObject*>& gone) {
    std::erase_if(elements, [&](const std::unique_ptr<CFBDObject>& e) { return gone.contains(e.get()); });
}

// The segments of the net, each once, with every block and variable detached.
std::unordered_set<const CFBDObject*> CollectNet(const FBDObjectArray& elements, CFBDLine& segment) {
    // Lets a link be tested by address before it is followed, so a neighbour that is not in the
    // array is never dereferenced.
    std::unordered_set<const CFBDObject*> inArray;
    for (const auto& e : elements) inArray.insert(e.get());
    std::unordered_set<const CFBDObject*> net;
    std::vector<CFBDLine*> pending{&segment};
    while (!pending.empty()) {
        CFBDLine* line = pending.back();
        pending.pop_back();
        // The result doubles as the visited set, which stops the walk from going back and forth
        // along the two-way links.
        if (!net.insert(line).second) continue;
        std::vector<CFBDObject*> neighbours{line->GetStartPin().pAttached};
        for (FBDPin& branch : line->GetBranches()) neighbours.push_back(branch.pAttached);
        for (CFBDObject* n : neighbours) {
            // Only objects of this diagram are followed.
            if (!n || !inArray.contains(n)) continue;
            if (CFBDLine* next = AsLine(n))
                pending.push_back(next);
            else
                Detach(n, line);
        }
    }
    return net;
}

}  // namespace

// Removes the whole net that the segment belongs to and returns its number of segments. The
// segment passed in is destroyed with it if the array holds it, so callers must not use it
// afterwards.
int RemoveNet(FBDObjectArray& elements, CFBDLine& segment) {
    const std::unordered_set<const CFBDObject*> net = CollectNet(elements, segment);
    // A block or variable still naming a removed segment (a damaged net) lets go too.
    for (const auto& e : elements)
        if (!AsLine(e.get()))
            for (const CFBDObject* line : net) Detach(e.get(), static_cast<const CFBDLine*>(line));
    // Comes after the detaching, so no block or variable in the array is left naming a destroyed
    // segment.
    EraseElements(elements, net);
    return static_cast<int>(net.size());
}

// Removes a block or variable together with the nets on its pins. The result counts the segments
// plus the object: nets of 3 and 4 segments give 8. If two pins share a net, removing it through
// the first also clears the second, so it is not counted twice.
int RemoveElement(FBDObjectArray& elements, CFBDObject& object) {
    int removed = 0;
    std::vector<FBDPin*> pins;
    if (CFBDVar* var = AsVar(&object)) {
        pins.push_back(&var->GetPin());
    } else if (CFBDBlock* block = AsBlock(&object)) {
        for (int i = 1; i <= block->GetInputCount(); ++i) pins.push_back(block->GetInputPin(i));
        for (int i = 1; i <= block->GetOutputCount(); ++i) pins.push_back(block->GetOutputPin(i));
    }
    for (FBDPin* pin : pins) {
        if (CFBDLine* line = AsLine(pin->pAttached)) {
            bool present = false;
            // Searched anew for each pin, because RemoveNet shrinks the array.
            for (const auto& e : elements) present = present || e.get() == line;
            if (present) removed += RemoveNet(elements, *line);
        }
        ClearEndPin(*pin);
    }
    if (CFBDVar* var = AsVar(&object)) var->SetKind(kFBDVarUnconnected);
    // Destroys the object if the array holds it, so this must stay behind the last use of its pins
    // and kind.
    EraseElements(elements, {&object});
    return removed + 1;
}

// ---- Consistency ----

bool IsNetConsistent(const FBDObjectArray& elements) {
    // Compares geometry along the links and stops at the first mismatch. Coordinates must match
    // exactly.
    for (const auto& e : elements) {
        if (const CFBDLine* line = AsLine(e.get())) {
            const FBDPoint a = line->GetPosition();
            const FBDPoint b = line->GetEnd();
            // A horizontal segment needs equal y at both ends, a vertical one equal x:
            // (0,10)-(40,12) flagged horizontal fails.
            if (line->IsHorizontal() ? a.y != b.y : a.x != b.x) return false;
            if (const CFBDLine* parent = AsLine(line->GetStartPin().pAttached))
                if (!(parent->GetEnd() == a)) return false;
        } else if (const CFBDVar* var = AsVar(e.get())) {
            if (const CFBDLine* line = AsLine(var->GetPin().pAttached)) {
                // An input variable feeds the net from its right end, while an output variable is
                // reached at its position. Other kinds are not compared.
                if (var->GetKind() == kFBDVarInput && !(line->GetPosition() == var->GetRightEnd())) return false;
                if (var->GetKind() == kFBDVarOutput && !(line->GetEnd() == var->GetPosition())) return false;
            }
        } else if (const CFBDBlock* block = AsBlock(e.get())) {
            // Segments end at a block's inputs and start at its outputs, so the two loops compare
            // opposite ends.
            for (int i = 1; i <= block->GetInputCount(); ++i)
                if (const CFBDLine* line = AsLine(block->GetInputPin(i)->pAttached))
                    if (!(line->GetEnd() == block->GetInputPin(i)->point)) return false;
            for (int i = 1; i <= block->GetOutputCount(); ++i)
                if (const CFBDLine* line = AsLine(block->GetOutputPin(i)->pAttached))
                    if (!(line->GetPosition() == block->GetOutputPin(i)->point)) return false;
        }
    }
    return true;
}

}  // namespace plc

// ---- The objects' net operations ----

namespace plc {

// An unselected segment does not move by itself; it follows selected neighbours or moved pins.
void CFBDLine::MoveBy(int dx, int dy) {
    if (IsSelected()) MoveSelectedLine(*this, dx, dy);
}

// The array owns this object, so the call can destroy it; afterwards only the returned count may
// be used.
int CFBDLine::RemoveFromDiagram(FBDObjectArray& elements) { return RemoveNet(elements, *this); }
int CFBDBlock::RemoveFromDiagram(FBDObjectArray& elements) { return RemoveElement(elements, *this); }
int CFBDVar::RemoveFromDiagram(FBDObjectArray& elements) { return RemoveElement(elements, *this); }

// The object itself records that its outline is shown, while the unselected segments around it get
// the rubber band.
void CFBDObject::SetOutlineWithStretched(bool shown) {
    m_bOutlineShown = shown ? 1 : 0;
    SetStretchedOutlines(*this, shown);
}
// The painter goes unused: showing and hiding only set flags, and nothing is drawn here.
void CFBDLine::ShowOutline(IPainter&) { SetOutlineWithStretched(true); }
void CFBDLine::HideOutline(IPainter&) { SetOutlineWithStretched(false); }
void CFBDBlock::ShowOutline(IPainter&) { SetOutlineWithStretched(true); }
void CFBDBlock::HideOutline(IPainter&) { SetOutlineWithStretched(false); }
void CFBDVar::ShowOutline(IPainter&) { SetOutlineWithStretched(true); }
void CFBDVar::HideOutline(IPainter&) { SetOutlineWithStretched(false); }

}  // namespace plc
