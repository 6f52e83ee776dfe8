#pragma once
// A value stack: one area of 16384 value cells, allocated once and never
// grown. Cell 0 is never used; cells 1 to 16383 hold values. Every program
// instance owns one for its variables, its call frames, the parameters and
// temporaries of the POUs it calls and the intermediate values of its
// expressions; the resource owns one more for the global variables.
//
// Top and frame base are cell indices. No push writes outside the area: a
// push that needs a cell beyond cell 16383 reports 76 ("运行栈溢出。") and
// writes nothing.

#include <cstdint>
#include <cstring>
#include <memory>

#include "runtime/exec/ValueCell.h"
#include "runtime/load/RuntimeType.h"

namespace plc {

class CRuntimeNode;
class CRuntimeType;
class IRuntimeErrorSink;

class CValueStack {
public:
    static constexpr uint32_t kCellCount = kValueCellCount;
    static constexpr uint32_t kLastCell = kCellCount - 1;
    static constexpr size_t kAreaBytes = kCellCount * sizeof(ValueCell);  // 147456

    // area: how handles name this stack's cells (Stack for a program's,
    // Globals for the resource's).
    explicit CValueStack(CellArea area = CellArea::Stack) : m_area(area) {}
    ~CValueStack() { Release(); }
    CValueStack(const CValueStack&) = delete;
    CValueStack& operator=(const CValueStack&) = delete;

    // Where codes 1 and 76 are reported; none drops them.
    void SetErrorSink(IRuntimeErrorSink* sink) { m_pErrors = sink; }

    // Allocates and zeroes the area; top cell 0, frame base cell 1, then five
    // integer 0 cells, so the top is cell 5. Without memory: reports 1, false.
    bool Init();
    void Release();
    bool IsReady() const { return m_cells != nullptr; }

    bool PushInt(int32_t value);
    // The float widened to a double: literals and REAL and TIME initial
    // values reach their cells through float precision this way.
    bool PushReal(float value);
    // The cell below becomes the top (never below cell 0).
    void Pop() {
        if (m_nTop > 0) --m_nTop;
    }
    // The next cell made the top, its contents left as they are (the
    // interpreter's pushes, inline); none, with 76 reported, without room.
    ValueCell* PushCell() {
        if (m_cells && m_nTop < kLastCell) return &m_cells[++m_nTop];
        Reserve(1);
        return nullptr;
    }

    uint32_t Top() const { return m_nTop; }
    // False, and nothing moved, for an index outside the area.
    bool SetTop(uint32_t index) {
        if (index > kLastCell) return false;
        m_nTop = index;
        return true;
    }
    uint32_t GetFrame() const { return m_nFrame; }
    // Gives the old frame base; an index outside the area leaves it.
    uint32_t SetFrame(uint32_t index) {
        const uint32_t old = m_nFrame;
        if (index <= kLastCell) m_nFrame = index;
        return old;
    }

    // The five cells of a call frame: 0, frame base, frame base, 0 and the
    // instance-data handle; all five or, without room, none (76).
    bool PushFrame(uint32_t instanceData) {
        if (!m_cells || CallFrame::kCells > kLastCell - m_nTop) return Reserve(CallFrame::kCells);  // false
        const uint32_t base = HandleOf(m_nFrame);
        ValueCell* cells = &m_cells[m_nTop + 1];
        std::memset(static_cast<void*>(cells), 0, CallFrame::kCells * sizeof(ValueCell));
        cells[CallFrame::kCallerFrame].SetHandle(base);
        cells[CallFrame::kRestoreFrame].SetHandle(base);
        cells[CallFrame::kInstanceData].SetHandle(instanceData);
        m_nTop += CallFrame::kCells;
        return true;
    }

    // The initial cells of one variable: exactly the cell count of its type,
    // each part at its own offset (see WriteDefaults); without room for all
    // of them reports 76 and pushes none.
    bool PushDefaults(const CRuntimeNode& node);

    // Writes the initial cells of node at first..first+cells-1 without moving
    // the top: the cells are zeroed, then every scalar part gets its value: a
    // scalar its initial value (REAL and TIME through float precision), an
    // array's elements 0 (structure and instance elements their members'
    // initial values), a structure's members and an instance's variables
    // their own initial cells at their cell offsets. False, and nothing
    // written, when the cells do not fit in the area.
    bool WriteDefaults(const CRuntimeNode& node, uint32_t first);

    // The cell at an index; none for cell 0 and outside the area.
    ValueCell* Cell(uint32_t index) {
        return index - 1 < kLastCell && m_cells ? &m_cells[index] : nullptr;
    }
    const ValueCell* Cell(uint32_t index) const {
        return index - 1 < kLastCell && m_cells ? &m_cells[index] : nullptr;
    }
    ValueCell* TopCell() { return Cell(m_nTop); }

    // The first cell (1 to 16383) whose value or flag differs between two
    // stacks; 0 when none does (two stacks without cells are the same).
    static uint32_t FirstDifference(const CValueStack& a, const CValueStack& b);

    CellArea Area() const { return m_area; }
    uint32_t HandleOf(uint32_t index) const { return MakeHandle(m_area, index); }
    // The cell a handle names when it names this stack's area; else none.
    ValueCell* CellOf(uint32_t handle) {
        return HandleArea(handle) == m_area ? Cell(HandleIndex(handle)) : nullptr;
    }

    void ReportError(int32_t code);

private:
    // Room for count more cells above the top; reports 76 when there is none.
    bool Reserve(uint32_t count);
    void WriteParts(const CRuntimeType& type, const CRuntimeNode* init, uint32_t first, uint32_t end, int depth);

    CellArea m_area;
    std::unique_ptr<ValueCell[]> m_cells;
    uint32_t m_nTop = 0;
    uint32_t m_nFrame = 1;
    IRuntimeErrorSink* m_pErrors = nullptr;
};

// The value a REAL or TIME literal or initial value keeps after passing
// through 32-bit float precision (out-of-range values become infinities).
double ThroughFloat(double value);

}  // namespace plc
