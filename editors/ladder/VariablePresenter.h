#pragma once
// The variable dialog's state without a toolkit: the variable wired to one
// port of a block call, by scope, with its data type and initial value.

#include <optional>
#include <string>
#include <vector>

#include "workspace/VarDef.h"

namespace plc {

class CVariablePresenter {
public:
    enum Scope { kGlobal = 0, kLocal = 1 };

    // Set by the call dialog before it opens; read after OK.
    const std::vector<CVarDef>* m_pLocals = nullptr;
    const std::vector<CVarDef>* m_pGlobals = nullptr;
    std::string m_strName;
    int m_nScope = kLocal;
    std::string m_strType;
    std::string m_strInitValue;

    // What the controls show.
    std::vector<std::string> m_variableNames;  // combo 1005
    int m_nTypeSelection = -1;                 // list 1015, index into LadderDataTypes()
    bool m_bBoolValueShown = false;            // list 1016, else edit 1020

    void OnInitDialog();
    void OnScopeChange(int scope);
    // A picked name: its type and initial value, from the chosen scope's
    // list first; a name in neither list keeps type and value.
    void OnVariableChange(const std::string& name);
    // A selection in the type list (-1: none, the type stays).
    void OnTypeChange(int selection);
    // The typed name, the type list's selection and the shown value
    // control's text; false, after its box, when the dialog stays open.
    bool OnOK(const std::optional<std::string>& name, int typeSelection, const std::optional<std::string>& initValue);

private:
    void FillVariableList();
    void FillTypeList();
    const std::vector<CVarDef>* ScopeList(int scope) const { return scope == kLocal ? m_pLocals : m_pGlobals; }
};

}  // namespace plc
