#pragma once
// What the parts of the structured-text compiler share: the token lists of
// its error recovery and the nesting guard.

#include <cstdint>

#include "compiler/StCompiler.h"
#include "objfile/TokenCode.h"

namespace plc {

// Token lists end with 0.
inline bool InCodeList(const int32_t* list, int32_t code) {
    if (!list) return false;
    for (; *list; ++list)
        if (*list == code) return true;
    return false;
}

// The words that close a statement list (any of them closes any list).
inline constexpr int32_t kBlockEnds[] = {tcEND_CASE, tcEND_FOR,          tcEND_IF,       tcUNTIL,
                                         tcEND_REPEAT, tcEND_WHILE,      tcEND_FUNCTION_BLOCK,
                                         tcEND_FUNCTION, tcEND_PROGRAM, END_OF_FILE, 0};
inline constexpr int32_t kStatementStarts[] = {tcCASE, tcFOR, tcIF, tcREPEAT, tcWHILE, IDENTIFIER, tcPOSITION, 0};
inline constexpr int32_t kDeclarationStarts[] = {tcCONSTANT,  tcTYPE,      tcVAR,      tcVAR_INPUT,        tcVAR_OUTPUT,
                                                 tcVAR_IN_OUT, tcVAR_TEMP, tcFUNCTION, tcFUNCTION_BLOCK, 0};
inline constexpr int32_t kCaseLabelStarts[] = {IDENTIFIER, NUMBER, PLUS, MINUS, STRING, 0};

inline bool IsBlockEnd(int32_t code) { return InCodeList(kBlockEnds, code); }
inline bool IsStatementStart(int32_t code) { return InCodeList(kStatementStarts, code); }
inline bool IsDeclarationStart(int32_t code) { return InCodeList(kDeclarationStarts, code); }
inline bool IsCaseLabelStart(int32_t code) { return InCodeList(kCaseLabelStarts, code); }

// Counts statements and expressions inside each other; past the limit the
// compile reports error 62 and reads no further, instead of running out of
// stack on a source nested without end.
class CStCompiler::NestingGuard {
public:
    explicit NestingGuard(CStCompiler& compiler) : m_compiler(compiler) {
        if (++m_compiler.m_nNesting > kMaxNesting && !m_compiler.m_bAbort) {
            m_compiler.ReportError(62);
            m_compiler.Abort();
        }
    }
    ~NestingGuard() { --m_compiler.m_nNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    explicit operator bool() const { return !m_compiler.m_bAbort; }

private:
    CStCompiler& m_compiler;
};

}  // namespace plc
