/*
 * Holds the logic of the contact and coil dialog. Opening fills the kind, variable and type
 * controls from the caller's fields, and the change handlers refresh just the parts that depend on
 * the control that changed. OnOK checks everything typed before it stores anything, so a refused
 * OK leaves the fields as they were.
 */
#include "editors/ladder/ContactCoilPresenter.h"

#include "editors/ladder/LadderDialogs.h"
#include "editors/ladder/LadderServices.h"
#include "editors/text/EditorServices.h"

namespace plc {

namespace {
bool IsBoolLiteral(const std::string& value) { return value == "TRUE" || value == "FALSE"; }
}  // namespace

// Either list may be null and is then skipped. A name present in both resolves to the first list,
// so the caller's order sets the precedence.
const CVarDef* FindInScopes(const std::vector<CVarDef>* first, const std::vector<CVarDef>* second,
                            const std::string& name) {
    for (const std::vector<CVarDef>* list : {first, second})
        if (list)
            if (const CVarDef* found = FindVarByName(*list, name)) return found;
    return nullptr;
}

void CContactCoilPresenter::OnInitDialog() {
    // The opening name must be set before the variable list is filled, and that list before the
    // type, because each step reads what the one before it stored.
    m_strOpeningName = m_strName;
    FillKindList();
    FillVariableList();
    FillTypeList();
}

void CContactCoilPresenter::FillKindList() {
    if (m_nMode == kCoil) {
        m_bContactEnabled = false;
        m_bCoilEnabled = true;
        m_kinds = {"-( )-", "-(/)-", "-(S)-", "-(R)-"};
    } else {
        m_bContactEnabled = true;
        m_bCoilEnabled = false;
        m_kinds = {"-| |-", "-|/|-"};
    }
    // A kind beyond the list shows no selection: kind 3 of a coil has no entry among the two
    // contact kinds. m_nKind itself is kept.
    m_nKindSelection = m_nKind >= 0 && m_nKind < static_cast<int>(m_kinds.size()) ? m_nKind : -1;
}

void CContactCoilPresenter::FillVariableList() {
    m_variableNames.clear();
    m_pRemembered = nullptr;
    if (const std::vector<CVarDef>* list = ScopeList(m_nScope))
        for (const CVarDef& v : *list) {
            m_variableNames.push_back(v.m_strName);
            // Points into the caller's vector, so it holds only while that list is unchanged. If
            // the name occurs twice, the last entry wins.
            if (v.m_strName == m_strOpeningName) m_pRemembered = &v;
        }
}

void CContactCoilPresenter::FillTypeList() {
    m_strType = "BOOL";
    m_bBoolValueShown = true;
    m_strInitValue = m_pRemembered && IsBoolLiteral(m_pRemembered->m_strInitValue) ? m_pRemembered->m_strInitValue : "";
}

void CContactCoilPresenter::OnModeChange(int mode) {
    m_nMode = mode;
    FillKindList();
}

void CContactCoilPresenter::OnScopeChange(int scope) {
    m_nScope = scope;
    FillVariableList();
}

void CContactCoilPresenter::OnVariableChange(const std::string& name) {
    m_strName = name;
    // 1 - m_nScope turns local into global and back, which works only while the two scopes are 0
    // and 1.
    if (const CVarDef* found = FindInScopes(ScopeList(m_nScope), ScopeList(1 - m_nScope), name)) {
        m_strType = found->m_strType;
        m_strInitValue = found->m_strInitValue;
        // The value list knows TRUE and FALSE alone, so a BOOL variable with the initial value "1"
        // shows an empty one.
        if (m_strType == "BOOL" && !IsBoolLiteral(m_strInitValue)) m_strInitValue.clear();
    }
    // Runs for an unknown name too; the type shown before then stays.
    OnTypeChange(m_strType);
}

void CContactCoilPresenter::OnTypeChange(const std::string& type) {
    m_strType = type;
    m_bBoolValueShown = type == "BOOL";
}

bool CContactCoilPresenter::OnOK(const std::optional<std::string>& name, int kindSelection,
                                 const std::optional<std::string>& initValue) {
    std::string typedName;
    std::string typedValue;
    if (!AcceptTypedText(name, typedName) || !AcceptTypedText(initValue, typedValue)) return false;
    if (!CheckVarName(GetEditorMessageBox(), typedName)) return false;
    // An empty initial value is accepted and means none was given.
    if (!typedValue.empty() && !IsBoolLiteral(typedValue)) {
        LadderMessage("变量初值错误。", LadderIcon::None, "错误……");
        return false;
    }
    m_strName = typedName;
    // A kind typed into the list instead of chosen keeps the element's kind.
    if (kindSelection >= 0 && kindSelection < static_cast<int>(m_kinds.size())) m_nKind = kindSelection;
    m_strInitValue = typedValue;
    return true;
}

}  // namespace plc
