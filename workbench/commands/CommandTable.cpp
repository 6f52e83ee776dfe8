/*
 * Gathers the ids of the menus, the toolbars and one accelerator table into a single map. Entry
 * creates a record on first sight and fills in its texts, so the later sources only add the image
 * flag or the key.
 */
#include "workbench/commands/CommandTable.h"

namespace plc {

CCommandTable::CCommandTable(const ResourceSet& resources, int acceleratorId) : m_resources(resources) {
    for (const auto& [id, popups] : resources.menus) AddMenu(popups);
    for (const auto& [bar, buttons] : resources.toolbars)
        for (int id : buttons)
            if (id != 0) Entry(id).hasImage = true;
    auto keys = resources.accelerators.find(acceleratorId);
    if (keys != resources.accelerators.end())
        for (const Accelerator& a : keys->second) {
            CommandEntry& e = Entry(a.id);
            // The first key listed for an id stays: with F7 and then Ctrl+F7, the entry keeps F7.
            if (e.accelerator.empty()) e.accelerator = a.key;
        }
}

CommandEntry& CCommandTable::Entry(int id) {
    auto [it, fresh] = m_entries.try_emplace(id);
    if (fresh) {
        it->second.id = id;
        // An id that occurs only in the string table never gets here and so has no entry.
        auto s = m_resources.strings.find(id);
        if (s != m_resources.strings.end()) {
            it->second.prompt = PromptOf(s->second);
            it->second.tooltip = TooltipOf(s->second);
        }
    }
    return it->second;
}

void CCommandTable::AddMenu(const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::kCommand) Entry(item.id);
        if (item.kind == MenuItem::kPopup) AddMenu(item.children);
    }
}

const CommandEntry* CCommandTable::Find(int id) const {
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

}  // namespace plc
