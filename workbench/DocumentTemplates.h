#pragma once
// The five document templates of the workbench (FBD, ladder, and the text
// documents for structured text and the two import files), in the order they
// are registered, and how a path finds its template.

#include <string>
#include <string_view>
#include <vector>

namespace plc {

enum class DocumentKind { kFbd, kLadder, kText };

struct DocumentTemplate {
    int stringId = 0;  // the string-table entry holding the template string
    DocumentKind kind = DocumentKind::kText;
    std::string templateString;  // GBK, seven fields separated by "\n"
};

// Field n (0-6) of a template string; empty when it has fewer fields. Field
// 3 is the filter name, field 4 the extension (".fbd").
std::string TemplateField(const std::string& templateString, int n);

// The five templates: 192, 191, 193, 194, 195.
const std::vector<DocumentTemplate>& StudioTemplates();

// The extension of path: the text from its last '.' on (".Lad"); empty when
// the file name has none.
std::string PathExtension(std::string_view path);

// The index in StudioTemplates() of the template whose extension equals the
// path's without regard to case; -1 when none matches or the path has no
// extension.
int MatchTemplate(std::string_view path);

// A project file: the path's last three characters are "QVP" in any case.
bool IsProjectFilePath(std::string_view path);

}  // namespace plc
