/*
 * Copies a decoded node record into the runtime's node and later tells whether another record of
 * the same node agrees with it. Only plain fields are copied: tree links, chains and the resolved
 * type stay as they were, for the loader to fill in.
 */
#include "runtime/load/RuntimeNode.h"

#include "runtime/load/RuntimeType.h"

namespace plc {

CRuntimeNode::CRuntimeNode() : CRuntimeNode(CRuntimeType::ErrorType()) {}

void CRuntimeNode::Assign(const SymbolNodeImage& image) {
    m_nId = image.id;
    m_nLevel = image.level;
    m_nOrder = image.order;
    m_bPredefined = image.predefined;
    m_bPredefined2 = image.predefined2;
    m_bGlobal = image.global;
    m_strName = image.name;
    m_nKind = image.kind;
    m_value = image.value;
    m_initialValue = image.initial;
    // Any nonzero byte becomes true, so SameRecord must reduce its side the same way: records
    // holding 1 and 2 here count as equal.
    m_bInstructionList = image.instructionList != 0;
    m_nParamCount = image.paramCount;
    m_nParamCells = image.paramCells;
    m_nPouTableLevel = image.pouTableLevel;
    m_nResultTypeId = image.ResultTypeId();
    m_nTypeId = image.typeId;
}

// Works after type resolution too, since m_nTypeId keeps the file's id; changing a copied field
// after Assign would make an identical record differ.
bool CRuntimeNode::SameRecord(const SymbolNodeImage& image) const {
    return m_nId == image.id && m_nLevel == image.level && m_nOrder == image.order &&
           m_bPredefined == image.predefined && m_bPredefined2 == image.predefined2 && m_bGlobal == image.global &&
           m_strName == image.name && m_nKind == image.kind && m_value == image.value &&
           m_initialValue == image.initial && m_bInstructionList == (image.instructionList != 0) &&
           m_nParamCount == image.paramCount && m_nParamCells == image.paramCells &&
           m_nPouTableLevel == image.pouTableLevel && m_nTypeId == image.typeId;
}

bool CRuntimeNode::IsVariable() const {
    switch (m_nKind) {
    case nkMember:
    case nkGlobal:
    case nkExternal:
    case nkFunctionResult:
    case nkFunctionLocal:
    case nkFunctionInput:
    case nkInput:
    case nkLocal:
    case nkOutput:
    case nkTemp:
        return true;
    // A kind not listed above, such as nkLiteral, is no variable.
    default:
        return false;
    }
}

// Until the type is resolved, a default-constructed node answers with the error type's cells.
int32_t CRuntimeNode::Cells() const { return m_pType ? m_pType->m_nCells : 0; }

}  // namespace plc
