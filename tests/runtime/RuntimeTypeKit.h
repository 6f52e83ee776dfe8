#pragma once
// Runtime types and nodes built by hand, for tests of the value stack and the
// name maps that should not depend on the loader: scalars of each basic type,
// arrays, structures, function blocks and programs, and their variables.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "runtime/exec/RuntimeMessages.h"
#include "runtime/load/RuntimeNode.h"
#include "runtime/load/RuntimeType.h"

namespace plc::test {

class RuntimeTypeKit {
public:
    CRuntimeType* Scalar(BasicType basic) {
        CRuntimeType* t = NewType(basic == btBOOL ? tfEnumeration : tfScalar, 1);
        t->m_nBasic = basic;
        return t;
    }
    CRuntimeType* Subrange(CRuntimeType* base, int32_t low, int32_t high) {
        CRuntimeType* t = NewType(tfSubrange, 1);
        t->m_pBaseType = base;
        t->m_nLow = low;
        t->m_nHigh = high;
        return t;
    }
    // Cells: the element count times the element's cells.
    CRuntimeType* Array(CRuntimeType* element, int32_t low, int32_t high) {
        CRuntimeType* t = NewType(tfArray, (high - low + 1) * element->m_nCells);
        t->m_pElementType = element;
        t->m_nLow = low;
        t->m_nHigh = high;
        t->m_nCount = high - low + 1;
        return t;
    }
    // Members at consecutive offsets; cells: the sum of theirs.
    CRuntimeType* Structure(const std::string& name, std::initializer_list<CRuntimeNode*> members) {
        CRuntimeNode* owner = Node(name, nkTypeName, nullptr);
        CRuntimeType* t = NewType(tfStructure, Chain(owner->m_pFirstMember, members));
        t->m_pOwner = owner;
        owner->m_pType = t;
        return t;
    }
    // A function block (or, with kind nkProgram, a program) whose variables
    // lie at consecutive offsets.
    CRuntimeType* Block(const std::string& name, std::initializer_list<CRuntimeNode*> vars,
                        int32_t kind = nkFunctionBlock) {
        CRuntimeNode* owner = Node(name, kind, nullptr);
        CRuntimeType* t = NewType(tfPou, Chain(owner->m_pFirstParam, vars));
        t->m_pOwner = owner;
        owner->m_pType = t;
        owner->m_nParamCells = t->m_nCells;
        return t;
    }
    CRuntimeNode* Program(const std::string& name, std::initializer_list<CRuntimeNode*> vars) {
        return Block(name, vars, nkProgram)->m_pOwner;
    }

    CRuntimeNode* Var(const std::string& name, CRuntimeType* type, int32_t kind = nkLocal) {
        return Node(name, kind, type);
    }
    CRuntimeNode* IntVar(const std::string& name, CRuntimeType* type, int32_t initial, int32_t kind = nkLocal) {
        CRuntimeNode* n = Var(name, type, kind);
        n->m_initialValue.SetInt(initial);
        return n;
    }
    CRuntimeNode* RealVar(const std::string& name, CRuntimeType* type, double initial, int32_t kind = nkLocal) {
        CRuntimeNode* n = Var(name, type, kind);
        n->m_initialValue.SetDouble(initial);
        return n;
    }

    CRuntimeType* Bool() { return Basic(btBOOL); }
    CRuntimeType* Int() { return Basic(btINT); }
    CRuntimeType* Dint() { return Basic(btDINT); }
    CRuntimeType* Real() { return Basic(btREAL); }
    CRuntimeType* Time() { return Basic(btTIME); }
    CRuntimeType* Word() { return Basic(btWORD); }
    CRuntimeType* Date() { return Basic(btDATE); }

private:
    CRuntimeType* Basic(BasicType basic) {
        for (auto& t : m_types)
            if (t->m_nBasic == basic && t->m_nForm != tfSubrange) return t.get();
        return Scalar(basic);
    }
    CRuntimeType* NewType(int32_t form, int32_t cells) {
        m_types.push_back(std::make_unique<CRuntimeType>(static_cast<int32_t>(m_types.size()), form));
        m_types.back()->m_nCells = cells;
        return m_types.back().get();
    }
    CRuntimeNode* Node(const std::string& name, int32_t kind, CRuntimeType* type) {
        m_nodes.push_back(std::make_unique<CRuntimeNode>());
        CRuntimeNode* n = m_nodes.back().get();
        n->m_nId = static_cast<int32_t>(m_nodes.size());
        n->m_strName = name;
        n->m_nKind = kind;
        if (type) n->m_pType = type;
        return n;
    }
    // Chains the parts at consecutive offsets and gives their cells.
    static int32_t Chain(CRuntimeNode*& first, std::initializer_list<CRuntimeNode*> parts) {
        int32_t offset = 0;
        CRuntimeNode* last = nullptr;
        for (CRuntimeNode* part : parts) {
            part->m_value.SetInt(offset);
            offset += part->Cells();
            (last ? last->m_pNext : first) = part;
            last = part;
        }
        return offset;
    }

    std::vector<std::unique_ptr<CRuntimeType>> m_types;
    std::vector<std::unique_ptr<CRuntimeNode>> m_nodes;
};

// Records the codes reported to it.
class RecordingErrors : public IRuntimeErrorSink {
public:
    void ReportError(int32_t code) override { codes.push_back(code); }
    std::vector<int32_t> codes;
};

}  // namespace plc::test
