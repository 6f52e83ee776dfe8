#pragma once
// The function-block call dialog's state without a toolkit: one row per
// port (inputs, then outputs) with the variable wired to it, and the
// variables the wiring declared anew.

#include <string>
#include <vector>

#include "editors/ladder/Block.h"

namespace plc {

class ILadderDialogs;

class CFBCallPresenter {
public:
    struct Row {
        std::string name;
        std::string ioType;  // "VAR_INPUT" or "VAR_OUTPUT"
        std::string dataType;
        std::string connection;
        bool operator==(const Row&) const = default;
    };

    // Set by the caller; the definition is a copy the caller takes back after OK.
    std::string m_strTypeName;
    std::string m_strInstanceName;
    const std::vector<CVarDef>* m_pLocals = nullptr;
    const std::vector<CVarDef>* m_pGlobals = nullptr;
    CFBDefine m_define;
    // Filled by the wiring: names in none of the four lists, by scope.
    std::vector<CVarDef> m_newGlobals;
    std::vector<CVarDef> m_newLocals;

    // The parameter list's rows.
    std::vector<Row> Rows() const;
    // A double-click on a row (-1: none selected, row 0): the enable rows
    // are refused with a warning; any other opens the variable dialog and,
    // on OK, wires the port. True when a port was wired.
    bool OnParameterDblClk(int row, ILadderDialogs& dialogs);

private:
    bool IsKnown(const std::string& name) const;
};

}  // namespace plc
