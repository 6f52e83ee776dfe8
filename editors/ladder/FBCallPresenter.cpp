/*
 * Lists the ports of a function block and wires them to variables. A double-click turns the row
 * back into its port, opens the variable dialog on the present connection and writes the chosen
 * name into m_define. Names that no list knows yet are collected in the two new lists for the
 * caller to declare. The caller's own lists are only read.
 */
#include "editors/ladder/FBCallPresenter.h"

#include "editors/ladder/LadderDialogs.h"
#include "editors/ladder/LadderServices.h"
#include "editors/ladder/VariablePresenter.h"

namespace plc {

namespace {
const char* const kInput = "VAR_INPUT";
const char* const kOutput = "VAR_OUTPUT";

CVarDef* FindPort(std::vector<CVarDef>& ports, const std::string& name) { return FindVarByName(ports, name); }
}  // namespace

// The rows are copies built afresh from m_define, so a caller must ask again after a wiring to see
// it.
std::vector<CFBCallPresenter::Row> CFBCallPresenter::Rows() const {
    std::vector<Row> rows;
    for (const CVarDef& p : m_define.m_inputs) rows.push_back({p.m_strName, kInput, p.m_strType, p.m_strConnection});
    for (const CVarDef& p : m_define.m_outputs) rows.push_back({p.m_strName, kOutput, p.m_strType, p.m_strConnection});
    return rows;
}

bool CFBCallPresenter::IsKnown(const std::string& name) const {
    // The new lists are searched as well, so a name declared by an earlier double-click is not
    // added twice. Null lists are skipped.
    for (const std::vector<CVarDef>* list : {m_pGlobals, m_pLocals, &m_newLocals, &m_newGlobals})
        if (list && FindVarByName(*list, name)) return true;
    return false;
}

bool CFBCallPresenter::OnParameterDblClk(int rowIndex, ILadderDialogs& dialogs) {
    std::vector<Row> rows = Rows();
    if (rows.empty()) return false;
    // Any index out of range falls back to row 0, not just -1. With inputs present that is the
    // first input, so the call ends in the warning below.
    if (rowIndex < 0 || rowIndex >= static_cast<int>(rows.size())) rowIndex = 0;
    const Row row = rows[static_cast<size_t>(rowIndex)];
    const bool firstInput = !m_define.m_inputs.empty() && row.name == m_define.m_inputs.front().m_strName;
    const bool firstOutput = !m_define.m_outputs.empty() && row.name == m_define.m_outputs.front().m_strName;
    if (firstInput || firstOutput) {
        LadderMessage("不能改变该变量的连接！", LadderIcon::Warning, "Warning");
        return false;
    }

    CVariablePresenter variable;
    variable.m_pLocals = m_pLocals;
    variable.m_pGlobals = m_pGlobals;
    // A local variable takes precedence over a global one of the same name, both for the values
    // shown and for the scope.
    const CVarDef* local = m_pLocals ? FindVarByName(*m_pLocals, row.connection) : nullptr;
    const CVarDef* global = m_pGlobals ? FindVarByName(*m_pGlobals, row.connection) : nullptr;
    if (local || global) {
        const CVarDef& v = local ? *local : *global;
        variable.m_strName = v.m_strName;
        variable.m_strType = v.m_strType;
        variable.m_strInitValue = v.m_strInitValue;
        variable.m_nScope = local ? CVariablePresenter::kLocal : CVariablePresenter::kGlobal;
    } else {
        // The connection names no listed variable, so the dialog starts from the port's own type
        // and initial value, with global scope.
        variable.m_nScope = CVariablePresenter::kGlobal;
        const CVarDef* port = FindVarByName(m_define.m_inputs, row.name);
        if (!port) port = FindVarByName(m_define.m_outputs, row.name);
        if (port) {
            variable.m_strType = port->m_strType;
            variable.m_strInitValue = port->m_strInitValue;
        }
    }
    // Cancelling leaves here, before the port or the new lists have changed.
    if (!dialogs.RunVariableDlg(variable)) return false;

    // The row's direction picks the port list, so an input and an output of the same name are not
    // mixed up.
    std::vector<CVarDef>& ports = row.ioType == kInput ? m_define.m_inputs : m_define.m_outputs;
    if (CVarDef* port = FindPort(ports, row.name)) port->m_strConnection = variable.m_strName;
    // A known variable is only connected. A new one also goes into the list of the scope chosen in
    // the dialog, with its type and initial value.
    if (!IsKnown(variable.m_strName)) {
        CVarDef added = MakePort(variable.m_strName, variable.m_strType);
        added.m_strInitValue = variable.m_strInitValue;
        (variable.m_nScope == CVariablePresenter::kLocal ? m_newLocals : m_newGlobals).push_back(std::move(added));
    }
    return true;
}

}  // namespace plc
