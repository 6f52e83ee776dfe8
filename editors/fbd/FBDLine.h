// A horizontal or vertical segment of a net.
#pragma once

#include "editors/fbd/FBDObject.h"

namespace plc {

// The start pin names what precedes the segment towards the net's source; the branches name the
// segments, block or variable that follow. The inherited position is the start point.
class CFBDLine : public CFBDObject {
public:
    CFBDLine();
    CFBDLine(FBDPoint start, FBDPoint end);

    static const CRuntimeClass classCFBDLine;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCFBDLine; }
    void Serialize(CArchive& ar) override;
    void ClearMarks() override;
    void PrepareStore() override;
    void ResolveLinks(const FBDObjectArray& elements) override;
    void Layout(const IFBDTextMetric* noteMetric = nullptr) override;
    void Draw(IPainter& painter) override;
    void MoveBy(int dx, int dy) override;
    void ShowOutline(IPainter& painter) override;
    void HideOutline(IPainter& painter) override;
    int RemoveFromDiagram(FBDObjectArray& elements) override;

    bool IsHorizontal() const { return m_bHorizontal != 0; }
    FBDPoint GetEnd() const { return m_ptEnd; }
    // Leaves orientation and bounds alone. BuildLineChain relies on that to give a zero-length
    // segment a chosen orientation.
    void SetEnd(FBDPoint end) { m_ptEnd = end; }
    FBDPin& GetStartPin() { return m_startPin; }
    const FBDPin& GetStartPin() const { return m_startPin; }
    std::vector<FBDPin>& GetBranches() { return m_branches; }
    const std::vector<FBDPin>& GetBranches() const { return m_branches; }
    // More than one branch: a junction dot at the end point.
    bool HasJunction() const { return m_branches.size() > 1; }
    // Set when a move step has shifted the end, so a second route to the segment does not shift it
    // again.
    int m_bEndShifted = 0;

private:
    // Kept apart from the points, since a zero-length segment may have either orientation.
    int m_bHorizontal = 0;
    FBDPoint m_ptEnd;
    FBDPin m_startPin;
    std::vector<FBDPin> m_branches;
};

}  // namespace plc
