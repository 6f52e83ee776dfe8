// What the variable properties dialog decides, without a toolkit: the name
// list of the chosen scope, which initial-value control shows for a type,
// and the checks at OK.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editors/fbd/FBDView.h"
#include "workspace/DialogValidators.h"

namespace plc {

// Control ids of the dialog (its widgets carry them as object names).
namespace fbdvarprop {
inline constexpr int kGlobal = 1007;
inline constexpr int kLocal = 1008;
inline constexpr int kName = 1011;
inline constexpr int kType = 1012;
inline constexpr int kBoolValue = 1013;
inline constexpr int kValue = 1033;
inline constexpr int kPinName = 1014;
inline constexpr int kPinType = 1015;
}  // namespace fbdvarprop

class CFBDVarPropPresenter {
public:
    explicit CFBDVarPropPresenter(const FBDVarProperties& properties) : m_props(properties) {}

    // The types the type box lists.
    static const std::vector<std::string>& TypeNames();
    // The TRUE/FALSE box shows for the type text "BOOL", else the edit.
    static bool ShowsBoolValue(const std::string& typeText) { return typeText == "BOOL"; }

    bool IsLocal() const { return m_props.local; }
    void SetLocal(bool local) { m_props.local = local; }
    // The names of the chosen list, sorted; none for a null list.
    std::vector<std::string> Names() const;

    // At OK; the refusal names the field that gets the focus.
    static std::optional<DialogRefusal> CheckOk(const std::string& name, const std::string& type);

private:
    FBDVarProperties m_props;
};

}  // namespace plc
