/*
 * Makes the variable dialog's decisions without touching a widget: the types on offer, the sorted
 * names of the scope chosen at the moment, and the verdict at OK. CheckOk tests the name before
 * the type, so one refusal at most comes back.
 */
#include "editors/fbd/FBDVarPropPresenter.h"

#include <algorithm>

#include "editors/text/EditorServices.h"

namespace plc {

const std::vector<std::string>& CFBDVarPropPresenter::TypeNames() {
    static const std::vector<std::string> names{"BOOL", "SINT", "INT",   "DINT", "REAL", "TIME",
                                                "STRING", "ARRAY", "BYTE", "WORD", "DWORD", "DATE"};
    return names;
}

std::vector<std::string> CFBDVarPropPresenter::Names() const {
    std::vector<std::string> names;
    const std::vector<DeclaredVariable>* list = m_props.local ? m_props.localList : m_props.globalList;
    if (!list) return names;
    for (const DeclaredVariable& v : *list) names.push_back(v.name);
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<DialogRefusal> CFBDVarPropPresenter::CheckOk(const std::string& name, const std::string& type) {
    if (!IsValidIdentifier(TrimSpaces(name)))
        return DialogRefusal{"不合法的实例名称!", "Pelago错误!", true, fbdvarprop::kName, std::nullopt};
    // A type counts as missing when it is empty or all blanks. It is not compared with TypeNames,
    // so a type outside that list passes.
    const size_t first = type.find_first_not_of(' ');
    if (first == std::string::npos)
        return DialogRefusal{"不合法的实例对象类型!", "Pelago错误!", true, fbdvarprop::kType, std::nullopt};
    return std::nullopt;
}

}  // namespace plc
