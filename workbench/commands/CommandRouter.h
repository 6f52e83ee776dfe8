#pragma once
// Routing of command ids to the objects that handle them, as the
// multi-document frame routes them: the active view, its document, the
// editor's child frame, the main frame, the application. The first target
// with a handler for an id wins; an id that no target handles is disabled.
// An optional first target (the main frame's own answers for some ids) is
// asked before all of them.

#include <array>
#include <functional>
#include <map>

namespace plc {

struct CommandHandler {
    // Carries the command out; may be empty for a target that only decides
    // the enabling (the command then does nothing).
    std::function<void()> run;
    // The enabling; empty means enabled.
    std::function<bool()> enabled;
    // The check mark; empty means unchecked.
    std::function<bool()> checked;
};

// One routing target: its handlers by id.
class CCommandTarget {
public:
    void SetHandler(int id, CommandHandler handler) { m_handlers[id] = std::move(handler); }
    void RemoveHandler(int id) { m_handlers.erase(id); }
    const CommandHandler* Find(int id) const {
        auto it = m_handlers.find(id);
        return it == m_handlers.end() ? nullptr : &it->second;
    }

private:
    std::map<int, CommandHandler> m_handlers;
};

struct CommandState {
    bool handled = false;  // some target has a handler
    bool enabled = false;
    bool checkable = false;  // the handler keeps a check mark
    bool checked = false;
};

class CCommandRouter {
public:
    enum Slot { kFirst, kView, kDocument, kChildFrame, kMainFrame, kApp, kSlotCount };

    // A target may be null (no view active, no document); targets are not owned.
    void SetTarget(Slot slot, CCommandTarget* target) { m_targets[slot] = target; }
    CCommandTarget* Target(Slot slot) const { return m_targets[slot]; }

    // The state of id as the first target with a handler for it says.
    CommandState Query(int id) const;

    // Asks the rule again and, when the command is enabled, runs the handler
    // of the first target that has one. True when a handler ran.
    bool Dispatch(int id) const;

private:
    const CommandHandler* FindHandler(int id) const;

    std::array<CCommandTarget*, kSlotCount> m_targets{};
};

}  // namespace plc
