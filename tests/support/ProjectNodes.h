#pragma once
// A node put straight into a project document's tree, as a loaded project
// file or a tree operation would have left it: its name (also the item's
// label), type, file and four parameters, appended below parent.

#include <array>
#include <cstdint>
#include <string>

#include "workspace/WkspTreeDoc.h"

namespace plc::test {

inline HTREEITEM AddTreeNode(CWkspTreeDoc& doc, HTREEITEM parent, const std::string& name, int32_t type,
                             const std::string& file = {}, std::array<int32_t, 4> params = {}, int image = 0) {
    CProjNode* node = doc.NewNode();
    node->m_strName = name;
    node->m_nType = type;
    node->m_strFile = file;
    node->m_nParam1 = params[0];
    node->m_nParam2 = params[1];
    node->m_nParam3 = params[2];
    node->m_nParam4 = params[3];
    HTREEITEM item = doc.m_pTree->InsertItem(name, image, parent);
    doc.m_pTree->SetItemData(item, node);
    return item;
}

}  // namespace plc::test
