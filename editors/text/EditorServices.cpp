/*
 * Holds the application's registered services as process-wide pointers, null until set, which the
 * editor documents fetch at each use.
 */
#include "editors/text/EditorServices.h"

#include "workspace/MessageBoxService.h"

namespace plc {

namespace {
// A setter overwrites the pointer without deleting the old object, so a registered object must
// outlive its use or be replaced by null first.
IEditorServiceContext* g_context = nullptr;
IDeclarationHost* g_declarationHost = nullptr;
IMessageBoxService* g_messageBox = nullptr;
}  // namespace

IEditorServiceContext* GetEditorServiceContext() { return g_context; }
void SetEditorServiceContext(IEditorServiceContext* context) { g_context = context; }
IDeclarationHost* GetDeclarationHost() { return g_declarationHost; }
void SetDeclarationHost(IDeclarationHost* host) { g_declarationHost = host; }
IMessageBoxService* GetEditorMessageBox() { return g_messageBox; }
void SetEditorMessageBox(IMessageBoxService* box) { g_messageBox = box; }

void ShowEditorError(const std::string& text, const std::string& title) {
    if (g_messageBox) g_messageBox->Ask({text, title, MessageBoxIcon::Error, MessageBoxButtons::Ok});
}

}  // namespace plc
