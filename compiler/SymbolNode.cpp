/*
 * Moves one named symbol between its in-memory form and the flat image the node files hold. A
 * double is split across two 32-bit words by way of RecordValue, and type records go into the
 * node's own list so that raw pointers to them stay valid as long as the node. ToImage turns
 * pointers into ids and picks, by the node's role, what the shared words carry.
 */
#include "compiler/SymbolNode.h"

#include <new>

#include "compiler/CompilerErrors.h"
#include "compiler/SymbolTable.h"
#include "compiler/TypeRecord.h"

namespace plc {

CSymbolNode::CSymbolNode(std::string_view name, int32_t id) : m_nId(id), m_strName(name) {}

CSymbolNode::~CSymbolNode() = default;

void CSymbolNode::SetValueDouble(double value) {
    // The double 1.0 has the bits 0x3FF0000000000000, so m_nValue becomes 0 and m_nValueHigh
    // 0x3FF00000.
    RecordValue bytes;
    bytes.SetDouble(value);
    m_nValue = bytes.Low();
    m_nValueHigh = bytes.High();
}

double CSymbolNode::ValueDouble() const {
    RecordValue bytes;
    bytes.SetLow(m_nValue);
    bytes.SetHigh(m_nValueHigh);
    return bytes.AsDouble();
}

CTypeRecord* CSymbolNode::AdoptType(std::unique_ptr<CTypeRecord> record) {
    if (!record) return nullptr;
    try {
        // If the list cannot grow, record still holds the object and frees it on return.
        m_ownedTypes.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        ReportErrorCode(1);
        return nullptr;
    }
    return m_ownedTypes.back().get();
}

CTypeRecord* CSymbolNode::NewOwnedType(int32_t form) {
    std::unique_ptr<CTypeRecord> record = NewTypeRecord(form);
    if (!record) return nullptr;
    record->m_pOwner = this;
    return AdoptType(std::move(record));
}

bool CSymbolNode::AppendToChain(CSymbolNode*& head, CSymbolNode* node) {
    if (!node || node->m_pNext) return false;  // a node with a successor belongs to a chain already
    CSymbolNode** link = &head;
    // Walking links instead of nodes lets one assignment fill both an empty head and the tail's
    // m_pNext. The comparison catches a node that is already the tail, whose own m_pNext is null.
    for (; *link; link = &(*link)->m_pNext)
        if (*link == node) return false;
    *link = node;
    return true;
}

SymbolNodeImage CSymbolNode::ToImage() const {
    auto idOf = [](const CSymbolNode* node) { return node ? node->m_nId : 0; };
    auto typeIdOf = [](const CTypeRecord* type) { return type ? type->m_nId : 0; };

    SymbolNodeImage image;
    image.id = m_nId;
    image.level = m_nLevel;
    image.order = m_nOrder;
    image.predefined = m_bPredefined ? 1 : 0;
    image.predefined2 = m_bPredefined2 ? 1 : 0;
    image.global = m_bGlobal ? 1 : 0;
    image.name = m_strName;
    image.kind = m_nKind;
    if (m_pMemberTable) {  // a structure type name: its member table carries nothing, then its first member
        image.value.SetInt(0);
        image.value.SetHigh(idOf(m_pFirstMember));
    } else {
        image.value.SetLow(m_nValue);
        image.value.SetHigh(m_nValueHigh);
    }
    image.initial = m_initialValue;
    // Must follow the copy of m_initialValue, because a function's result type id replaces its
    // high word.
    if (m_nKind == nkFunction) image.initial.SetHigh(typeIdOf(m_pResultType));
    image.instructionList = m_bInstructionList ? 1 : 0;
    image.paramCount = m_nParamCount;
    image.paramCells = m_nParamCells;
    image.firstParamId = idOf(m_pFirstParam);
    image.firstLocalId = idOf(m_pFirstLocal);
    image.pouTableLevel = m_pPouTable ? m_pPouTable->m_nLevel : 0;
    image.codeLength = CodeLength();
    image.typeId = typeIdOf(m_pType);
    return image;
}

}  // namespace plc
