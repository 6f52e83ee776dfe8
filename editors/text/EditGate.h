#pragma once
// What the service context's flags allow the text editor: editing, and
// setting breakpoints. Pure functions of the flags, asked afresh for every
// key and every refresh of the commands.

#include "editors/text/EditorServices.h"

namespace plc {

// Edits are accepted only with a service context whose run state, debug
// state, monitoring and compiling flags are all 0; being online alone does
// not close the gate.
inline bool IsEditingAllowed(const IEditorServiceContext* context) {
    return context && context->GetRunState() == 0 && context->GetDebugState() == 0 &&
           context->GetMonitoring() == 0 && !context->IsCompiling();
}

// A breakpoint can be toggled in a body of structured text or instruction
// list (part kind 2) while the context is online and the target stopped.
inline bool CanToggleBreakpoint(const IEditorServiceContext* context, int partKind) {
    return context && partKind == 2 && context->GetOnline() != 0 && context->GetRunState() == 0;
}

}  // namespace plc
