#pragma once
// What a coil and a contact share: the variable they stand for, their kind,
// one cell, and the record both store (links, name, kind, type and
// relation, size).

#include <string>
#include <utility>

#include "editors/ladder/LadderNode.h"

namespace plc {

class CNamedNode : public CLadderNode {
public:
    void Serialize(CArchive& ar) override;
    std::string GetName() const override { return m_strName; }

    void SetName(const std::string& name) { m_strName = name; }
    int32_t GetKind() const { return m_nKind; }
    void SetKind(int32_t kind) { m_nKind = kind; }

    std::string m_strName;
    int32_t m_nKind = 0;

protected:
    CNamedNode(int32_t type, std::string name) : CLadderNode(type, 1, 1), m_strName(std::move(name)) {}
};

}  // namespace plc
