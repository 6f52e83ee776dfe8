#pragma once
// The dialogs of the ladder view as a seam: the view hands each one its
// presenter and learns whether the user confirmed it. The Qt dialogs answer
// it in the program, tests answer it directly.

#include <optional>
#include <string>
#include <vector>

#include "workspace/PouInterface.h"

namespace plc {

class CCommentPresenter;
class CContactCoilPresenter;
class CFBCallPresenter;
class CVariablePresenter;

class ILadderDialogs {
public:
    virtual ~ILadderDialogs() = default;
    // Each shows its dialog over the presenter; true on OK.
    virtual bool RunCommentDlg(CCommentPresenter& presenter) = 0;
    virtual bool RunContactCoilDlg(CContactCoilPresenter& presenter) = 0;
    virtual bool RunFBCallDlg(CFBCallPresenter& presenter) = 0;
    // Opened by the call dialog for one port.
    virtual bool RunVariableDlg(CVariablePresenter& presenter) = 0;
    // The add-block dialog: the chosen interface with its instance name;
    // nothing on cancel, and nothing when it closed without a choice.
    virtual std::optional<CPouInterface> ChooseBlock() = 0;
};

// What the dialogs share: typed text crosses as GBK or not at all.
// The text of a control as GBK, or the refusal box ("文本中含有无法保存的字符！"
// / "Pelago错误!") and false when the typed text held a character GBK lacks.
bool AcceptTypedText(const std::optional<std::string>& typed, std::string& out);
// The eleven data types the contact/coil and variable dialogs list.
const std::vector<std::string>& LadderDataTypes();

}  // namespace plc
