#pragma once
// The elements of a ladder rung. A rung is a tree: every element has at most
// two children, its A and B links, and reads only its own relation to decide
// which one it follows:
//
//   coil (rung root), block     A = the logic that drives it
//   contact, relation 1         A = the next element to its right
//   contact, relation 2         B = the next branch below it
//   series group (relation 1)   B = its content, a parallel chain; A = what follows
//   parallel group (relation 2) A = its content, a series chain; B = the next branch
//   comment (rung root)         no links
//
// The same objects carry the layout of the last drawing (area, placed cell,
// parent) and the online display state (scope).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/Archive.h"
#include "platform/Painter.h"

namespace plc {

class CLadderEditorView;

// A cell position with the width available there and the rung it belongs to.
class CCellRect {
public:
    CCellRect() = default;
    CCellRect(int32_t column, int32_t row, int32_t width, int32_t rung)
        : m_nColumn(column), m_nRow(row), m_nWidth(width), m_nRung(rung) {}
    void SetPosition(int32_t value) { m_nColumn = m_nRow = value; }
    bool operator==(const CCellRect&) const = default;

    int32_t m_nColumn = 0;
    int32_t m_nRow = 0;
    int32_t m_nWidth = 0;
    int32_t m_nRung = 0;
};

// A size in cells.
struct CellSize {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const CellSize&) const = default;
};

// The text lines and declarations one text generation run shares.
struct LadderTextRun {
    std::vector<std::string> code;        // every line, each with its CR LF
    std::vector<std::string> temporaries; // "TEMPk : BOOL;\r\n" per index in use
    std::vector<std::string> variables;   // one declaration per variable or instance

    // Appends a declaration unless it is there already, in constant time.
    void AddVariable(const std::string& declaration) {
        if (m_known.insert(declaration).second) variables.push_back(declaration);
    }

private:
    std::unordered_set<std::string> m_known;
};

// How deep a rung may nest: loaded files deeper than this are refused, so
// that no recursive walk over a tree can exhaust the stack. Edits within the
// editor's size limits stay far below it.
constexpr int kMaxLadderDepth = 8192;

class CLadderNode : public CObject {
public:
    enum Type : int32_t { TypeGroup = -1, TypeCoil = 0, TypeContact = 1, TypeBlock = 2, TypeComment = 3 };
    enum Relation : int32_t { Series = 1, Parallel = 2 };
    static constexpr PaintColour kLineColour = 0x00404080;

    ~CLadderNode() override;
    CLadderNode(const CLadderNode&) = delete;
    CLadderNode& operator=(const CLadderNode&) = delete;

    // The archive's class name ("CCoil", ...).
    const char* ClassName() const { return GetRuntimeClass()->m_lpszClassName; }

    // The element's size with its subtree, in cells.
    virtual CellSize CalcSize();
    // Places the element and its subtree from its area, draws it and
    // registers its cells with the view's document; the size it took.
    virtual CellSize Layout(CLadderEditorView& view, IPainter& painter);
    // The online values of the element and its subtree.
    virtual void DrawValues(CLadderEditorView& view, IPainter& painter);
    // Appends the element's lines and gives its value as an expression.
    virtual std::string GenerateST(LadderTextRun& run, int tempIndex);
    // Contact and coil: the variable; block: the instance; else empty.
    virtual std::string GetName() const { return {}; }

    // Text in the element font: alignment 0 centred on (x, y), 1 starting
    // right of x, 2 ending left of x; x and y from the placed cell's corner.
    void DrawText(const std::string& text, int x, int y, int alignment, IPainter& painter) const;
    // The selection mark around the element's cells.
    void DrawFocus(int cellWidth, int cellHeight, IPainter& painter) const;
    bool HitTest(PaintPoint point) const { return m_rcDrawn.Contains(point); }

    // Pre-order into the array, setting the child indices on the way.
    void Flatten(std::vector<CLadderNode*>& array);

    static void AddUnique(const std::string& text, std::vector<std::string>& array);

    int32_t GetType() const { return m_nType; }
    int32_t GetRelation() const { return m_nRelation; }
    void SetRelation(int32_t relation) { m_nRelation = relation; }
    void SetScope(int32_t scope) { m_nScope = scope; }
    int32_t GetRungIndex() const { return m_cell.m_nRung; }
    void SetArea(const CCellRect& area) { m_area = area; }

    // The link the element follows, by its relation; null when the relation
    // follows none (comments, bad relations).
    CLadderNode* Followed() const;

    // Link helpers that keep the parent pointer of the new child right.
    void SetA(std::unique_ptr<CLadderNode> child);
    void SetB(std::unique_ptr<CLadderNode> child);

    int32_t m_nChildA = -1;
    int32_t m_nChildB = -1;
    std::unique_ptr<CLadderNode> m_pA;
    std::unique_ptr<CLadderNode> m_pB;
    CLadderNode* m_pParent = nullptr;
    CCellRect m_area;
    CCellRect m_cell;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nScope = 0;
    PaintColour m_crLine = kLineColour;
    PaintRect m_rcDrawn;
    int32_t m_nType = 0;
    int32_t m_nRelation = 0;

protected:
    explicit CLadderNode(int32_t type, int32_t width, int32_t height);

    // Loading: a stored schema other than 1 is refused, with the message
    // unless quiet.
    static void CheckSchema(CArchive& ar, bool quiet = false);
    // The child indices, and on loading the stored type, which must be the
    // class's own.
    void SerializeLinks(CArchive& ar);
    void SerializeType(CArchive& ar);

    // Lays a child out in the given area, as its parent.
    CellSize LayoutChild(CLadderNode& child, const CCellRect& area, CLadderEditorView& view, IPainter& painter);
    void DrawChildValues(CLadderEditorView& view, IPainter& painter);
    // Top-left pixel of the placed cell.
    PaintPoint Origin() const;
    // Enters every cell from the placed cell over width x height.
    void Register(CLadderEditorView& view, int32_t width, int32_t height);
};

// The element font: fixed pitch, 6 pixels per byte, 12 high.
PaintFont LadderElementFont();

// Pens in the line colour.
PaintPen LadderPen(PaintColour colour, int width);

}  // namespace plc
