#include "editors/text/PouDoc.h"

#include <cstring>

#include "editors/text/EditorServices.h"

namespace plc {

CPouDoc::CPouDoc() = default;
CPouDoc::~CPouDoc() = default;

int CPouDoc::SetNodeInfo(int32_t nodeType, int32_t pouId, int32_t /*unused*/) {
    m_nNodeType = nodeType;
    m_nPouId = pouId;
    return 1;
}

int CPouDoc::SetPartKind(int32_t partKind) {
    m_nPartKind = partKind;
    return 1;
}

bool CPouDoc::SetText(const std::string& /*text*/) { return true; }

bool CPouDoc::GetValueText(const std::string& name, std::string& value) {
    IEditorServiceContext* context = GetEditorServiceContext();
    IEditorCompileService* service = context ? context->GetCompileService() : nullptr;
    if (!service) return false;
    char text[IEditorCompileService::kValueTextSize] = {};
    const bool known = service->FormatValue(name, text);
    text[sizeof text - 1] = '\0';
    value.assign(text, ::strnlen(text, sizeof text));
    return known;
}

std::vector<IPouDocView*> CPouDoc::GetPouViews() const {
    std::vector<IPouDocView*> views;
    for (IDocumentView* view : GetViews())
        if (auto* pouView = dynamic_cast<IPouDocView*>(view)) views.push_back(pouView);
    return views;
}

IPouDocView* CPouDoc::GetFirstPouView() const {
    for (IDocumentView* view : GetViews())
        if (auto* pouView = dynamic_cast<IPouDocView*>(view)) return pouView;
    return nullptr;
}

namespace {

std::string WithPath(const char* format, const std::string& path) {
    std::string text(format);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    return text;
}

}  // namespace

void CPouDoc::ReportOpenFailure(const std::string& path) { ShowEditorError(WithPath("打开文件失败：%s", path), "错误"); }

void CPouDoc::ReportSaveFailure(const std::string& path) { ShowEditorError(WithPath("保存文件失败：%s", path), "错误"); }

}  // namespace plc
