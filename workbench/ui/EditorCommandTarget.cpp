/*
 * Turns an editor's commands into routing handlers that keep a reference to commands, which must
 * therefore outlive their use.
 */
#include "workbench/ui/EditorCommandTarget.h"

namespace plc {

void FillEditorCommandTarget(CCommandTarget& target, IEditorCommands& commands) {
    for (int id : commands.CommandIds()) {
        CommandHandler handler;
        handler.run = [&commands, id] { commands.RunCommand(id); };
        handler.enabled = [&commands, id] { return commands.IsCommandEnabled(id); };
        // Whether a command is checkable is asked once, here; its enabled and checked states are
        // asked at each call.
        if (commands.IsCommandCheckable(id)) handler.checked = [&commands, id] { return commands.IsCommandChecked(id); };
        target.SetHandler(id, std::move(handler));
    }
}

}  // namespace plc
