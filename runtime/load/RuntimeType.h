#pragma once
// The runtime's type record: the loader's native form of a 40-byte record of
// "type.o", with the ids of the file turned into references.

#include <cstdint>

#include "objfile/RecordCodec.h"

namespace plc {

class CRuntimeNode;

// The cells of one value stack (cell 0 included): no variable of a project
// may reach beyond them.
constexpr uint32_t kValueCellCount = 16384;

// The basic types that the interpreter's rules name. The first twelve are the
// basic-type slots of the types table, in slot order; a type record carries
// the tag of the basic type it is (DATE has a tag but no slot).
enum BasicType : int32_t {
    btNone = -1,
    btBOOL = 0,
    btINT,
    btDINT,
    btSINT,
    btREAL,
    btTIME,
    btBYTE,
    btWORD,
    btDWORD,
    btFBCALL,
    btANY_NUM,  // the slot holds REAL's record
    btANY_BIT,  // the slot holds DWORD's record
    kBasicTypeSlots,
    btDATE = kBasicTypeSlots,
};

// What GetValue reports for a variable of a type (the value kind of a
// monitored value).
enum ValueKind : int32_t {
    vkInteger = 0,    // INT, DINT, SINT
    vkReal = 1,
    vkBool = 2,
    vkTime = 3,
    vkNone = 4,       // any other type: no readable value
    vkBitString = 5,  // BYTE, WORD, DWORD
};

class CRuntimeType {
public:
    CRuntimeType(int32_t id, int32_t form) : m_nId(id), m_nForm(form) {}
    CRuntimeType(const CRuntimeType&) = delete;
    CRuntimeType& operator=(const CRuntimeType&) = delete;

    // The one error type: id -1, form 0, size 0, cells 0, owned by an empty
    // node. A failed type lookup and the error type id -1 give it.
    static CRuntimeType* ErrorType();

    // A subrange is taken as its base type; every other type as itself.
    const CRuntimeType* Resolved() const { return m_nForm == tfSubrange && m_pBaseType ? m_pBaseType : this; }
    BasicType Basic() const { return Resolved()->m_nBasic; }
    // The value kind of a variable of this type.
    ValueKind Kind() const;
    bool IsReal() const { return Basic() == btREAL; }
    bool IsTime() const { return Basic() == btTIME; }

    int32_t m_nId;
    int32_t m_nSize = 0;
    int32_t m_nCells = 0;  // the cells a variable of the type occupies
    int32_t m_nForm;       // TypeForm
    CRuntimeNode* m_pOwner = nullptr;  // the node that names the type

    CRuntimeNode* m_pFirstConstant = nullptr;  // enumeration
    CRuntimeType* m_pBaseType = nullptr;       // subrange
    CRuntimeType* m_pElementType = nullptr;    // array
    CRuntimeType* m_pIndexType = nullptr;      // array; none when the file lacks it
    int32_t m_nLow = 0;    // subrange: lowest value; array: lowest index
    int32_t m_nHigh = 0;   // enumeration, subrange: highest value; array: highest index
    int32_t m_nCount = 0;  // array: number of elements

    BasicType m_nBasic = btNone;  // set by the loader for the basic types
};

}  // namespace plc
