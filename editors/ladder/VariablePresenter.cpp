/*
 * Keeps the state of a variable dialog consistent while scope, name and type change, and checks
 * the entries on acceptance. Type changes, whether picked by the user or following from a chosen
 * variable, pass through OnTypeChange, which also decides whether the Boolean value choice is
 * shown.
 */
#include "editors/ladder/VariablePresenter.h"

#include <algorithm>

#include "editors/ladder/ContactCoilPresenter.h"
#include "editors/ladder/LadderDialogs.h"
#include "editors/ladder/LadderServices.h"
#include "editors/text/EditorServices.h"
#include "workspace/InitValueChecker.h"

namespace plc {

void CVariablePresenter::OnInitDialog() {
    FillVariableList();
    FillTypeList();
    OnTypeChange(m_nTypeSelection);
}

void CVariablePresenter::FillVariableList() {
    m_variableNames.clear();
    if (const std::vector<CVarDef>* list = ScopeList(m_nScope))
        for (const CVarDef& v : *list) m_variableNames.push_back(v.m_strName);
}

void CVariablePresenter::FillTypeList() {
    const auto& types = LadderDataTypes();
    auto it = std::find(types.begin(), types.end(), m_strType);
    // A type outside the list gives -1, which OnTypeChange accepts without replacing the type.
    m_nTypeSelection = it == types.end() ? -1 : static_cast<int>(it - types.begin());
}

void CVariablePresenter::OnScopeChange(int scope) {
    m_nScope = scope;
    FillVariableList();
}

void CVariablePresenter::OnVariableChange(const std::string& name) {
    m_strName = name;
    // Subtracting from 1 names the other scope, so the scope must be 0 or 1. An unknown name keeps
    // the current type and initial value, ready for a new variable.
    if (const CVarDef* found = FindInScopes(ScopeList(m_nScope), ScopeList(1 - m_nScope), name)) {
        m_strType = found->m_strType;
        m_strInitValue = found->m_strInitValue;
        FillTypeList();
    }
    OnTypeChange(m_nTypeSelection);
}

void CVariablePresenter::OnTypeChange(int selection) {
    const auto& types = LadderDataTypes();
    if (selection >= 0 && selection < static_cast<int>(types.size())) {
        m_nTypeSelection = selection;
        m_strType = types[static_cast<size_t>(selection)];
    }
    // Evaluated even when the selection is out of range, because the type may have been set by
    // OnVariableChange.
    m_bBoolValueShown = m_strType == "BOOL";
}

bool CVariablePresenter::OnOK(const std::optional<std::string>& name, int typeSelection,
                              const std::optional<std::string>& initValue) {
    std::string typedName;
    std::string typedValue;
    if (!AcceptTypedText(name, typedName) || !AcceptTypedText(initValue, typedValue)) return false;
    if (!CheckVarName(GetEditorMessageBox(), typedName)) return false;
    // The type must be taken over before the check, since the initial value is judged against it.
    // Name and initial value are stored only after all checks have passed.
    OnTypeChange(typeSelection);
    CInitValueChecker checker(typedValue);
    checker.SetType(m_strType);
    if (!checker.Check()) {
        LadderMessage("不是有效的数字和错误的初值格式。", LadderIcon::None, "输入初值错误……");
        return false;
    }
    m_strName = typedName;
    m_strInitValue = typedValue;
    return true;
}

}  // namespace plc
