#pragma once
// The routing target of an editor window's view, built from what the view
// says it handles (IEditorCommands).

#include "editors/text/EditorCommands.h"
#include "workbench/commands/CommandRouter.h"

namespace plc {

// Fills target with one handler per id of commands; the handlers call back
// into commands, which must outlive the target's use.
void FillEditorCommandTarget(CCommandTarget& target, IEditorCommands& commands);

}  // namespace plc
