#pragma once
// The runtime's symbol node: the loader's native form of a 368-byte node
// record, with the ids of the file turned into references. The layout of the
// record is the codec's (RecordCodec.h); this class holds the same fields as
// a program can use them, plus what the runtime keeps of its own (the
// resolved mark, the member table, the built-in function).

#include <cstdint>
#include <string>
#include <vector>

#include "objfile/RecordCodec.h"

namespace plc {

class CRuntimeTable;
class CRuntimeType;
class CValueStack;

// A built-in function's implementation: it works on the top cells of the
// value stack.
using BuiltinFunction = void (*)(CValueStack& stack);

class CRuntimeNode {
public:
    // A fresh node refers to the error type.
    CRuntimeNode();
    // A node whose type is already known.
    explicit CRuntimeNode(CRuntimeType* type) : m_pType(type) {}
    CRuntimeNode(const CRuntimeNode&) = delete;
    CRuntimeNode& operator=(const CRuntimeNode&) = delete;

    // Takes the fields of a decoded record. The type id stays unresolved
    // until the loader resolves it (m_pType then refers to the record).
    void Assign(const SymbolNodeImage& image);
    // Whether a record holds what Assign took from the first one.
    bool SameRecord(const SymbolNodeImage& image) const;

    bool IsPou() const { return m_nKind == nkProgram || m_nKind == nkFunction || m_nKind == nkFunctionBlock; }
    bool IsVariable() const;
    // A variable's or member's cell offset (the value word).
    int32_t CellOffset() const { return m_value.Low(); }
    int32_t Value() const { return m_value.Low(); }
    int32_t ValueHigh() const { return m_value.High(); }
    // The cells of the node's type (0 without a type).
    int32_t Cells() const;

    int32_t m_nId = 0;
    int32_t m_nLevel = 0;
    int32_t m_nOrder = 0;  // an instruction-list label's index
    uint8_t m_bPredefined = 0;
    uint8_t m_bPredefined2 = 0;
    uint8_t m_bGlobal = 0;
    std::string m_strName;  // GBK

    CRuntimeNode* m_pSmaller = nullptr;  // name tree
    CRuntimeNode* m_pGreater = nullptr;
    CRuntimeNode* m_pNext = nullptr;     // chain: parameters, locals, members

    int32_t m_nKind = nkLiteral;  // NodeKind
    RecordValue m_value;          // value and value high (a literal's double across both)
    RecordValue m_initialValue;   // in the declared type's storage form
    CRuntimeType* m_pResultType = nullptr;  // a FUNCTION's

    bool m_bInstructionList = false;
    int32_t m_nParamCount = 0;
    int32_t m_nParamCells = 0;
    CRuntimeNode* m_pFirstParam = nullptr;
    CRuntimeNode* m_pFirstLocal = nullptr;
    CRuntimeTable* m_pPouTable = nullptr;  // owned by the loader
    std::vector<uint8_t> m_code;           // the POU's code stream
    bool m_bHasCode = false;               // a POU without code is never run

    CRuntimeType* m_pType = nullptr;

    // The loader's own: the type id of the record, and whether it has been
    // turned into m_pType (a node met in several files is resolved once).
    int32_t m_nTypeId = 0;
    int32_t m_nPouTableLevel = 0;
    int32_t m_nResultTypeId = 0;
    bool m_bTypeResolved = false;

    // A structure type name's members: their table and the first of their
    // chain, in the order of the member file.
    CRuntimeTable* m_pMemberTable = nullptr;  // owned by the loader
    CRuntimeNode* m_pFirstMember = nullptr;

    // Set when the node is a built-in function: its number (0: not built-in)
    // and its implementation.
    int32_t m_nBuiltin = 0;
    BuiltinFunction m_pfnBuiltin = nullptr;

    // The loader's bookkeeping: the table the node is in, and whether it is
    // in a chain already. A node is in one table and one chain at most.
    CRuntimeTable* m_pInTable = nullptr;
    bool m_bChained = false;
};

}  // namespace plc
