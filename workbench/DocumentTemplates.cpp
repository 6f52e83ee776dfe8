/*
 * Finds the document template for a file path by its extension. The templates are built once from
 * the workbench string table, and their order is the index that MatchTemplate returns.
 * CDocumentManager takes a template index for its factories too, so reordering the list changes
 * what such an index means.
 */
#include "workbench/DocumentTemplates.h"

#include "platform/CaseInsensitive.h"
#include "workbench/commands/ResourceScript.h"

namespace plc {

std::string TemplateField(const std::string& templateString, int n) {
    size_t start = 0;
    // Each pass skips one field: in "a\nb\nc" with n = 1, start moves to 2 and the result is "b".
    for (int i = 0; i < n; ++i) {
        start = templateString.find('\n', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    size_t end = templateString.find('\n', start);
    return templateString.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

const std::vector<DocumentTemplate>& StudioTemplates() {
    static const std::vector<DocumentTemplate> templates = [] {
        const auto& strings = WorkbenchResources().strings;
        std::vector<DocumentTemplate> t;
        const std::pair<int, DocumentKind> order[] = {{192, DocumentKind::kFbd},
                                                      {191, DocumentKind::kLadder},
                                                      {193, DocumentKind::kText},
                                                      {194, DocumentKind::kText},
                                                      {195, DocumentKind::kText}};
        // A missing string still gets its entry, with an empty text, so that later indexes do not
        // shift.
        for (auto [id, kind] : order) {
            auto s = strings.find(id);
            t.push_back({id, kind, s == strings.end() ? std::string() : s->second});
        }
        return t;
    }();
    return templates;
}

std::string PathExtension(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "a.b/c" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return std::string(path.substr(dot));
}

int MatchTemplate(std::string_view path) {
    std::string ext = PathExtension(path);
    if (ext.empty()) return -1;
    const auto& templates = StudioTemplates();
    // The first match wins if two templates share an extension.
    for (size_t i = 0; i < templates.size(); ++i)
        if (EqualsIgnoringCase(ext, TemplateField(templates[i].templateString, 4))) return static_cast<int>(i);
    return -1;
}

bool IsProjectFilePath(std::string_view path) {
    return path.size() >= 3 && EqualsIgnoringCase(path.substr(path.size() - 3), "QVP");
}

}  // namespace plc
