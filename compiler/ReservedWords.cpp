/*
 * Holds the word table as one constant array and answers lookups by walking it from the front. The
 * compiler's view and the search both stop before the last row, while the runtime's view covers
 * the whole array. Row order and array size therefore matter: a new word goes before the last row,
 * and the size must grow by exactly one, since a spare empty row would take the last place and let
 * "RETURN" into the compiler's view.
 */
#include "compiler/ReservedWords.h"

#include <array>

namespace plc {
namespace {

// The runtime's rows: the compiler's words first, "RETURN" last, so both
// tables are views of one array.
constexpr std::array<ReservedWord, 75> kWords{{
    {"ARRAY", tcARRAY},
    {"VAR", tcVAR},
    {"VAR_EXTERNAL", tcVAR_EXTERNAL},
    {"VAR_GLOBAL", tcVAR_GLOBAL},
    {"VAR_INPUT", tcVAR_INPUT},
    {"VAR_OUTPUT", tcVAR_OUTPUT},
    {"RETAIN", tcRETAIN},
    {"VAR_IN_OUT", tcVAR_IN_OUT},
    {"VAR_TEMP", tcVAR_TEMP},
    {"END_VAR", tcEND_VAR},
    {"CONSTANT", tcCONSTANT},
    {"VAR_ACCESS", tcVAR_ACCESS},
    {"AT", tcAT},
    {"ZELVANE2K", tcZELVANE2K},
    {"READ_ONLY", tcREAD_ONLY},
    {"READ_WRITE", tcREAD_WRITE},
    {"TYPE", tcTYPE},
    {"END_TYPE", tcEND_TYPE},
    {"STRUCT", tcSTRUCT},
    {"END_STRUCT", tcEND_STRUCT},
    {"CONFIGURATION", tcCONFIGURATION},
    {"END_CONFIGURATION", tcEND_CONFIGURATION},
    {"RESOURCE", tcRESOURCE},
    {"END_RESOURCE", tcEND_RESOURCE},
    {"TASK", tcTASK},
    {"END_TASK", tcEND_TASK},
    {"PROGRAM", tcPROGRAM},
    {"END_PROGRAM", tcEND_PROGRAM},
    {"FUNCTION", tcFUNCTION},
    {"END_FUNCTION", tcEND_FUNCTION},
    {"FUNCTION_BLOCK", tcFUNCTION_BLOCK},
    {"END_FUNCTION_BLOCK", tcEND_FUNCTION_BLOCK},
    {"IF", tcIF},
    {"THEN", tcTHEN},
    {"ELSE", tcELSE},
    {"ELSIF", tcELSIF},
    {"END_IF", tcEND_IF},
    {"CASE", tcCASE},
    {"OF", tcOF},
    {"END_CASE", tcEND_CASE},
    {"WHILE", tcWHILE},
    {"DO", tcDO},
    {"END_WHILE", tcEND_WHILE},
    {"FOR", tcFOR},
    {"TO", tcTO},
    {"BY", tcBY},
    {"END_FOR", tcEND_FOR},
    {"REPEAT", tcREPEAT},
    {"UNTIL", tcUNTIL},
    {"END_REPEAT", tcEND_REPEAT},
    {"AND", tcAND},
    {"OR", tcOR},
    {"NOT", tcNOT},
    {"XOR", tcXOR},
    {"S", tcS},
    {"R", tcR},
    {"ANDLD", tcANDLD},
    {"ORLD", tcORLD},
    {"LD", tcLD},
    {"ST", tcST},
    {"LDN", tcLDN},
    {"STN", tcSTN},
    {"ANDN", tcANDN},
    {"ORN", tcORN},
    {"XORN", tcXORN},
    {"JMP", tcJMP},
    {"CAL", tcCAL},
    {"RET", tcRET},
    {"JMPC", tcJMPC},
    {"CALC", tcCALC},
    {"RETC", tcRETC},
    {"JMPCN", tcJMPCN},
    {"CALCN", tcCALCN},
    {"RETCN", tcRETCN},
    {"RETURN", END_OF_FILE},
}};

}  // namespace

// Cuts one row from the end, 75 - 1 = 74. The span points into static storage, so callers may keep
// it.
std::span<const ReservedWord> ReservedWords() { return std::span(kWords).first(kWords.size() - 1); }

std::span<const ReservedWord> RuntimeReservedWords() { return kWords; }

// Compares contents, so the name needs no terminating null; an empty name matches no row.
std::optional<TokenCode> FindReservedWord(std::string_view name) {
    // Searching the shortened view makes "RETURN" yield nothing, and the scanner then treats it as
    // an IDENTIFIER.
    for (const ReservedWord& w : ReservedWords())
        if (name == w.name) return w.code;
    return std::nullopt;
}

}  // namespace plc
