#pragma once
// The names of the variables of a program instance or of the globals: a map
// from full names ("PROG.x", "PROG.arr[3]", "PROG.t.Q"; globals without the
// program's prefix) to their cells and value kinds, and the names in the
// order of registration. Built before any task thread starts and not changed
// afterwards, so readers need no lock.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "link/MonitoredValueRecord.h"
#include "runtime/load/RuntimeType.h"
#include "runtime/exec/ValueCell.h"

namespace plc {

class CRuntimeNode;
class CValueStack;

struct VariableEntry {
    ValueCell* cell = nullptr;
    ValueKind kind = vkNone;
};

class CVariableMap {
public:
    // How a structure variable is listed: programs give it no entry (its
    // cells are passed over), the globals one entry of kind 4.
    enum class StructureEntry { None, One };

    // At most this many names; registration ends there.
    static constexpr size_t kMaxEntries = 1u << 20;

    explicit CVariableMap(StructureEntry structures) : m_structures(structures) {}

    // Registers node, whose first cell is the cell at index first of stack,
    // under prefix + "." + its name (its name alone without a prefix): a
    // scalar gets one entry; an array one per element ("%s[%d]", kind by the
    // element type, elements one element's cells apart); a function-block
    // instance its variables with its full name as their prefix, each at its
    // own cell offset. False when a cell would lie outside the stack's area
    // or the map is full; what was registered stays.
    bool Register(const CRuntimeNode& node, const std::string& prefix, CValueStack& stack, uint32_t first);

    const VariableEntry* Find(const std::string& name) const;
    // Fills kind, value and flag of record from the variable's cell; false,
    // and record untouched, for a name that is not registered.
    bool GetValue(const std::string& name, MonitoredValueRecord& record) const;
    void ClearChangeFlags();

    const std::vector<std::string>& Names() const { return m_names; }
    void Clear();

private:
    bool Add(std::string name, ValueCell* cell, ValueKind kind);
    bool RegisterAt(const CRuntimeNode& node, const std::string& fullName, CValueStack& stack, uint64_t first,
                    int depth);

    StructureEntry m_structures;
    std::map<std::string, VariableEntry> m_map;
    std::vector<std::string> m_names;
    std::vector<ValueCell*> m_cells;  // every entry's cell, for the flags cleared each cycle
};

// Fills kind, value and flag of record from a cell read as kind: the 32-bit
// integer, the double, one byte 0 or 1, the double of milliseconds, nothing,
// or the text "0x%X" of the integer.
void FillMonitoredValue(const ValueCell& cell, ValueKind kind, MonitoredValueRecord& record);

}  // namespace plc
