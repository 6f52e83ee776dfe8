#pragma once
// The drawing side of the ladder view, free of any toolkit: the full drawing
// pass onto a painter, the online values, the size queries and limits the
// editing commands use. The Qt view paints through it.

#include <string>

#include "editors/ladder/LadderNode.h"
#include "platform/Painter.h"
#include <functional>

#include "editors/text/PouDoc.h"

namespace plc {

class CLadderEditorDoc;

class CLadderEditorView : public IPouDocView {
public:
    static constexpr int kCellWidth = 100;
    static constexpr int kCellHeight = 40;
    static constexpr int kWireOffset = 25;
    static constexpr int kScrollWidth = 2000;
    static constexpr int kScrollHeight = 5200;
    static constexpr int kBreakpointIcon = 150;
    static constexpr int kStepIcon = 153;
    static constexpr int kIconX = 87;
    static constexpr int kMaxRungWidth = 18;
    static constexpr int kMaxRows = 128;

    explicit CLadderEditorView(CLadderEditorDoc& doc);
    ~CLadderEditorView() override;
    CLadderEditorView(const CLadderEditorView&) = delete;
    CLadderEditorView& operator=(const CLadderEditorView&) = delete;

    CLadderEditorDoc& GetDocument() const { return m_doc; }

    // Lays out and registers every rung; draws those that meet the exposed
    // rectangle, then the values (while editing is not allowed) and the
    // selection mark.
    void OnDraw(IPainter& painter, const PaintRect& exposed);
    void OnDraw(IPainter& painter) { OnDraw(painter, {0, 0, kScrollWidth, kScrollHeight}); }
    // The online values and the step icon over the last drawing, without
    // clearing; the icon square of the previous step rung is left in
    // StaleStepIcon() for the view to repaint.
    void RefreshValues(IPainter& painter);

    int GetLadderWidth() const;
    PaintSize GetTotalSize() const;
    bool CheckLimits() const;
    bool IsBreakpointRung(const CLadderNode* root, int rung) const;

    bool GetGrid() const { return m_bGrid; }
    void SetGrid(bool on) { m_bGrid = on; }
    bool GetStepMarker() const { return m_bStepMarker; }
    void SetStepMarker(bool on) { m_bStepMarker = on; }
    int GetStepRung() const { return m_nStepRung; }
    void SetStepRung(int rung);
    const PaintRect& StaleStepIcon() const { return m_rcStaleStep; }

    // Whether the project may be edited now. The gate is the view's owner's
    // to set; without one, editing is allowed while a service context exists
    // and nothing compiles.
    bool IsEditAllowed() const;
    void SetEditGate(std::function<bool()> gate) { m_gate = std::move(gate); }

    // For the elements: their cells, the value texts of the online display.
    void RegisterCells(int32_t column, int32_t row, int32_t width, int32_t height, CLadderNode* node);
    // name, owner + "." + name or "" by scope 1, 2 or other.
    std::string ValueName(int32_t scope, const std::string& name) const;
    // A port connection by its scope text: "GLOBAL", "LOCAL" or other.
    std::string PortValueName(const std::string& scopeText, const std::string& connection) const;
    std::string ValueText(const std::string& valueName) const;

    // Peer notices from the document; the Qt view repaints on them.
    void OnDocumentUpdate() override {}
    void OnDocumentClosing() override;
    void Redraw() override {}
    void EnterMonitorMode() override {}
    void LeaveMonitorMode() override { m_bStepMarker = false; }
    // The step marker moves to the rung.
    void SetStopLine(int rung) override {
        m_bStepMarker = true;
        SetStepRung(rung);
    }
    void GetCaret(int& line, int& column) const override { line = column = 0; }
    void SetCaret(int, int) override {}
    void GetSavedCaret(int& line, int& column) const override { line = column = 0; }
    void ClampToDocument() override {}
    // Brings the view's frame to the front.
    virtual void ActivateFrame() {}

private:
    void DrawBackground(IPainter& painter, const PaintRect& exposed);
    void DrawRungIcons(IPainter& painter, const CLadderNode& root, int rung, int row);

    CLadderEditorDoc& m_doc;
    bool m_bAttached = true;
    std::function<bool()> m_gate;
    bool m_bGrid = false;
    bool m_bStepMarker = false;
    int m_nStepRung = -1;
    int m_nPrevStepRung = -1;
    PaintRect m_rcStaleStep;
};

}  // namespace plc
