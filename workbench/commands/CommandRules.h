#pragma once
// The enabling rules of the main frame's commands: one pure function of the
// user-interface state. The same ids serve menus, toolbar buttons and
// accelerators.

#include "workbench/commands/UiState.h"

namespace plc {

// True when id is one of the commands these rules decide.
bool HasEnablingRule(int id);

// Whether the command id is enabled in state s; false for an id without a
// rule (the router then decides by whether a handler exists).
bool IsCommandEnabled(int id, const UiState& s);

// The ids that the main frame answers before any other command target and
// passes on to the project document: save project as, the new function,
// function block and data type, map IO tags and the two imports.
bool IsProjectOverrideId(int id);

// The main frame's answer for those ids to the question whether a handler
// exists: a project is open, the target is idle and nothing is busy.
bool HasProjectOverrideHandler(const UiState& s);

}  // namespace plc
