#pragma once
// A function-block call between a coil and its logic: the logic drives the
// first input, the first output is the block's value in the rung.

#include <vector>

#include "editors/ladder/LadderNode.h"
#include "workspace/VarDef.h"

namespace plc {

// A block's definition: its type, its instance and its ports. The first input
// and the first output play the enable role (EN, ENO).
class CFBDefine {
public:
    std::string m_strTypeName;
    std::string m_strInstanceName;
    std::vector<CVarDef> m_inputs;
    std::vector<CVarDef> m_outputs;
    std::vector<CVarDef> m_others;  // stored and copied, never filled by the editor
    bool operator==(const CFBDefine& other) const;
};

// A port or variable record with its name, type and connection.
CVarDef MakePort(const std::string& name, const std::string& type, const std::string& connection = {});

class CBlock : public CLadderNode {
public:
    CBlock();
    static const CRuntimeClass classRuntime;
    const CRuntimeClass* GetRuntimeClass() const override { return &classRuntime; }
    void Serialize(CArchive& ar) override;
    CellSize CalcSize() override;
    CellSize Layout(CLadderEditorView& view, IPainter& painter) override;
    void DrawValues(CLadderEditorView& view, IPainter& painter) override;
    std::string GenerateST(LadderTextRun& run, int tempIndex) override;
    std::string GetName() const override { return m_define.m_strInstanceName; }

    // height = max(2, max(inputs, outputs) / 2 + 1).
    void UpdateHeight();
    // Each port wired to a local variable gets the scope text "LOCAL", to a
    // global one "GLOBAL"; others keep theirs.
    void UpdatePortScopes(const std::vector<CVarDef>& locals, const std::vector<CVarDef>& globals);

    CFBDefine m_define;

private:
    void Draw(IPainter& painter);
};

}  // namespace plc
