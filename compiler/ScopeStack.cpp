#include "compiler/ScopeStack.h"

#include "compiler/CompilerErrors.h"
#include "compiler/CompilerState.h"
#include "compiler/SymbolTable.h"

namespace plc {

CScopeStack::CScopeStack() = default;

CScopeStack::~CScopeStack() { Clear(); }

bool CScopeStack::Push(CSymbolTable* table) {
    if (m_nDepth + 1 >= kSlotCount) {
        ReportErrorCode(62);
        return false;
    }
    ++m_nDepth;
    m_slots[static_cast<size_t>(m_nDepth)] = table;
    return true;
}

bool CScopeStack::PushOwned(std::unique_ptr<CSymbolTable> table) {
    if (!Push(table.get())) return false;
    m_owned[static_cast<size_t>(m_nDepth)] = std::move(table);
    return true;
}

std::unique_ptr<CSymbolTable> CScopeStack::Pop() {
    if (m_nDepth == 0) return nullptr;
    size_t slot = static_cast<size_t>(m_nDepth);
    m_slots[slot] = nullptr;
    std::unique_ptr<CSymbolTable> owned = std::move(m_owned[slot]);
    --m_nDepth;
    return owned;
}

CSymbolNode* CScopeStack::Lookup(std::string_view name) const {
    for (int32_t slot = m_nDepth; slot >= 0; --slot) {
        CSymbolTable* table = m_slots[static_cast<size_t>(slot)];
        if (CSymbolNode* node = table ? table->Lookup(name) : nullptr) return node;
    }
    return nullptr;
}

CSymbolTable* CScopeStack::Table(int32_t slot) const {
    if (slot < 0 || slot >= kSlotCount) return nullptr;
    return m_slots[static_cast<size_t>(slot)];
}

// Every slot is emptied before any table goes, so no slot ever refers to a
// table destroyed with the node that owned it; then the owned tables go,
// from slot 255 down.
void CScopeStack::Clear() {
    m_slots.fill(nullptr);
    m_nDepth = 0;
    for (int32_t slot = kSlotCount - 1; slot >= 0; --slot) m_owned[static_cast<size_t>(slot)].reset();
}

CSymbolTable* GetScopeTable(int32_t slot) { return CompilerState::Instance().m_scopes.Table(slot); }

}  // namespace plc
