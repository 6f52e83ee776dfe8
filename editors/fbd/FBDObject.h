// The objects of a function block diagram: the common base, the connection
// point record and the small geometry types they share.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Archive.h"

namespace plc {

class IPainter;

struct FBDPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const FBDPoint&, const FBDPoint&) = default;
};

// Right and bottom edges are exclusive.
struct FBDRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const FBDRect&, const FBDRect&) = default;
};

struct FBDSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const FBDSize&, const FBDSize&) = default;
};

// Width and height of a text in the font of the object measured; notes ask it,
// blocks and variables lay out on the fixed metric below.
class IFBDTextMetric {
public:
    virtual ~IFBDTextMetric() = default;
    virtual FBDSize TextExtent(std::string_view gbk) const = 0;
};

// The label font of blocks and variables: every byte 6 wide (a GBK character
// 12), 12 high. Stored pin points and right ends derive from it.
inline constexpr int kFBDCharWidth = 6;
inline constexpr int kFBDCharHeight = 12;
inline int FBDLabelWidth(std::string_view gbk) { return kFBDCharWidth * static_cast<int>(gbk.size()); }

class CFBDObject;

// One connection point.
struct FBDPin {
    FBDPoint point;                       // block pins only
    CFBDObject* pAttached = nullptr;      // segment at the pin / previous or next net element
    int attachedIndex = -1;
    CFBDObject* pFar = nullptr;           // object at the other end of the connection
    int farIndex = -1;
    int farKind = 0;                      // 1 input side, 2 output side, 0 new, -1 removed
    int farNumber = 0;                    // 1-based; 0 new, -1 removed
    int mark = 0;                         // transient, one move step
    int debugId = -1;
};

// Object types.
enum : int {
    kFBDTypeBase = 0,
    kFBDTypeNote = 1,
    kFBDTypeBlock = 2,
    kFBDTypeLine = 3,
    kFBDTypeVar = 4,
};

// Every stored coordinate lies within this magnitude, so no layout sum overflows.
inline constexpr int kFBDMaxCoordinate = 1000000;

using FBDObjectArray = std::vector<std::unique_ptr<CFBDObject>>;

// The value text of a monitored name, for the online display.
using FBDValueLookup = std::function<std::string(const std::string& name)>;
// What the online display draws with: the value font's box of six "A"s.
struct FBDValueBox {
    int width = 0;
    int height = 0;
};

class CFBDObject : public CObject {
public:
    static const CRuntimeClass classCFBDObject;

    CFBDObject();
    CFBDObject(int x, int y);
    ~CFBDObject() override = default;
    CFBDObject(const CFBDObject&) = delete;
    CFBDObject& operator=(const CFBDObject&) = delete;

    const CRuntimeClass* GetRuntimeClass() const override { return &classCFBDObject; }
    void Serialize(CArchive& ar) override;

    virtual void ClearMarks() {}
    virtual bool IsOutlineShown() const { return m_bOutlineShown != 0; }
    virtual void ShowOutline(IPainter&) {}
    virtual void HideOutline(IPainter&) { m_bOutlineShown = 0; }
    virtual FBDPoint GetPinPoint(int kind, int pin) const;
    virtual bool HitTest(int x, int y, int& kind, int& pin) const;
    virtual void MoveBy(int dx, int dy);
    virtual FBDRect GetBoundRect() const { return m_rcBounds; }
    virtual bool GetText(std::string& text, int kind, int pin) const;
    virtual bool SetText(const std::string& text, int kind, int pin);
    virtual int GetType() const { return m_nType; }
    virtual bool IsRubberBand() const { return m_bRubberBand != 0; }
    virtual void SetPosition(int x, int y) { m_ptPos = {x, y}; }
    virtual FBDPoint GetPosition() const { return m_ptPos; }
    virtual bool IsInRect(const FBDRect& rect) const;
    virtual bool Select(bool select);
    virtual void Draw(IPainter&) {}
    virtual bool SetRubberBand(bool on);
    virtual void PrepareStore() {}
    virtual void ResolveLinks(const FBDObjectArray&) {}
    virtual int RemoveFromDiagram(FBDObjectArray&) { return 0; }
    virtual std::string GetDataType(int kind, int pin) const;

    // What a normal draw computes before it paints: size, units, bounds, pin
    // points, right end. Notes measure their text with the metric given.
    virtual void Layout(const IFBDTextMetric* noteMetric = nullptr);

    bool IsSelected() const { return m_bSelected != 0; }
    bool NeedsLayout() const { return m_bNeedsLayout != 0; }
    int GetElementIndex() const { return m_nElementIndex; }
    void SetElementIndex(int index) { m_nElementIndex = index; }
    FBDRect GetBounds() const { return m_rcBounds; }

protected:
    explicit CFBDObject(int type, int x, int y);
    void SerializePosition(CArchive& ar);
    // The outline flag of a block, variable or segment, and with it the
    // outlines of the segments its moves stretch.
    void SetOutlineWithStretched(bool shown);

    FBDPoint m_ptPos{-1, -1};
    FBDRect m_rcBounds;
    int m_bSelected = 0;
    int m_bRubberBand = 0;
    int m_nType = kFBDTypeBase;
    int m_bNeedsLayout = 1;
    int m_bOutlineShown = 1;
    int m_nElementIndex = -1;
};

// A pin's pointers as element indices (-1 for none).
void PreparePinStore(FBDPin& pin);
// A pin's indices as pointers into the element array; an index outside
// -1 ... count-1 is a damaged file.
void ResolvePinLinks(FBDPin& pin, const FBDObjectArray& elements);
// The same for a block's or variable's pin, whose attached element is a segment.
void ResolveEndPinLinks(FBDPin& pin, const FBDObjectArray& elements);

// The 28-byte pin record.
inline constexpr size_t kFBDPinRecordSize = 28;
void SerializePin(CArchive& ar, FBDPin& pin);

// Variables, blocks and lines by type; null for any other object.
class CFBDBlock;
class CFBDVar;
class CFBDLine;
class CFBDNote;
CFBDBlock* AsBlock(CFBDObject* object);
CFBDVar* AsVar(CFBDObject* object);
CFBDLine* AsLine(CFBDObject* object);
const CFBDBlock* AsBlock(const CFBDObject* object);
const CFBDVar* AsVar(const CFBDObject* object);

}  // namespace plc
