#pragma once
// A grouping node. Relation 1, a series group: its B link holds a parallel
// chain of two or more branches, its A link what follows the group. Relation
// 2, a parallel group: its A link holds a series chain of two or more
// elements, its B link the next branch below. Groups are never selected.

#include "editors/ladder/LadderNode.h"

namespace plc {

class CLogicNode : public CLadderNode {
public:
    CLogicNode();
    explicit CLogicNode(int32_t relation) : CLogicNode() { m_nRelation = relation; }
    static const CRuntimeClass classRuntime;
    const CRuntimeClass* GetRuntimeClass() const override { return &classRuntime; }
    void Serialize(CArchive& ar) override;
    CellSize CalcSize() override;
    CellSize Layout(CLadderEditorView& view, IPainter& painter) override;
    std::string GenerateST(LadderTextRun& run, int tempIndex) override;
};

// The links between an upper part and the part below it in a parallel
// arrangement: left = the column of both, row = the upper part's row.
void DrawParallelLinks(IPainter& painter, PaintColour colour, int32_t column, int32_t row, CellSize upper,
                       CellSize lower);

}  // namespace plc
