#pragma once
// What an editor view offers the workbench's command routing, without
// knowing the router: the command ids it takes and, for each, its enabling,
// its check mark and its action. The workbench wraps a view that implements
// this into the routing target of its editor window, so the menus, the
// toolbars and the accelerators reach the active view first.

#include <vector>

namespace plc {

class IEditorCommands {
public:
    virtual ~IEditorCommands() = default;

    // The ids this view handles (read once, when its window is created).
    virtual std::vector<int> CommandIds() const = 0;
    // One pure answer from the view's state each time the frame refreshes.
    virtual bool IsCommandEnabled(int id) const = 0;
    // Ids with a check mark (the grid, connect mode) answer true here.
    virtual bool IsCommandCheckable(int /*id*/) const { return false; }
    virtual bool IsCommandChecked(int /*id*/) const { return false; }
    // Carries the command out; the router has asked IsCommandEnabled first.
    virtual void RunCommand(int id) = 0;
};

}  // namespace plc
