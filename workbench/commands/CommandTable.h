#pragma once
// One entry per command id of the workbench, gathered from its resources:
// the status-bar prompt and tooltip of the string table, the key of the
// accelerator table, and whether the command has an image (toolbar buttons
// and the menu images of toolbar 164). The handlers live in the routing
// targets (CommandRouter.h); the enabling in CommandRules.h.

#include <map>
#include <string>
#include <vector>

#include "workbench/commands/ResourceScript.h"

namespace plc {

struct CommandEntry {
    int id = 0;
    std::string prompt;       // GBK; empty when the string table has none
    std::string tooltip;      // GBK
    std::string accelerator;  // "Ctrl+F7"; empty without a key
    bool hasImage = false;
};

class CCommandTable {
public:
    // Every command of the menus, toolbars and accelerators of resources,
    // with accelerator table acceleratorId.
    explicit CCommandTable(const ResourceSet& resources, int acceleratorId = 105);

    // The entry of id; null for an id the resources do not name.
    const CommandEntry* Find(int id) const;
    const std::map<int, CommandEntry>& Entries() const { return m_entries; }

private:
    CommandEntry& Entry(int id);
    void AddMenu(const std::vector<MenuItem>& items);

    const ResourceSet& m_resources;
    std::map<int, CommandEntry> m_entries;
};

}  // namespace plc
