#pragma once
// The ladder view's dialogs on Qt: the four element dialogs, and the
// add-block dialog that the application plugs in.

#include <QWidget>

#include <functional>

#include "editors/ladder/LadderDialogs.h"

namespace plc {

class CQtLadderDialogs : public ILadderDialogs {
public:
    explicit CQtLadderDialogs(QWidget* parent) : m_pParent(parent) {}
    bool RunCommentDlg(CCommentPresenter& presenter) override;
    bool RunContactCoilDlg(CContactCoilPresenter& presenter) override;
    bool RunFBCallDlg(CFBCallPresenter& presenter) override;
    bool RunVariableDlg(CVariablePresenter& presenter) override;
    std::optional<CPouInterface> ChooseBlock() override;

    // The add-block dialog, shown over the parent; set once by the
    // application. Without one the command is a cancel.
    using BlockChooser = std::function<std::optional<CPouInterface>(QWidget* parent)>;
    static void SetBlockChooser(BlockChooser chooser);
    static bool HasBlockChooser();

private:
    QWidget* m_pParent;
};

}  // namespace plc
