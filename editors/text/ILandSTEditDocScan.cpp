/*
 * Finds the variables used on each text line, so that their online values can be shown, and lists
 * declared variables through the compile service. ScanCodeIdentifiers walks m_lines byte by byte;
 * its local examine sorts finished words into section keywords, POU names and variables, and
 * appends one CMonitorLine per line that has a variable, in line order. Comment and section state
 * carries on from line to line. ListGlobalVariables and ListLocalVariables share ListVariables and
 * give lists of the kind CMonitorLine::ResolveScopes takes.
 */
#include "editors/text/ILandSTEditDoc.h"

#include "editors/text/CharClass.h"
#include "editors/text/CodeText.h"
#include "editors/text/EditorServices.h"
#include "platform/Gbk.h"
#include "workspace/VarDef.h"

namespace plc {

namespace {

bool IsVarKeyword(const std::string& word) {
    // Words are compared whole, so VAR does not cover VAR_INPUT and each section word needs its
    // own entry. LoadVarClassKeyword holds the same ten words in class order; a new class belongs
    // in both.
    static const char* const kWords[] = {"VAR",          "VAR_GLOBAL", "VAR_INPUT",       "VAR_OUTPUT", "VAR_EXTERNAL",
                                         "VAR_CONFIG",   "VAR_EXTERNAL_PG", "VAR_IN_OUT", "VAR_ACCESS", "VAR_TEMP"};
    for (const char* w : kWords)
        if (word == w) return true;
    return false;
}

}  // namespace

bool CILandSTEditDoc::ScanCodeIdentifiers(std::vector<CMonitorLine>& valueLines) const {
    // Carried over all lines.
    bool inComment = false;
    // Flags, not counters: a nested END_STRUCT clears inStruct, but up to END_TYPE the fields stay
    // hidden through inType.
    bool inType = false;
    bool inStruct = false;
    bool inVar = false;
    std::string lastWord;
    std::string wordBefore;
    std::string functionName;

    for (size_t li = 0; li < m_lines.size(); ++li) {
        const std::string& s = m_lines[li];
        const size_t n = s.size();
        bool inString = false;
        bool inAddress = false;
        // An index, not a pointer, because valueLines may move its elements as it grows. It stays
        // npos until the first variable, so a line without one adds no entry.
        size_t valueLine = std::string::npos;  // index in valueLines of this line's value line

        auto examine = [&](const std::string& word, size_t ender) {
            if (word == "TYPE") {
                inType = true;
            } else if (word == "END_TYPE") {
                inType = false;
            } else if (word == "STRUCT") {
                inStruct = true;
            } else if (word == "END_STRUCT") {
                inStruct = false;
            } else if (IsVarKeyword(word)) {
                inVar = true;
            } else if (word == "END_VAR") {
                inVar = false;
            } else if (wordBefore == "FUNCTION") {
                functionName = word;  // a POU's name is not shown
            } else if (wordBefore == "PROGRAM" || wordBefore == "FUNCTION_BLOCK" || word == functionName) {
                // nor is it shown where it stands again
            } else {
                // In "x := y + 1;" x is followed by ':' and y by '+', so both are recorded in the
                // same value line.
                const size_t p = FirstNonSpace(s, ender);
                if (p == std::string::npos || s[p] == '[') return;
                // "f(1)" is a call, but in "x (* note *)" the parenthesis opens a comment and x
                // still counts as a variable.
                if (s[p] == '(' && !(p + 1 < n && s[p + 1] == '*')) return;  // a call
                if (inType || inStruct || inVar || IsKeyword(word, true)) return;
                if (valueLine == std::string::npos) {
                    valueLine = valueLines.size();
                    valueLines.emplace_back(static_cast<int>(li));
                }
                valueLines[valueLine].AddVariable(word);
            }
        };

        size_t identStart = std::string::npos;
        size_t i = 0;
        // Runs one step past the last byte so that a word ending the line is still closed;
        // otherwise an END_VAR there would leave inVar set for the lines below.
        while (i <= n) {
            if (identStart != std::string::npos) {
                if (i < n && IsIdentifierChar(s[i])) {
                    ++i;
                    continue;
                }
                const std::string word = s.substr(identStart, i - identStart);
                identStart = std::string::npos;
                if (i < n && s[i] == '#') {  // a typed literal: the word was its type
                    while (i < n && s[i] != ' ') ++i;
                    continue;
                }
                wordBefore = lastWord;
                lastWord = word;
                if (i < n && s[i] == '.') {  // a member access: neither part is shown
                    while (i < n && s[i] != ' ' && s[i] != ':' && s[i] != '-' && s[i] != '\'' && s[i] != '$') ++i;
                    continue;
                }
                examine(word, i);
                // In "x(*note*)" the '(' that ends x must be seen again, or the comment would not
                // open.
                continue;  // the character that ended the word is read again
            }
            if (i == n) break;
            const char c = s[i];
            const bool pairAhead = i + 1 < n;
            if (inComment) {
                // Comments and strings can be searched bytewise: '*', ')' and the quote lie below
                // 0x40, where GBK trail bytes begin.
                if (c == '*' && pairAhead && s[i + 1] == ')') {
                    inComment = false;
                    i += 2;
                } else {
                    ++i;
                }
            } else if (inString) {
                if (c == '\'') inString = false;
                ++i;
            } else if (inAddress) {
                if (c == ' ' || c == ':') inAddress = false;
                ++i;
            } else if (c == '(' && pairAhead && s[i + 1] == '*') {
                inComment = true;
                // Both bytes are consumed, so the '*' of "(*)" cannot also serve to close the
                // comment.
                i += 2;
            } else if (c == '\'') {
                inString = true;
                ++i;
            } else if (c == '%') {
                inAddress = true;
                ++i;
            } else if (c == '#') {
                while (i < n && s[i] != ' ') ++i;
            } else if (IsGbkLeadByte(static_cast<unsigned char>(c)) && pairAhead) {
                // A trail byte can equal an ASCII letter, 0x41 for instance, and would otherwise
                // start a false identifier.
                i += 2;  // a double-byte character, whatever its trail byte
            } else {
                if (IsIdentifierStart(c)) identStart = i;
                ++i;
            }
        }
    }
    return true;
}

// ---- Variable lists ----

void CILandSTEditDoc::ListVariables(int varClass, bool globals, std::vector<CVarDef>& list) const {
    // Without a context or compile service the list stays as it was; otherwise the variables are
    // appended to what it already holds.
    IEditorServiceContext* context = GetEditorServiceContext();
    IEditorCompileService* service = context ? context->GetCompileService() : nullptr;
    if (!service) return;
    const std::string text = service->GetDeclarationText(m_nNodeType, m_nPouId, varClass);
    for (const DeclaredVariable& v : service->ListVariables(text, globals)) {
        CVarDef def;
        def.m_strName = v.name;
        def.m_strType = v.type;
        def.m_strInitValue = v.initialValue;
        list.push_back(std::move(def));
    }
}

void CILandSTEditDoc::ListGlobalVariables(std::vector<CVarDef>& list) const { ListVariables(vcGlobal, true, list); }

void CILandSTEditDoc::ListLocalVariables(std::vector<CVarDef>& list) const { ListVariables(vcLocal, false, list); }

}  // namespace plc
