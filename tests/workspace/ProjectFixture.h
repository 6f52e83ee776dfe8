/*
 * Gives workspace tests a real project tree document that works on files in a temporary folder,
 * with fakes standing in for the user and the editors. A test queues dialog answers first, then
 * calls the document, then compares the tree, the recorded calls and boxes, and the bytes on disk.
 * The byte helpers and the node writer touch those files without going through the document. The
 * file fault hook is set through a free function and outlives a test, so the fixture clears it at
 * the end.
 */
#pragma once
// A project document over a temporary folder, with scripted dialogs, a
// recording document-services fake and a recording message-box service.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "support/FakeDocumentServices.h"
#include "support/FakeWorkspaceDialogs.h"
#include "support/RecordingMessageBoxService.h"
#include "support/TempFolder.h"
#include "workspace/WkspTreeDoc.h"

namespace plc::test {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
    // A file that cannot be opened reads as empty, so a missing file and an empty one look alike
    // here.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds project-file bytes node by node.
class NodeStream {
public:
    NodeStream() : m_bytes(kProjectSignature, kProjectSignature + kProjectSignatureBytes) {}
    NodeStream& Open(const std::string& name, int32_t type, const std::string& file,
                     const std::vector<int32_t>& params = {}) {
        // The node stays open until Close writes its 0x00, so nodes opened before that lie inside
        // it.
        m_bytes.push_back(0xFF);
        String(name);
        I32(type);
        String(file);
        for (int32_t p : params) I32(p);
        return *this;
    }
    NodeStream& Byte(uint8_t b) {
        m_bytes.push_back(b);
        return *this;
    }
    NodeStream& Close() { return Byte(0x00); }
    NodeStream& I32(int32_t v) {
        // Low byte first: 258 becomes 02 01 00 00, and -1 becomes FF FF FF FF because the shift
        // works on the unsigned value.
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    NodeStream& String(const std::string& s) {
        // The length takes one byte, so s may hold at most 255 bytes.
        m_bytes.push_back(static_cast<uint8_t>(s.size()));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

class ProjectFixture : public ::testing::Test {
protected:
    ProjectFixture()
        : base(dir.Path().string() + "/"),
          doc(dir.Path().string() + "/prog", &dialogs, &services, &boxes) {}
    // Runs before the members are destroyed, so their own teardown meets no injected file failure
    // either.
    ~ProjectFixture() override { SetFileFaultHook({}); }

    // Runs New for a project of that name in the base folder; asserts it opened.
    void NewProject(const std::string& name, const std::string& baseFolder = "") {
        dialogs.newProjectAnswers.push_back(NewProjectChoice{baseFolder.empty() ? base : baseFolder, name});
        doc.NewProject();
        // A failed assert leaves only this helper; the calling test goes on.
        ASSERT_TRUE(doc.m_bProjectOpen);
        ASSERT_EQ(doc.GetProjectName(), name);
    }
    std::string ProjectFile(const std::string& name) const { return base + name + "/" + name + ".qvp"; }

    // Labels of the whole tree in pre-order, with their depth.
    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
            out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + doc.m_pTree->GetItemText(item));
            for (HTREEITEM child : doc.m_pTree->GetChildren(item)) walk(child, depth + 1);
        };
        for (HTREEITEM top : doc.m_pTree->GetChildren(kNoItem)) walk(top, 0);
        return out;
    }

    void ExpectNoProject() const {
        EXPECT_FALSE(doc.m_bProjectOpen);
        EXPECT_EQ(doc.m_pTree->GetCount(), 0u);
        EXPECT_EQ(doc.m_strProjectDir, "");
        EXPECT_EQ(doc.m_strProjectName, "");
        EXPECT_EQ(doc.GetPathName(), "");
    }

    // The order matters: base and doc are built from dir, and doc is given pointers to the three
    // fakes, which must exist before it and be destroyed after it.
    TempFolder dir;
    std::string base;
    FakeWorkspaceDialogs dialogs;
    FakeDocumentServices services;
    RecordingMessageBoxService boxes;
    CWkspTreeDoc doc;
};

}  // namespace plc::test
