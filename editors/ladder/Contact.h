#pragma once
// A contact: in series (relation 1, A = what follows to its right) or heading
// a branch in parallel (relation 2, B = the next branch below).

#include "editors/ladder/NamedNode.h"

namespace plc {

class CContact : public CNamedNode {
public:
    enum Kind : int32_t { NormallyOpen = 0, Negated = 1 };

    CContact();
    static const CRuntimeClass classRuntime;
    const CRuntimeClass* GetRuntimeClass() const override { return &classRuntime; }
    CellSize CalcSize() override;
    CellSize Layout(CLadderEditorView& view, IPainter& painter) override;
    void DrawValues(CLadderEditorView& view, IPainter& painter) override;
    std::string GenerateST(LadderTextRun& run, int tempIndex) override;

private:
    void Draw(IPainter& painter);
};

}  // namespace plc
