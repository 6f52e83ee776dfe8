/*
 * Creates type records and flattens them for the type file. A new record takes its id from the
 * running compile's counter, while the error type is a single static object outside that
 * numbering. ToImage replaces pointers by ids and lets the form decide what the five general
 * fields mean.
 */
#include "compiler/TypeRecord.h"

#include <new>

#include "compiler/CompilerErrors.h"
#include "compiler/CompilerState.h"
#include "compiler/SymbolNode.h"

namespace plc {
namespace {

// The error type and the nameless node (id 0, kind 0) that owns it.
struct ErrorTypeHolder {
    CSymbolNode owner{""};
    CTypeRecord type{-1, tfError};
    ErrorTypeHolder() {
        type.m_pOwner = &owner;
        owner.m_pType = &type;
    }
};

}  // namespace

CTypeRecord* CTypeRecord::ErrorType() {
    // Built on the first call and kept at one address, which IsError relies on because it compares
    // pointers.
    static ErrorTypeHolder holder;
    return &holder.type;
}

TypeRecordImage CTypeRecord::ToImage() const {
    auto typeIdOf = [](const CTypeRecord* type) { return type ? type->m_nId : 0; };

    TypeRecordImage image;
    image.id = m_nId;
    image.size = m_nSize;
    image.cells = m_nCells;
    image.form = m_nForm;
    image.ownerId = m_pOwner ? m_pOwner->m_nId : 0;
    switch (m_nForm) {
    case tfEnumeration:
        image.fields = {m_pFirstConstant ? m_pFirstConstant->m_nId : 0, m_nHigh, 0, 0, 0};
        break;
    case tfSubrange:
        image.fields = {typeIdOf(m_pBaseType), m_nLow, m_nHigh, 0, 0};
        break;
    case tfArray:
        // An array indexed 1..10 gives its element type id, its index type id, 1, 10 and 10.
        image.fields = {typeIdOf(m_pElementType), typeIdOf(m_pIndexType), m_nLow, m_nHigh, m_nCount};
        break;
    default:  // the other forms use none of the five fields
        break;
    }
    return image;
}

std::unique_ptr<CTypeRecord> NewTypeRecord(int32_t form) {
    std::unique_ptr<CTypeRecord> record;
    try {
        record = std::make_unique<CTypeRecord>(0, form);
    } catch (const std::bad_alloc&) {
        ReportErrorCode(1);
        return nullptr;
    }
    // Taken only once the record exists, so a failed allocation uses up no id.
    record->m_nId = CompilerState::Instance().IdCounters().TakeTypeId();
    return record;
}

}  // namespace plc
