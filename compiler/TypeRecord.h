#pragma once
// A type of the compiled program. "type.o" holds these records with every
// reference replaced by an id (RecordCodec.h).

#include <cstdint>
#include <memory>

#include "objfile/RecordCodec.h"

namespace plc {

class CSymbolNode;

class CTypeRecord {
public:
    CTypeRecord(int32_t id, int32_t form) : m_nId(id), m_nForm(form) {}

    // The one error type (id -1, form 0, size 0, cells 0). Every failed type
    // lookup and failed expression yields it; it is never written to a file.
    // Its owner is a nameless node whose own type is the error type.
    static CTypeRecord* ErrorType();

    bool IsError() const { return this == ErrorType(); }

    // The record as the type file holds it.
    TypeRecordImage ToImage() const;

    int32_t m_nId;
    int32_t m_nSize = 0;
    int32_t m_nCells = 0;
    int32_t m_nForm;
    CSymbolNode* m_pOwner = nullptr;  // the node that names the type; none when anonymous

    // Form fields; which ones count depends on the form.
    CSymbolNode* m_pFirstConstant = nullptr;  // enumeration
    CTypeRecord* m_pBaseType = nullptr;       // subrange
    CTypeRecord* m_pElementType = nullptr;    // array
    CTypeRecord* m_pIndexType = nullptr;      // array: its subrange
    int32_t m_nLow = 0;    // subrange: lowest value; array: lowest index
    int32_t m_nHigh = 0;   // enumeration, subrange: highest value; array: highest index
    int32_t m_nCount = 0;  // array: number of elements
};

// A new type record that takes the next type id of the running compile
// (CompilerState::IdCounters). Out of memory reports error 1 and gives none.
// The caller hands it to the node that keeps it (CSymbolNode::AdoptType).
std::unique_ptr<CTypeRecord> NewTypeRecord(int32_t form);

}  // namespace plc
