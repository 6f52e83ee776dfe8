// A function or function-block box with its input and output pins.
#pragma once

#include "editors/fbd/FBDObject.h"
#include "workspace/PouInterface.h"

namespace plc {

// Ports and pins run in parallel: m_inputPins[i], m_inputSelected[i] and m_interface.m_inputs[i]
// all describe input i, and the outputs follow the same pattern. Drawing walks the pins and
// indexes the other two without a check, so a change to the port list has to keep all of them the
// same length.
class CFBDBlock : public CFBDObject {
public:
    CFBDBlock();
    CFBDBlock(int x, int y);

    static const CRuntimeClass classCFBDBlock;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCFBDBlock; }
    void Serialize(CArchive& ar) override;
    void ClearMarks() override;
    FBDPoint GetPinPoint(int kind, int pin) const override;
    bool HitTest(int x, int y, int& kind, int& pin) const override;
    void MoveBy(int dx, int dy) override;
    FBDRect GetBoundRect() const override;
    bool GetText(std::string& text, int kind, int pin) const override;
    bool SetText(const std::string& text, int kind, int pin) override;
    bool Select(bool select) override;
    // CFBDDoc::PrepareStore calls this only after numbering every element, so a pin can record its
    // attached object by index.
    void PrepareStore() override;
    // Needs the complete element array, because a link may lead to an element that comes later in
    // it.
    void ResolveLinks(const FBDObjectArray& elements) override;
    std::string GetDataType(int kind, int pin) const override;
    void Layout(const IFBDTextMetric* noteMetric = nullptr) override;
    void Draw(IPainter& painter) override;
    void ShowOutline(IPainter& painter) override;
    void HideOutline(IPainter& painter) override;
    int RemoveFromDiagram(FBDObjectArray& elements) override;
    // Function blocks only: the value of every port beside its pin.
    void DrawOnlineValues(IPainter& painter, const std::string& ownerName, FBDValueBox box,
                          const FBDValueLookup& valueOf) const;
    // The monitored name of a port: instance.port for a global instance,
    // else owner.instance.port.
    std::string PortValueName(const std::string& ownerName, const std::string& port) const;

    void SetInterface(const CPouInterface& pouInterface);
    const CPouInterface& GetInterface() const { return m_interface; }
    // Box size on the fixed label metric.
    void CalcSize();
    bool SetTempName(const std::string& name);
    const std::string& GetTempName() const { return m_strTempName; }
    std::string GetFirstOutputType() const;
    bool IsFunctionBlock() const { return m_interface.m_bIsFunctionBlock != 0; }
    // CFBDDoc::MarkScopes sets this when the online display goes on; a stale value makes
    // PortValueName build the wrong monitored name.
    void SetGlobalInstance(bool global) { m_bGlobalInstance = global ? 1 : 0; }
    bool IsGlobalInstance() const { return m_bGlobalInstance != 0; }

    const std::string& GetTypeName() const { return m_interface.m_strTypeName; }
    const std::string& GetInstanceName() const { return m_interface.m_strInstanceName; }
    int GetInputCount() const { return static_cast<int>(m_inputPins.size()); }
    int GetOutputCount() const { return static_cast<int>(m_outputPins.size()); }
    // 1-based; null outside 1 ... count.
    FBDPin* GetInputPin(int pin);
    // Pin numbers match those FindDebugID returns, so they are one higher than the vector index.
    FBDPin* GetOutputPin(int pin);
    const FBDPin* GetInputPin(int pin) const;
    const FBDPin* GetOutputPin(int pin) const;
    const CPouPort* GetInputPort(int pin) const;
    const CPouPort* GetOutputPort(int pin) const;

    // The n + m + 1 consecutive debug IDs: inputs, outputs, then the block.
    int GetDebugId() const { return m_nDebugId; }
    void AssignDebugIds(int first);
    bool IsInputPinSelected(int pin) const;
    bool IsOutputPinSelected(int pin) const;
    void SelectInputPin(int pin, bool select);
    void SelectOutputPin(int pin, bool select);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetStubUnit() const { return m_nStubUnit; }
    int GetRowUnit() const { return m_nRowUnit; }

private:
    std::string m_strTempName;
    CPouInterface m_interface;
    int m_nStubUnit = 0;
    // Vertical grid of the port rows: the name of port i, counted from 0, is drawn at m_nRowUnit *
    // (2 * i + 1) below the top, so a unit of 8 gives 8, 24, 40.
    int m_nRowUnit = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // The block's own ID, which is the highest of its run; the pin IDs are not stored but counted
    // down from it. With 13 here, two inputs and one output, the inputs are 10 and 11 and the
    // output is 12.
    int m_nDebugId = -1;
    std::vector<FBDPin> m_inputPins;
    std::vector<FBDPin> m_outputPins;
    // One flag per pin; non-zero paints a grey band behind the port name.
    std::vector<int> m_inputSelected;
    std::vector<int> m_outputSelected;
    int m_bGlobalInstance = 0;
};

}  // namespace plc
