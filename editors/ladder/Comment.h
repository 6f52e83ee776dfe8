#pragma once
// A comment rung: text in a font and colour of its own, drawn as "(*text*)".

#include "editors/ladder/LadderNode.h"

namespace plc {

// A font as ladder files store it.
struct LadderFont {
    int32_t height = -16;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 134;
    uint8_t outPrecision = 3;
    uint8_t clipPrecision = 2;
    uint8_t quality = 1;
    uint8_t pitchAndFamily = 2;
    std::string face = "宋体";
    bool operator==(const LadderFont&) const = default;
};

class CComment : public CLadderNode {
public:
    CComment();
    static const CRuntimeClass classRuntime;
    const CRuntimeClass* GetRuntimeClass() const override { return &classRuntime; }
    void Serialize(CArchive& ar) override;
    CellSize CalcSize() override;
    CellSize Layout(CLadderEditorView& view, IPainter& painter) override;
    std::string GenerateST(LadderTextRun& run, int tempIndex) override;

    LadderFont m_font;
    std::string m_strText;
    PaintColour m_crText = 0x00FF00;
};

}  // namespace plc
