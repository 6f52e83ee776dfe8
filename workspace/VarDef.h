#pragma once
// The editors' record of one variable or block port, and the checks that
// dialogs and editors apply to names: the keyword test, the name check and
// the lookup by name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Archive.h"

namespace plc {

class IMessageBoxService;

class CVarDef : public CObject {
public:
    static const CRuntimeClass classCVarDef;  // "CVarDef", schema 1
    const CRuntimeClass* GetRuntimeClass() const override { return &classCVarDef; }
    // Strings 1 to 4, the integer, strings 5 to 10; no class tag.
    void Serialize(CArchive& ar) override;

    std::string m_strName;
    std::string m_strType;
    std::string m_strInitValue;
    // The variable wired to a port; empty when unwired.
    std::string m_strConnection;
    std::string m_strReserved5, m_strReserved6, m_strReserved7, m_strReserved8;
    // "LOCAL" or "GLOBAL" once the ladder editor resolved the connection.
    std::string m_strScope;
    std::string m_strReserved10;
    int32_t m_nReserved = 0;
};

// True when name is one of the editors' keywords. Without caseSensitive the
// name is upper-cased first (ASCII letters): the list's lower-case entries
// "time" and "date" then match nothing of their own, while "time" still
// matches "TIME".
bool IsKeyword(std::string_view name, bool caseSensitive);

// The message that refuses name as a variable name, or nullptr when it
// passes: empty, a keyword (in any case), or a first character that is a
// digit, '[' or '.', or any character besides ASCII letters, digits, '.',
// '[', ']' and '_'.
const char* CheckVarNameMessage(std::string_view name);
// CheckVarNameMessage shown as an error box titled "Error"; true when the
// name passes (and nothing is shown). Without a box service nothing is shown.
bool CheckVarName(IMessageBoxService* boxes, std::string_view name);

// The first entry named name exactly; nullptr when there is none.
const CVarDef* FindVarByName(const std::vector<CVarDef>& list, std::string_view name);
CVarDef* FindVarByName(std::vector<CVarDef>& list, std::string_view name);

}  // namespace plc
