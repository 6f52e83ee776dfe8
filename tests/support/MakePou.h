#pragma once
// A function or function-block interface for tests, from its type name and
// port names.

#include <string>
#include <vector>

#include "workspace/PouInterface.h"

namespace plc::test {

inline CPouInterface MakePou(const std::string& type, bool block, const std::vector<std::string>& inputs,
                             const std::vector<std::string>& outputs) {
    CPouInterface pou;
    pou.m_strTypeName = type;
    pou.m_bIsFunctionBlock = block ? 1 : 0;
    for (const std::string& n : inputs) pou.m_inputs.emplace_back().m_strName = n;
    for (const std::string& n : outputs) pou.m_outputs.emplace_back().m_strName = n;
    return pou;
}

}  // namespace plc::test
