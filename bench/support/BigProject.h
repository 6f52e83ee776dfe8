#pragma once
// What the project benchmarks share: the best-of-n timer, document services
// that do nothing (or write each new POU's text), and a project of 4 x n POUs
// (n each of data types, programs with their two parts, function blocks and
// functions) built straight into the project document's tree.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "bench/support/BestOf.h"
#include "workspace/DocumentServices.h"
#include "workspace/WkspTreeDoc.h"

namespace plc::bench {

// Document services without documents; with writeFiles a new POU's initial
// text goes straight into its file. The source texts of the parts, by path,
// are those put into texts.
struct QuietServices : IDocumentServices {
    explicit QuietServices(bool writeFiles = false) : write(writeFiles) {}
    bool CreatePouDocument(const std::string& path, const std::string&, const std::string& text, int, int, int,
                           bool) override {
        if (write) std::ofstream(path) << text;
        return true;
    }
    void SaveModifiedDocuments() override {}
    bool SaveAllModified() override { return true; }
    void CloseAllDocuments() override {}
    int CloseDocumentByPath(const std::string&) override { return 0; }
    std::optional<std::string> GetPouSourceText(const std::string& path, int, int, bool) override {
        auto it = texts.find(path);
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
    void BroadcastOnlineState(bool, bool) override {}
    void ShowDocumentMenu(bool) override {}
    void RefreshVariableWorksheet() override {}
    void AddToRecentFiles(const std::string&) override {}
    bool write;
    std::map<std::string, std::string> texts;
};

inline HTREEITEM AddNode(CWkspTreeDoc& doc, HTREEITEM parent, const std::string& name, int32_t type,
                         const std::string& file, int32_t p1, int32_t p2, int32_t p3 = 0, int32_t p4 = 0) {
    CProjNode* node = doc.NewNode();
    node->m_strName = name;
    node->m_nType = type;
    node->m_strFile = file;
    node->m_nParam1 = p1;
    node->m_nParam2 = p2;
    node->m_nParam3 = p3;
    node->m_nParam4 = p4;
    HTREEITEM item = doc.m_pTree->InsertItem(name, CWkspTreeDoc::GetNodeImage(type, 'N'), parent);
    doc.m_pTree->SetItemData(item, node);
    return item;
}

// Adds perKind POUs of each kind to the open project, numbered from first;
// each call is told the function's number so that it may write its file.
inline void FillBigProject(CWkspTreeDoc& doc, int perKind, int first,
                           const std::function<void(const std::string& number)>& onFunction = {}) {
    HTREEITEM types = doc.FindNodeByName(kNoItem, kLabelDataTypes, NODE_DATATYPE_FOLDER);
    HTREEITEM programs = doc.FindNodeByName(kNoItem, kLabelPrograms, NODE_PROGRAM_FOLDER);
    HTREEITEM fbs = doc.FindNodeByName(kNoItem, kLabelFunctionBlocks, NODE_FB_FOLDER);
    HTREEITEM functions = doc.FindNodeByName(kNoItem, kLabelFunctions, NODE_FUNCTION_FOLDER);
    for (int i = 0; i < perKind; ++i) {
        const std::string n = std::to_string(first + i);
        AddNode(doc, types, "Type" + n, NODE_STRUCT_TYPE, "Type" + n + "_D.st", 1, i);
        HTREEITEM program = AddNode(doc, programs, "Prog" + n, NODE_PROGRAM, "", 1, i);
        AddNode(doc, program, "Prog" + n, NODE_PROGRAM_PART, "Prog" + n + "_PV.st", 'V', 0);
        AddNode(doc, program, "Prog" + n, NODE_PROGRAM_PART, "Prog" + n + "_PD.st", 'S', 0);
        AddNode(doc, fbs, "Block" + n, NODE_FB, "Block" + n + "_B.st", 1, i + 1);
        AddNode(doc, functions, "Func" + n, NODE_FUNCTION, "Func" + n + "_F.st", 1, i);
        if (onFunction) onFunction(n);
    }
}

}  // namespace plc::bench
