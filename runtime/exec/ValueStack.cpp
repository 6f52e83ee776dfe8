#include "runtime/exec/ValueStack.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "runtime/exec/RuntimeMessages.h"
#include "runtime/load/RuntimeNode.h"
#include "runtime/load/RuntimeType.h"

namespace plc {
namespace {

// Types nest no deeper than the loader lets them; this only guards the walk.
constexpr int kMaxTypeDepth = 64;

// An aggregate whose parts WriteParts walks (arrays, structures, instances).
bool IsAggregate(const CRuntimeType& type) {
    int32_t form = type.Resolved()->m_nForm;
    return form == tfArray || form == tfStructure || form == tfPou;
}

}  // namespace

double ThroughFloat(double value) {
    if (std::isnan(value)) return static_cast<double>(std::numeric_limits<float>::quiet_NaN());
    // The halfway point between FLT_MAX and the next power of two: from there
    // on a value rounds to infinity.
    constexpr double kRoundsToInfinity = 0x1.ffffffp127;
    double magnitude = std::fabs(value);
    if (magnitude >= kRoundsToInfinity) return std::copysign(std::numeric_limits<double>::infinity(), value);
    if (magnitude > FLT_MAX) return std::copysign(static_cast<double>(FLT_MAX), value);
    return static_cast<double>(static_cast<float>(value));
}

bool CValueStack::Init() {
    m_cells.reset(new (std::nothrow) ValueCell[kCellCount]());
    if (!m_cells) {
        ReportError(reOutOfMemory);
        return false;
    }
    m_nTop = 0;
    m_nFrame = 1;
    for (int i = 0; i < 5; ++i) PushInt(0);
    return true;
}

void CValueStack::Release() {
    m_cells.reset();
    m_nTop = 0;
    m_nFrame = 1;
}

void CValueStack::ReportError(int32_t code) {
    if (m_pErrors) m_pErrors->ReportError(code);
}

bool CValueStack::Reserve(uint32_t count) {
    if (!m_cells) return false;
    if (count > kLastCell - m_nTop) {
        ReportError(reStackOverflow);
        return false;
    }
    return true;
}

bool CValueStack::PushInt(int32_t value) {
    if (!Reserve(1)) return false;
    ValueCell& cell = m_cells[++m_nTop];
    cell.SetInt(value);
    cell.m_flag = 0;
    return true;
}

bool CValueStack::PushReal(float value) {
    if (!Reserve(1)) return false;
    ValueCell& cell = m_cells[++m_nTop];
    cell.SetDouble(static_cast<double>(value));
    cell.m_flag = 0;
    return true;
}

bool CValueStack::PushDefaults(const CRuntimeNode& node) {
    const int32_t cells = node.Cells();
    if (cells <= 0) return true;
    if (!Reserve(static_cast<uint32_t>(cells))) return false;
    WriteDefaults(node, m_nTop + 1);
    m_nTop += static_cast<uint32_t>(cells);
    return true;
}

bool CValueStack::WriteDefaults(const CRuntimeNode& node, uint32_t first) {
    const int32_t cells = node.Cells();
    if (cells <= 0) return true;
    if (!m_cells || first < 1 || first > kLastCell || static_cast<uint32_t>(cells) > kCellCount - first) return false;
    const uint32_t end = first + static_cast<uint32_t>(cells);
    std::memset(static_cast<void*>(&m_cells[first]), 0, static_cast<size_t>(cells) * sizeof(ValueCell));
    WriteParts(*node.m_pType, &node, first, end, 0);
    return true;
}

// Writes what is not zero of one part of the type's cells at first; init is
// the node whose initial value a scalar takes (none for array elements). A
// part that would not fit before end is left out.
void CValueStack::WriteParts(const CRuntimeType& type, const CRuntimeNode* init, uint32_t first, uint32_t end,
                             int depth) {
    if (depth > kMaxTypeDepth || type.m_nCells <= 0 || first >= end ||
        static_cast<uint32_t>(type.m_nCells) > end - first)
        return;
    const CRuntimeType& resolved = *type.Resolved();
    switch (resolved.m_nForm) {
    case tfScalar:
    case tfEnumeration: {
        if (!init) return;  // array elements start at 0 and 0.0, which the zeroed cells hold
        ValueCell& cell = m_cells[first];
        if (resolved.IsReal() || resolved.IsTime())
            cell.SetDouble(ThroughFloat(init->m_initialValue.AsDouble()));
        else if (resolved.m_nForm == tfEnumeration && resolved.Basic() != btBOOL)
            cell.SetInt(0);
        else
            cell.SetInt(init->m_initialValue.Low());  // integer, bit-string, BOOL and DATE values
        return;
    }
    case tfArray: {
        const CRuntimeType* element = resolved.m_pElementType;
        if (!element || element->m_nCells <= 0 || !IsAggregate(*element)) return;
        const uint64_t stride = static_cast<uint64_t>(element->m_nCells);
        for (int64_t i = 0; i < resolved.m_nCount; ++i) {
            const uint64_t at = first + static_cast<uint64_t>(i) * stride;
            if (at + stride > end) return;
            WriteParts(*element, nullptr, static_cast<uint32_t>(at), end, depth + 1);
        }
        return;
    }
    case tfStructure:
    case tfPou: {
        const CRuntimeNode* owner = resolved.m_pOwner;
        if (!owner) return;
        const CRuntimeNode* part = resolved.m_nForm == tfStructure ? owner->m_pFirstMember : owner->m_pFirstParam;
        const uint32_t partsEnd = first + static_cast<uint32_t>(type.m_nCells);
        for (; part; part = part->m_pNext) {
            const int32_t offset = part->CellOffset();
            if (offset < 0 || static_cast<uint32_t>(offset) >= partsEnd - first || !part->m_pType) continue;
            WriteParts(*part->m_pType, part, first + static_cast<uint32_t>(offset), partsEnd, depth + 1);
        }
        return;
    }
    default:
        return;  // functions, FBCALL and the error type occupy no cells
    }
}

uint32_t CValueStack::FirstDifference(const CValueStack& a, const CValueStack& b) {
    if (!a.m_cells || !b.m_cells) return a.m_cells == b.m_cells ? 0 : 1;
    for (uint32_t i = 1; i < kCellCount; ++i)
        if (std::memcmp(&a.m_cells[i], &b.m_cells[i], sizeof(ValueCell)) != 0) return i;
    return 0;
}

}  // namespace plc
