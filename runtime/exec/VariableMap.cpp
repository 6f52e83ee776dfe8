/*
 * Walks a variable's type to give its cells dotted and indexed names, then answers lookups by name
 * from the live cells. Registration recurses through function-block instances, and the entries go
 * through one insertion step that keeps the map, the name list and the cell list in agreement. The
 * entries hold raw pointers into the stack's area, so the stack must be initialised before
 * registration and neither released nor initialised again while the map is in use.
 */
#include "runtime/exec/VariableMap.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/Bytes.h"
#include "runtime/load/RuntimeNode.h"
#include "runtime/exec/ValueStack.h"

namespace plc {
namespace {

constexpr int kMaxNesting = 64;  // instances inside instances; the loader allows fewer

}  // namespace

void FillMonitoredValue(const ValueCell& cell, ValueKind kind, MonitoredValueRecord& record) {
    record.kind = static_cast<uint32_t>(kind);
    record.flag = cell.m_flag;
    // Kinds that fill only part of the value leave the rest zero, so no bytes of an earlier
    // reading remain.
    std::memset(record.value, 0, sizeof record.value);
    switch (kind) {
    case vkInteger:
        PutLeInt32(record.value, cell.GetInt());
        break;
    case vkReal:
    case vkTime: {
        const uint64_t bits = std::bit_cast<uint64_t>(cell.GetDouble());
        PutLe32(record.value, static_cast<uint32_t>(bits));
        PutLe32(record.value + 4, static_cast<uint32_t>(bits >> 32));
        break;
    }
    case vkBool:
        record.value[0] = cell.GetInt() != 0 ? 1 : 0;
        break;
    case vkBitString:
        std::snprintf(reinterpret_cast<char*>(record.value), sizeof record.value, "0x%X",
                      static_cast<unsigned>(cell.GetInt()));
        break;
    case vkNone:
        break;
    }
}

bool CVariableMap::Register(const CRuntimeNode& node, const std::string& prefix, CValueStack& stack,
                            uint32_t first) {
    std::string fullName = prefix.empty() ? node.m_strName : prefix + "." + node.m_strName;
    return RegisterAt(node, fullName, stack, first, 0);
}

bool CVariableMap::RegisterAt(const CRuntimeNode& node, const std::string& fullName, CValueStack& stack,
                              uint64_t first, int depth) {
    // The index is 64 bits wide so that adding offsets cannot wrap past this check, and the
    // narrowing cast below loses nothing.
    if (depth > kMaxNesting || first > CValueStack::kLastCell) return false;
    const CRuntimeType& type = node.m_pType ? *node.m_pType->Resolved() : *CRuntimeType::ErrorType();
    ValueCell* cell = stack.Cell(static_cast<uint32_t>(first));
    switch (type.m_nForm) {
    case tfArray: {
        const CRuntimeType* element = type.m_pElementType ? type.m_pElementType : CRuntimeType::ErrorType();
        const uint64_t stride = element->m_nCells > 0 ? static_cast<uint64_t>(element->m_nCells) : 0;
        const ValueKind kind = element->Kind();
        for (int64_t index = type.m_nLow; index <= type.m_nHigh; ++index) {
            // With bounds 3..5, first cell 10 and a stride of 2, index 5 lands on cell 10 + 2 * 2
            // = 14. Elements that are structures or instances are not descended into.
            const uint64_t at = first + static_cast<uint64_t>(index - type.m_nLow) * stride;
            ValueCell* elementCell = at <= CValueStack::kLastCell ? stack.Cell(static_cast<uint32_t>(at)) : nullptr;
            if (!elementCell) return false;
            if (!Add(fullName + "[" + std::to_string(index) + "]", elementCell, kind)) return false;
        }
        return true;
    }
    case tfStructure:
        // Success rather than failure, so the variables after the structure in an instance are
        // still registered.
        if (m_structures == StructureEntry::None) return true;
        return cell && Add(fullName, cell, vkNone);
    case tfPou: {
        const CRuntimeNode* owner = type.m_pOwner;
        for (const CRuntimeNode* part = owner ? owner->m_pFirstParam : nullptr; part; part = part->m_pNext) {
            // Must come before the cast below, which would turn a negative offset into a huge
            // unsigned one.
            if (part->CellOffset() < 0) return false;
            if (!RegisterAt(*part, fullName + "." + part->m_strName, stack,
                            first + static_cast<uint64_t>(part->CellOffset()), depth + 1))
                return false;
        }
        return true;
    }
    default:
        return cell && Add(fullName, cell, type.Kind());
    }
}

bool CVariableMap::Add(std::string name, ValueCell* cell, ValueKind kind) {
    if (m_map.size() >= kMaxEntries) return false;
    // The name is copied here because the list still needs it. A duplicate name keeps its first
    // cell, adds nothing to the lists and still counts as success.
    auto [it, inserted] = m_map.emplace(name, VariableEntry{cell, kind});
    if (inserted) {
        m_names.push_back(std::move(name));
        m_cells.push_back(cell);
    }
    return true;
}

const VariableEntry* CVariableMap::Find(const std::string& name) const {
    auto it = m_map.find(name);
    return it != m_map.end() ? &it->second : nullptr;
}

bool CVariableMap::GetValue(const std::string& name, MonitoredValueRecord& record) const {
    const VariableEntry* entry = Find(name);
    if (!entry) return false;
    FillMonitoredValue(*entry->cell, entry->kind, record);
    return true;
}

void CVariableMap::ClearChangeFlags() {
    for (ValueCell* cell : m_cells) cell->m_flag = 0;
}

void CVariableMap::Clear() {
    m_map.clear();
    m_names.clear();
    m_cells.clear();
}

}  // namespace plc
