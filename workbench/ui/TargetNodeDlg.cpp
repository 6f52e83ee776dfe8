/*
 * Lets the user edit the node name of the runtime target and stores it as GBK bytes. The
 * constructor loads the stored name, the validator limits what the field takes while it is edited,
 * and accept() checks and writes the name. The dialog closes as accepted only after a successful
 * write. Settings and message boxes are held by reference and must outlive it.
 */
#include "workbench/ui/TargetNodeDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include "qtsupport/QtGbk.h"
#include "workbench/StudioSettings.h"
#include "workspace/MessageBoxService.h"

namespace plc {
namespace {

constexpr char kTargetNodeValue[] = "TargetNodeName";

// Accepts a text only when it is GBK and fits the name's bytes; a longer
// paste keeps its whole characters up to the limit.
class CGbkNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    // The limit counts GBK bytes, not characters: 127 two-byte characters make exactly 254 and
    // pass, and one more character is refused.
    State validate(QString& input, int&) const override {
        const std::optional<std::string> gbk = ToGbk(input);
        if (!gbk) return Invalid;
        return gbk->size() <= kTargetNodeNameBytes ? Acceptable : Invalid;
    }
    void fixup(QString& input) const override {
        QString kept;
        size_t bytes = 0;
        // Stops at the first character that has no GBK form or would pass the limit, so the result
        // is a prefix of the input. With 253 bytes kept, a two-byte character ends the loop and is
        // not split.
        for (const QChar c : input) {
            const std::optional<std::string> one = ToGbk(QString(c));
            if (!one || bytes + one->size() > kTargetNodeNameBytes) break;
            bytes += one->size();
            kept += c;
        }
        input = kept;
    }
};

}  // namespace

CTargetNodeDlg::CTargetNodeDlg(CStudioSettings& settings, IMessageBoxService& boxes, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_boxes(boxes), m_pEdit(new QLineEdit(this)) {
    setWindowTitle(FromGbk("设置运行目标机"));
    m_pEdit->setObjectName(QStringLiteral("1015"));
    m_pEdit->setValidator(new CGbkNameValidator(m_pEdit));
    m_pEdit->setMinimumWidth(220);
    // The size passed is 255, the name's 254 bytes and a NUL. Without a stored name the field
    // starts empty.
    if (auto name = m_settings.Read(kSysConfigKey, kTargetNodeValue, kTargetNodeNameBytes + 1))
        m_pEdit->setText(FromGbk(*name));
    auto* form = new QFormLayout(this);
    auto* label = new QLabel(FromGbk("目标机节点名称(&N)"), this);
    label->setBuddy(m_pEdit);
    form->addRow(label, m_pEdit);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(FromGbk("确定(&O)"));
    box->button(QDialogButtonBox::Cancel)->setText(FromGbk("取消(&C)"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(box);
}

void CTargetNodeDlg::accept() {
    const std::optional<std::string> name = ToGbk(m_pEdit->text());
    // Text that cannot be converted to GBK gets the same warning as an empty name, and the dialog
    // stays open with the field focused.
    if (!name || name->empty()) {
        m_boxes.Ask({"运行目标机节点名称不能为空，请输入正确节点名称！", "警告", MessageBoxIcon::Warning,
                     MessageBoxButtons::Ok});
        m_pEdit->setFocus();
        return;
    }
    if (!m_settings.OpenKey(kSysConfigKey)) return;  // stays open, without a message
    // A failed write also leaves the dialog open, with the typed name still in the field for
    // another try.
    if (!m_settings.Write(kSysConfigKey, kTargetNodeValue, *name)) {
        m_boxes.Ask({"系统错误，请重试", "错误", MessageBoxIcon::Error, MessageBoxButtons::Ok});
        return;
    }
    QDialog::accept();
}

}  // namespace plc
