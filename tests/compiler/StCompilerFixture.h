#pragma once
// A compiler over a clean compiler state for each test, with helpers to
// compile texts and to look at what they declared and emitted.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/CompilerErrors.h"
#include "compiler/StCompiler.h"
#include "compiler/SymbolNode.h"
#include "compiler/SymbolTable.h"
#include "compiler/TypeRecord.h"
#include "platform/Gbk.h"
#include "support/Disassembler.h"
#include "CompilerFixture.h"

namespace plc::test {

class StCompilerFixture : public CompilerFixture {
protected:
    void SetUp() override {
        CompilerFixture::SetUp();
        compiler = std::make_unique<CStCompiler>(&counters);
        ASSERT_TRUE(compiler->Init());
    }
    void TearDown() override {
        compiler.reset();
        CompilerFixture::TearDown();
    }

    // A fresh compile with nothing recorded, for tables of cases.
    void Restart() {
        TearDown();
        sink.lines.clear();
        SetUp();
    }

    // Compiles a text as the compile service hands program texts over:
    // ending in character 127.
    CSymbolNode* CompileText(const std::string& text) { return compiler->CompileProgram(text + "\x7f", false); }
    bool CompileLibraryText(const std::string& text) { return compiler->CompileLibrary(text + "\x7f", false); }

    // "PROGRAM p" on line 0, the declarations on line 1, the body from line 2.
    CSymbolNode* CompileBody(const std::string& declarations, const std::string& body) {
        return CompileText("PROGRAM p\n" + declarations + "\n" + body + "\nEND_PROGRAM\n");
    }

    static CSymbolTable* Table(int32_t slot) { return CStCompiler::GetScopeTable(slot); }
    static CSymbolNode* Global(const std::string& name) { return Table(CStCompiler::slotGlobals)->Lookup(name); }
    static CSymbolNode* TypeNode(const std::string& name) { return Table(CStCompiler::slotTypes)->Lookup(name); }
    static CSymbolNode* ProgramNode(const std::string& name) { return Table(CStCompiler::slotPrograms)->Lookup(name); }
    static CSymbolNode* Constant(const std::string& text) { return Table(CStCompiler::slotConstants)->Lookup(text); }
    static CTypeRecord* Std(StandardType slot) { return Table(CStCompiler::slotTypes)->StandardTypeRecord(slot); }

    // A POU of the programs or the types table, and a name of its own table.
    static CSymbolNode* Pou(const std::string& name) {
        CSymbolNode* node = ProgramNode(name);
        return node ? node : TypeNode(name);
    }
    static CSymbolNode* Var(const std::string& pou, const std::string& name) {
        CSymbolNode* node = Pou(pou);
        return node && node->m_pPouTable ? node->m_pPouTable->Lookup(name) : nullptr;
    }

    // The id of a name of the program "p" (or of a global, a POU or a type),
    // and of a literal's constant node; -1 when there is none.
    static int32_t Id(const std::string& name) {
        CSymbolNode* node = Var("p", name);
        if (!node) node = Global(name);
        if (!node) node = Pou(name);
        return node ? node->m_nId : -1;
    }
    static int32_t Lit(const std::string& text) {
        CSymbolNode* node = Constant(text);
        return node ? node->m_nId : -1;
    }

    static const std::vector<uint8_t>& Code(const std::string& pou) {
        static const std::vector<uint8_t> none;
        CSymbolNode* node = Pou(pou);
        return node ? node->m_code : none;
    }

    // The codes of the errors reported so far, in order, read back from
    // their messages on the error tab (codes sharing a message give the
    // first of them).
    std::vector<int32_t> ErrorCodes() const {
        std::vector<int32_t> codes;
        for (const auto& line : sink.lines) {
            if (line.tab != kTabError) continue;
            for (int32_t code = 0; code <= 91; ++code)
                if (line.text == ErrorMessage(code)) {
                    codes.push_back(code);
                    break;
                }
        }
        return codes;
    }
    bool Reported(int32_t code) const {
        for (int32_t c : ErrorCodes())
            if (c == code) return true;
        return false;
    }

    // The error tab as UTF-8, for messages.
    std::string Errors() const { return GbkToUtf8Lossy(sink.Tab(kTabError)); }

    // The stream as text with the names of the program "p", for messages.
    static std::string Show(const std::vector<uint8_t>& code) {
        return FormatStream(code, [](int32_t id) {
            std::string found;
            for (int32_t slot : {CStCompiler::slotGlobals, CStCompiler::slotConstants, CStCompiler::slotTypes,
                                 CStCompiler::slotPrograms}) {
                Table(slot)->ForEachPreOrder([&](CSymbolNode& n) {
                    if (n.m_nId == id && found.empty()) found = n.m_strName;
                });
            }
            if (CSymbolNode* p = Pou("p"); found.empty() && p && p->m_pPouTable)
                p->m_pPouTable->ForEachPreOrder([&](CSymbolNode& n) {
                    if (n.m_nId == id) found = n.m_strName;
                });
            return found;
        });
    }

    std::unique_ptr<CStCompiler> compiler;
};

// Where the reader continues after following the offset in the word at
// `at`: the word in front of the designated address, and the word there.
struct JumpLanding {
    std::optional<int32_t> current;
    std::optional<int32_t> next;
};
inline JumpLanding Follow(const std::vector<uint8_t>& code, uint32_t at) {
    std::optional<int32_t> d = StreamWordAt(code, at);
    if (!d) return {};
    int64_t target = int64_t{at} + *d;
    return {StreamWordAt(code, target - 4), StreamWordAt(code, target)};
}

// The addresses of the offset words of the stream's location markers (113),
// in stream order.
inline std::vector<uint32_t> LocationOffsets(const std::vector<uint8_t>& code) {
    std::vector<uint32_t> at;
    for (const StreamItem& item : Disassemble(code))
        if (item.kind == WordKind::Offset) at.push_back(item.address);
    return at;
}

}  // namespace plc::test
