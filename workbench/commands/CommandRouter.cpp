/*
 * Searches the slots in ascending order for both the state query and the run, so what a menu shows
 * for an id and what happens when it is chosen come from the same handler.
 */
#include "workbench/commands/CommandRouter.h"

namespace plc {

const CommandHandler* CCommandRouter::FindHandler(int id) const {
    for (CCommandTarget* target : m_targets)
        if (target)
            if (const CommandHandler* h = target->Find(id)) return h;
    return nullptr;
}

CommandState CCommandRouter::Query(int id) const {
    CommandState state;
    const CommandHandler* h = FindHandler(id);
    if (!h) return state;
    state.handled = true;
    state.enabled = h->enabled ? h->enabled() : true;
    state.checkable = static_cast<bool>(h->checked);
    state.checked = state.checkable && h->checked();
    return state;
}

bool CCommandRouter::Dispatch(int id) const {
    const CommandHandler* h = FindHandler(id);
    // A disabled handler still ends the search, so no later slot gets the command.
    if (!h || (h->enabled && !h->enabled())) return false;
    if (!h->run) return false;
    // The handler may change the routing (close a view); run a copy.
    std::function<void()> run = h->run;
    run();
    return true;
}

}  // namespace plc
