#pragma once
// The contact/coil dialog's state without a toolkit: the element's kind, its
// variable by scope, the variable's data type and initial value, and what
// each control shows and allows.

#include <optional>
#include <string>
#include <vector>

#include "workspace/VarDef.h"

namespace plc {

class CContactCoilPresenter {
public:
    enum Mode { kContact = 0, kCoil = 1 };
    enum Scope { kGlobal = 0, kLocal = 1 };

    // Set by the caller before the dialog opens.
    const std::vector<CVarDef>* m_pLocals = nullptr;
    const std::vector<CVarDef>* m_pGlobals = nullptr;
    std::string m_strName;
    int m_nMode = kContact;
    int m_nKind = 0;
    int m_nScope = kLocal;

    // Read by the caller after OK (with m_strName, m_nKind and m_nScope).
    std::string m_strInitValue;

    // What the controls show.
    std::string m_strOpeningName;
    std::string m_strType = "BOOL";
    std::vector<std::string> m_kinds;         // combo 1002
    int m_nKindSelection = -1;
    std::vector<std::string> m_variableNames;  // combo 1005
    bool m_bContactEnabled = true;             // radio 1000
    bool m_bCoilEnabled = true;                // radio 1001
    bool m_bBoolValueShown = true;             // combo 1016, else edit 1020
    const CVarDef* m_pRemembered = nullptr;

    // Fills every list from the fields.
    void OnInitDialog();
    void OnModeChange(int mode);
    void OnScopeChange(int scope);
    // A name picked in the variable list: its type and initial value, looked
    // up in the chosen scope's list first; a name in neither list changes
    // nothing but the name.
    void OnVariableChange(const std::string& name);
    void OnTypeChange(const std::string& type);
    // The controls' contents at OK: the typed name (nothing when it held a
    // character GBK lacks), the kind list's selection (-1 keeps the kind)
    // and the TRUE/FALSE list's text. False, after its box, when the dialog
    // is to stay open.
    bool OnOK(const std::optional<std::string>& name, int kindSelection, const std::optional<std::string>& initValue);

private:
    void FillKindList();
    void FillVariableList();
    void FillTypeList();
    const std::vector<CVarDef>* ScopeList(int scope) const { return scope == kLocal ? m_pLocals : m_pGlobals; }
};

// Looks name up in the list of the chosen scope, then in the other one.
const CVarDef* FindInScopes(const std::vector<CVarDef>* first, const std::vector<CVarDef>* second,
                            const std::string& name);

}  // namespace plc
