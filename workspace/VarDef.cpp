/*
 * Moves a variable record to and from an archive, and decides whether a text may serve as a
 * variable name. CheckVarName takes its verdict from CheckVarNameMessage, which rules out empty
 * names first, then keywords through IsKeyword, then bad characters. The name lookups share no
 * state with these checks and compare exactly, so "Abc" and "abc" are different variables there,
 * while the keyword test behind the name check ignores case.
 */
#include "workspace/VarDef.h"

#include <algorithm>
#include <utility>

#include "workspace/MessageBoxService.h"

namespace plc {

const CRuntimeClass CVarDef::classCVarDef = MakeRuntimeClass<CVarDef>("CVarDef", 1);

void CVarDef::Serialize(CArchive& ar) {
    // Both branches walk these two arrays, so the order of the entries is the stored format.
    // Moving an entry would load existing archives into the wrong fields.
    std::string* before[] = {&m_strName, &m_strType, &m_strInitValue, &m_strConnection};
    std::string* after[] = {&m_strReserved5, &m_strReserved6, &m_strReserved7,
                            &m_strReserved8, &m_strScope,     &m_strReserved10};
    if (ar.IsStoring()) {
        for (std::string* s : before) ar.WriteString(*s);
        ar.WriteI32(m_nReserved);
        for (std::string* s : after) ar.WriteString(*s);
    } else {
        for (std::string* s : before) *s = ar.ReadString();
        m_nReserved = ar.ReadI32();
        for (std::string* s : after) *s = ar.ReadString();
    }
}

namespace {

// The editors' keyword list, as it stands (some words twice).
const char* const kKeywords[] = {
    "VAR_GLOBAL", "VAR", "VAR_INPUT", "VAR_CONFIG", "VAR_OUTPUT", "VAR_EXTERNAL", "VAR_EXTERNAL_PG", "VAR_IN_OUT",
    "VAR_ACCESS", "VAR_TEMP", "END_VAR", "PROGRAM", "END_PROGRAM", "FUNCTION", "END_FUNCTION", "FUNCTION_BLOCK",
    "END_FUNCTION_BLOCK", "RETURN", "EXIT", "BOOL", "SINT", "INT", "DINT", "USINT", "UINT", "UDINT", "REAL", "TIME",
    "STRING", "ARRAY", "BYTE", "WORD", "DWORD", "time", "DATE", "date", "FOR", "END_FOR", "WHILE", "DO",
    "END_WHILE", "SWITCH", "REPEAT", "IF", "CASE", "END_IF", "ELSE", "END_CASE", "SELECT", "END_REPEAT", "UNTIL",
    "AND", "OR", "NOT", "XOR", "LT", "GT", "LE", "GE", "NE", "EQUAL", "EQ", "MOD", "AT", "THEN", "PDD", "CSV",
    "OF", "FALSE", "TRUE", "TYPE", "END_TYPE", "STRUCT", "END_STRUCT", "TO", "BY", "ABS", "SORT", "LN", "LOG",
    "EXP", "SIN", "CON", "TAN", "ASIN", "ACON", "STAN", "ADD", "MUL", "SUB", "DIV", "MOD", "EXPT", "MOVE", "SHL",
    "SHR", "ROR", "ROL", "AND", "OR", "XOR", "NOT", "SEL", "MAX", "MIN", "GT", "GE", "EQ", "LE", "LT", "NE", "LEN",
    "LEFT", "RIGHT", "MID", "CONCAT", "INSERT", "DELETE", "SR", "RS", "R_TRIG", "F_TRIG", "CTU", "CTD", "CTUD",
    "TP", "TON", "TOF",
};
// Repeated words count too. A lost comma would join two neighbouring literals into one word; the
// count would drop and the build would stop here.
static_assert(std::size(kKeywords) == 128);

// Plain range tests do not depend on the locale and simply reject bytes above 0x7F, even where
// char is signed.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsKeyword(std::string_view name, bool caseSensitive) {
    std::string word(name);
    if (!caseSensitive)
        for (char& c : word)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return std::any_of(std::begin(kKeywords), std::end(kKeywords), [&](const char* k) { return word == k; });
}

const char* CheckVarNameMessage(std::string_view name) {
    if (name.empty()) return "变量名不能为空！";
    // Case is ignored here: "Var" becomes "VAR" and is refused, while "Var1" matches no entry and
    // goes on to the character test.
    if (IsKeyword(name, false)) return "变量名不能为关键字！";
    char first = name.front();
    bool valid = !IsDigit(first) && first != '[' && first != '.';
    // For example "a[1].b" passes and "a-b" fails at '-'. Brackets are not checked for pairing.
    for (char c : name)
        valid = valid && (IsAsciiLetter(c) || IsDigit(c) || c == '.' || c == '[' || c == ']' || c == '_');
    return valid ? nullptr : "变量名非法！";
}

bool CheckVarName(IMessageBoxService* boxes, std::string_view name) {
    const char* message = CheckVarNameMessage(name);
    if (!message) return true;
    if (boxes) boxes->Ask({message, "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok});
    return false;
}

const CVarDef* FindVarByName(const std::vector<CVarDef>& list, std::string_view name) {
    for (const CVarDef& def : list)
        if (def.m_strName == name) return &def;
    return nullptr;
}

CVarDef* FindVarByName(std::vector<CVarDef>& list, std::string_view name) {
    // std::as_const selects the const overload; without it this function would call itself
    // forever. Casting the const away is valid because the caller's list is not const.
    return const_cast<CVarDef*>(FindVarByName(std::as_const(list), name));
}

}  // namespace plc
