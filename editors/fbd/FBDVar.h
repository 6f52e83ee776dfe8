// A variable box: read by a net at its right end or assigned at its left pin.
#pragma once

#include "editors/fbd/FBDObject.h"

namespace plc {

enum : int {
    kFBDVarUnconnected = 0,
    kFBDVarOutput = 1,  // assigned: a net ends at its left pin
    kFBDVarInput = 2,   // read: a net starts at its right end
};

class CFBDVar : public CFBDObject {
public:
    CFBDVar();
    CFBDVar(int x, int y);

    static const CRuntimeClass classCFBDVar;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCFBDVar; }
    void Serialize(CArchive& ar) override;
    void ClearMarks() override { m_pin.mark = 0; }
    FBDPoint GetPinPoint(int kind, int pin) const override;
    bool HitTest(int x, int y, int& kind, int& pin) const override;
    void MoveBy(int dx, int dy) override;
    FBDRect GetBoundRect() const override;
    bool GetText(std::string& text, int kind, int pin) const override;
    bool SetText(const std::string& text, int kind, int pin) override;
    void PrepareStore() override { PreparePinStore(m_pin); }
    void ResolveLinks(const FBDObjectArray& elements) override;
    std::string GetDataType(int, int) const override { return m_strType; }
    void Layout(const IFBDTextMetric* noteMetric = nullptr) override;
    void Draw(IPainter& painter) override;
    void ShowOutline(IPainter& painter) override;
    void HideOutline(IPainter& painter) override;
    int RemoveFromDiagram(FBDObjectArray& elements) override;
    void DrawOnlineValue(IPainter& painter, const std::string& ownerName, FBDValueBox box,
                         const FBDValueLookup& valueOf) const;
    // The name alone for a global, else owner.name.
    std::string ValueName(const std::string& ownerName) const;

    const std::string& GetName() const { return m_strName; }
    int GetKind() const { return m_nKind; }
    bool SetKind(int kind) { m_nKind = kind; return true; }
    const std::string& GetTypeName() const { return m_strType; }
    void SetTypeName(const std::string& type) { m_strType = type; }
    void SetScopeMark(int mark) { m_nScopeMark = mark; }
    int GetScopeMark() const { return m_nScopeMark; }
    FBDPoint GetRightEnd() const { return m_ptRight; }
    FBDSize GetTextExtent() const { return m_szText; }
    // A read variable's right end after a rename; the attached segment's start follows.
    void FitToName();

    FBDPin& GetPin() { return m_pin; }
    const FBDPin& GetPin() const { return m_pin; }
    int GetDebugId() const { return m_pin.debugId; }
    void SetDebugId(int id) { m_pin.debugId = id; }

private:
    std::string m_strName;
    int m_nKind = kFBDVarUnconnected;
    std::string m_strType;
    FBDPoint m_ptRight;
    FBDSize m_szText{kFBDCharWidth, kFBDCharHeight};
    int m_nStubUnit = 0;
    int m_nRowUnit = 0;
    int m_nScopeMark = 0;
    FBDPin m_pin;
};

}  // namespace plc
