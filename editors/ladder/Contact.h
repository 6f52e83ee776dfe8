#pragma once
// A contact: in series (relation 1, A = what follows to its right) or heading
// a branch in parallel (relation 2, B = the next branch below).

#include "editors/ladder/LadderNode.h"

namespace plc {

class CContact : public CLadderNode {
public:
    enum Kind : int32_t { NormallyOpen = 0, Negated = 1 };

    CContact();
    static const CRuntimeClass classRuntime;
    const CRuntimeClass* GetRuntimeClass() const override { return &classRuntime; }
    void Serialize(CArchive& ar) override;
    CellSize CalcSize() override;
    CellSize Layout(CLadderEditorView& view, IPainter& painter) override;
    void DrawValues(CLadderEditorView& view, IPainter& painter) override;
    std::string GenerateST(LadderTextRun& run, int tempIndex) override;
    std::string GetName() const override { return m_strName; }

    void SetName(const std::string& name) { m_strName = name; }
    int32_t GetKind() const { return m_nKind; }
    void SetKind(int32_t kind) { m_nKind = kind; }

    std::string m_strName = "Contact";
    int32_t m_nKind = NormallyOpen;

private:
    void Draw(IPainter& painter);
};

}  // namespace plc
