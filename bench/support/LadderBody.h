#pragma once
// A generated ladder body for the benchmarks: rung i is a coil "t<i>" fed by
// a series group of two branches (a contact "a<i>", and a parallel group of
// "b<i>" and "c<i>" in series), then a contact "d<i>"; every tenth rung has
// a TON block before its coil.

#include <memory>
#include <string>

#include "editors/ladder/Block.h"
#include "editors/ladder/Coil.h"
#include "editors/ladder/Contact.h"
#include "editors/ladder/LogicNode.h"

namespace plc::bench {

inline std::unique_ptr<CLadderNode> MakeContact(const std::string& name, int relation,
                                                std::unique_ptr<CLadderNode> a = nullptr,
                                                std::unique_ptr<CLadderNode> b = nullptr) {
    auto c = std::make_unique<CContact>();
    c->SetName(name);
    c->SetRelation(relation);
    c->SetA(std::move(a));
    c->SetB(std::move(b));
    return c;
}

inline std::unique_ptr<CLadderNode> MakeRung(int i) {
    std::string n = std::to_string(i);
    auto parallel = std::make_unique<CLogicNode>(CLadderNode::Parallel);
    parallel->SetA(MakeContact("b" + n, 1, MakeContact("c" + n, 1)));
    auto series = std::make_unique<CLogicNode>(CLadderNode::Series);
    series->SetB(MakeContact("a" + n, 2, nullptr, std::move(parallel)));
    series->SetA(MakeContact("d" + n, 1));
    std::unique_ptr<CLadderNode> logic = std::move(series);
    if (i % 10 == 0) {
        auto block = std::make_unique<CBlock>();
        block->SetRelation(1);
        block->m_define.m_strInstanceName = "fb" + n;
        block->m_define.m_strTypeName = "TON";
        block->m_define.m_inputs = {MakePort("EN", "BOOL"), MakePort("IN", "BOOL", "x"), MakePort("PT", "TIME", "t")};
        block->m_define.m_outputs = {MakePort("ENO", "BOOL"), MakePort("Q", "BOOL", "q" + n)};
        block->SetA(std::move(logic));
        logic = std::move(block);
    }
    auto coil = std::make_unique<CCoil>();
    coil->SetName("t" + n);
    coil->SetRelation(1);
    coil->SetA(std::move(logic));
    return coil;
}

}  // namespace plc::bench
