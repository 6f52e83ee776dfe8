/*
 * Two tables drive the project pane's context menu: one maps command ids to their texts, the other
 * maps a node's type, origin and lock state to a list of entries. BuildTreeMenu makes that list
 * and takes each entry's text from TreeMenuText. RunTreeMenuCommand builds it again for the caret
 * node and passes an id on to the document only if the list offers it enabled. A new command
 * therefore needs a text row, a place in a node's list and a case in the command switch, with its
 * id inside the range of the header.
 */
#include "workspace/TreeMenu.h"

#include "workspace/ProjNode.h"
#include "workspace/WkspTreeDoc.h"

namespace plc {

namespace {

struct Text {
    int id;
    const char* text;
};

// Looked up by id alone, so rows may share a text: each node type has its own id for opening or
// deleting, and the order of rows does not matter.
const Text kTexts[] = {
    {50000, "插入(&I)..."},       {50001, "打开(&O)"},          {50002, "删除(&D)..."},
    {50004, "插入(&I)..."},       {50005, "删除(&D)..."},       {50007, "打开(&O)"},
    {50009, "新建功能块(&N)..."}, {50010, "导入功能块(&I)..."}, {50011, "导出功能块(&E)..."},
    {50012, "打开(&O)"},          {50013, "删除(&D)..."},       {50015, "新建功能(&N)..."},
    {50016, "导入功能(&I)..."},   {50017, "导出功能(&E)..."},   {50018, "打开(&O)"},
    {50019, "删除(&D)..."},       {50021, "重命名(&R)..."},     {50025, "映射(&O)..."},
    {50028, "插入任务(&I)..."},   {50029, "插入程序(&I)..."},   {50030, "删除(&D)..."},
    {50032, "删除(&D)..."},       {50034, "打开(&O)"},
};

TreeMenuEntry Entry(int id, bool enabled) { return {id, TreeMenuText(id), enabled}; }
// A default entry has id 0, which is what IsSeparator tests.
TreeMenuEntry Separator() { return {}; }

}  // namespace

std::string TreeMenuText(int id) {
    for (const Text& t : kTexts)
        if (t.id == id) return t.text;
    return "";
}

std::vector<TreeMenuEntry> BuildTreeMenu(const CProjNode& node, bool locked) {
    const bool g = !locked;
    // m_nParam1 is read as an origin only in the function block and function cases below; in other
    // node types the field holds other things, such as a program's language.
    const bool library = node.m_nParam1 == kOriginSystemLibrary;
    const bool imported = node.m_nParam1 == kOriginImported;
    switch (node.m_nType) {
        case NODE_DATATYPE_FOLDER: return {Entry(50000, g)};
        case NODE_ARRAY_TYPE:
        // Opening changes nothing in the tree, so it stays enabled under the lock while deleting
        // and renaming grey.
        case NODE_STRUCT_TYPE: return {Entry(50001, true), Entry(50002, g), Separator(), Entry(50021, g)};
        case NODE_PROGRAM_FOLDER: return {Entry(50004, g)};
        case NODE_PROGRAM: return {Entry(50005, g), Separator(), Entry(50021, g)};
        case NODE_PROGRAM_PART: return {Entry(50007, true)};
        case NODE_FB_FOLDER: return {Entry(50009, g), Separator(), Entry(50010, g)};
        case NODE_FB:
            return {Entry(50012, !library), Entry(50013, !library && g), Separator(),
                    Entry(50011, !imported && !library && g), Separator(),
                    Entry(50021, !imported && !library && g)};
        case NODE_FUNCTION_FOLDER: return {Entry(50015, g), Separator(), Entry(50016, g)};
        case NODE_FUNCTION:
            return {Entry(50018, true), Entry(50019, g), Separator(), Entry(50017, !imported && g), Separator(),
                    Entry(50021, !imported && g)};
        case NODE_IO_MAPPING: return {Entry(50025, g)};
        case NODE_TASK_FOLDER: return {Entry(50028, g)};
        case NODE_TASK: return {Entry(50029, g), Separator(), Entry(50030, g), Entry(50021, g)};
        case NODE_TASK_PROGRAM: return {Entry(50032, g)};
        case NODE_GLOBALS: return {Entry(50034, g)};
        default: return {};
    }
}

bool RunTreeMenuCommand(CWkspTreeDoc& doc, int id) {
    if (id < kTreeMenuFirstId || id > kTreeMenuLastId) return false;
    // Only what the caret node's menu offers enabled runs, so that a command
    // sent by id does nothing where its entry would be greyed or missing.
    const CProjNode* node = doc.GetNode(doc.m_pTree->GetSelectedItem());
    if (!node) return true;
    // Separators cannot match here: their id is 0 and the range check above has already turned 0
    // away.
    bool offered = false;
    for (const TreeMenuEntry& e : BuildTreeMenu(*node, doc.IsTreeLocked()))
        if (e.id == id && e.enabled) offered = true;
    if (!offered) return true;
    switch (id) {
        // The argument is the kind that AddPouNode uses as its index into kPouKinds.
        case 50000: doc.AddPouNode(0); return true;
        case 50004: doc.AddPouNode(1); return true;
        case 50009: doc.AddPouNode(2); return true;
        case 50015: doc.AddPouNode(3); return true;
        case 50001:
        case 50007:
        case 50012:
        case 50018:
        case 50034: doc.OpenNode(); return true;
        case 50002:
        case 50005:
        case 50013:
        case 50019:
        case 50030:
        case 50032: doc.DeleteNode(); return true;
        case 50021: doc.RenameNode(); return true;
        case 50025: doc.EditMappedIoTags(); return true;
        case 50028: doc.InsertTask(); return true;
        case 50029: doc.AddProgramToTask(); return true;
        case 50010: doc.ImportFbLibrary(); return true;
        case 50011: doc.ExportFbLibrary(); return true;
        case 50016: doc.ImportFnLibrary(); return true;
        case 50017: doc.ExportFnLibrary(); return true;
        default: return true;
    }
}

}  // namespace plc
