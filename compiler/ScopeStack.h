#pragma once
// The compiler's stack of scopes: 256 slots of tables and the current depth.
// Slot 0 is never used; the first push fills slot 1. A name is looked up from
// the current depth down to slot 0, and the first table that has it answers.
//
// A slot either borrows its table (a POU table, which its node owns) or owns
// it (the tables of the compile itself). Clearing empties the slots from 255
// down to 0 and destroys the owned tables.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace plc {

class CSymbolNode;
class CSymbolTable;

class CScopeStack {
public:
    static constexpr int32_t kSlotCount = 256;

    CScopeStack();
    ~CScopeStack();
    CScopeStack(const CScopeStack&) = delete;
    CScopeStack& operator=(const CScopeStack&) = delete;

    // Depth + 1 and the table in that slot. When all 255 slots are taken,
    // reports error 62 and pushes nothing (an owned table is then destroyed).
    bool Push(CSymbolTable* table);
    bool PushOwned(std::unique_ptr<CSymbolTable> table);

    // Clears the slot of the current depth and goes one down. Gives back the
    // table when the slot owned it, else none. Nothing happens at depth 0.
    std::unique_ptr<CSymbolTable> Pop();

    // The first node of that name from the current depth down; none.
    CSymbolNode* Lookup(std::string_view name) const;

    int32_t Depth() const { return m_nDepth; }
    CSymbolTable* Current() const { return m_slots[static_cast<size_t>(m_nDepth)]; }
    // The table in a slot; none for an empty slot or a slot out of range.
    CSymbolTable* Table(int32_t slot) const;

    void Clear();

private:
    int32_t m_nDepth = 0;
    std::array<CSymbolTable*, kSlotCount> m_slots{};
    std::array<std::unique_ptr<CSymbolTable>, kSlotCount> m_owned;
};

}  // namespace plc
