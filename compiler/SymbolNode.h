#pragma once
// One name of the compiled program: a predefined name, literal, type, member,
// variable, POU or label. The node files hold these records with every
// reference replaced by an id (RecordCodec.h).
//
// Ownership: the table a node is inserted into owns the node; a PROGRAM,
// FUNCTION or FUNCTION_BLOCK node owns its POU table and its code; a structure
// type name owns its member table; a node owns the type records it adopted
// (the one it names, and anonymous ones of its declaration). The tree and
// chain links and the type reference never own.

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "objfile/RecordCodec.h"

namespace plc {

class CSymbolTable;
class CTypeRecord;

class CSymbolNode {
public:
    explicit CSymbolNode(std::string_view name, int32_t id = 0);
    virtual ~CSymbolNode();
    CSymbolNode(const CSymbolNode&) = delete;
    CSymbolNode& operator=(const CSymbolNode&) = delete;

    bool IsPou() const { return m_nKind == nkProgram || m_nKind == nkFunction || m_nKind == nkFunctionBlock; }
    int32_t CodeLength() const { return static_cast<int32_t>(m_code.size()); }

    // A literal's double, kept across the value and value-high words.
    void SetValueDouble(double value);
    double ValueDouble() const;

    // Keeps record alive as long as this node; gives the record back (none
    // when record is none).
    CTypeRecord* AdoptType(std::unique_ptr<CTypeRecord> record);
    // A new type record named by this node (owner = this), kept by it.
    // Out of memory reports error 1 and gives none.
    CTypeRecord* NewOwnedType(int32_t form);

    // Appends node at the end of the chain that starts at head. A node that is
    // already in the chain is not appended again (that would close a loop);
    // then the answer is false.
    static bool AppendToChain(CSymbolNode*& head, CSymbolNode* node);

    // The record as the node files hold it: references become ids (the POU
    // table its level), links and carry-nothing words zero.
    SymbolNodeImage ToImage() const;

    int32_t m_nId;
    int32_t m_nLevel = 0;  // the table's level; a POU's scope depth at its header
    int32_t m_nOrder = 0;  // an instruction-list label's index
    bool m_bPredefined = false;
    bool m_bPredefined2 = false;
    bool m_bGlobal = false;  // VAR_GLOBAL and VAR_EXTERNAL variables
    std::string m_strName;   // literals: their source text

    CSymbolNode* m_pSmaller = nullptr;  // tree: smaller names
    CSymbolNode* m_pGreater = nullptr;  // tree: greater or equal names
    CSymbolNode* m_pNext = nullptr;     // chain: parameters, locals, members, FALSE to TRUE

    int32_t m_nKind = nkLiteral;  // NodeKind
    // A literal's value or the low half of its double, a constant's value, a
    // variable's or member's cell offset.
    int32_t m_nValue = 0;
    int32_t m_nValueHigh = 0;  // a literal's high half of its double

    std::unique_ptr<CSymbolTable> m_pMemberTable;  // a structure type name's members
    CSymbolNode* m_pFirstMember = nullptr;         // ... chained in order

    // A variable's or member's initial value: SetInt for the integer and bit
    // types, SetDouble for REAL and TIME, SetBool for BOOL.
    RecordValue m_initialValue;
    CTypeRecord* m_pResultType = nullptr;  // a FUNCTION's; shares the file bytes 316-319

    bool m_bInstructionList = false;  // the POU's body is instruction list
    int32_t m_nParamCount = 0;
    int32_t m_nParamCells = 0;
    CSymbolNode* m_pFirstParam = nullptr;
    CSymbolNode* m_pFirstLocal = nullptr;
    std::unique_ptr<CSymbolTable> m_pPouTable;
    std::vector<uint8_t> m_code;  // the POU's code stream

    CTypeRecord* m_pType = nullptr;  // none, a record kept by some node, or the error type

private:
    std::vector<std::unique_ptr<CTypeRecord>> m_ownedTypes;
};

// for (CSymbolNode* node : NodeChain(first)) walks a chain through m_pNext.
class NodeChain {
public:
    explicit NodeChain(CSymbolNode* first) : m_pFirst(first) {}

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CSymbolNode*;
        using difference_type = std::ptrdiff_t;
        using pointer = CSymbolNode**;
        using reference = CSymbolNode*;

        iterator() = default;
        explicit iterator(CSymbolNode* node) : m_pNode(node) {}
        CSymbolNode* operator*() const { return m_pNode; }
        iterator& operator++() {
            m_pNode = m_pNode->m_pNext;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator&) const = default;

    private:
        CSymbolNode* m_pNode = nullptr;
    };

    iterator begin() const { return iterator(m_pFirst); }
    iterator end() const { return iterator(); }

private:
    CSymbolNode* m_pFirst;
};

}  // namespace plc
