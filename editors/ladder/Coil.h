#pragma once
// A coil: the root of a rung, assigned the value of the logic on its A link.

#include "editors/ladder/NamedNode.h"

namespace plc {

class CCoil : public CNamedNode {
public:
    enum Kind : int32_t { Plain = 0, Negated = 1, Set = 2, Reset = 3 };

    CCoil();
    static const CRuntimeClass classRuntime;
    const CRuntimeClass* GetRuntimeClass() const override { return &classRuntime; }
    CellSize CalcSize() override;
    CellSize Layout(CLadderEditorView& view, IPainter& painter) override;
    void DrawValues(CLadderEditorView& view, IPainter& painter) override;
    std::string GenerateST(LadderTextRun& run, int tempIndex) override;

private:
    void DrawKind(IPainter& painter) const;
};

}  // namespace plc
