// A free comment text on the canvas.
#pragma once

#include "editors/fbd/FBDObject.h"

namespace plc {

// A text box without pins: kind and pin arguments are ignored, since there is only one text to
// read or set.
class CFBDNote : public CFBDObject {
public:
    CFBDNote();
    CFBDNote(int x, int y);

    static const CRuntimeClass classCFBDNote;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCFBDNote; }
    void Serialize(CArchive& ar) override;
    bool GetText(std::string& text, int, int) const override { text = m_strText; return true; }
    // The bounds keep the old text's size until Layout next runs with a metric.
    bool SetText(const std::string& text, int, int) override { m_strText = text; return true; }
    void Layout(const IFBDTextMetric* noteMetric = nullptr) override;
    void Draw(IPainter& painter) override;
    // Sets the flag alone; with no pins there are no segments to stretch along.
    void ShowOutline(IPainter&) override { m_bOutlineShown = 1; }

    const std::string& GetNoteText() const { return m_strText; }
    // What is drawn: the text as a comment.
    std::string GetShownText() const { return "(*" + m_strText + "*)"; }

private:
    // Kept and stored bare; GetShownText adds the comment delimiters on each call.
    std::string m_strText;
};

}  // namespace plc
