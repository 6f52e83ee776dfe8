#pragma once
// A coil: the root of a rung, assigned the value of the logic on its A link.

#include "editors/ladder/LadderNode.h"

namespace plc {

class CCoil : public CLadderNode {
public:
    enum Kind : int32_t { Plain = 0, Negated = 1, Set = 2, Reset = 3 };

    CCoil();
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

    std::string m_strName = "Coil";
    int32_t m_nKind = Plain;

private:
    void DrawKind(IPainter& painter) const;
};

}  // namespace plc
