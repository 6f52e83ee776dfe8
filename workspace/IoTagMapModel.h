#pragma once
// What the IO-tag mapping dialog decides, without a toolkit: the outside
// core's tags as the runtime lists them, the project's mapped tags from its
// IO-tag file reconciled against them, adding a tag (which declares a global
// variable of its name), deleting one (which removes the declaration), and
// writing the file back as byte copies of the core's records. Every text is
// GBK.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/IoTagFile.h"

namespace plc {

class ICommClient;
class IMessageBoxService;

inline constexpr char kIoTagMapTitle[] = "建立Zelvane映射IO标签";
// The target-node dialog's command, sent when no target node is set.
inline constexpr int kTargetNodeCommand = 32813;

// What the dialog needs around it.
struct IoTagMapSeams {
    // Without a service context the dialog closes at once.
    bool hasContext = false;
    ICommClient* client = nullptr;
    std::function<bool()> isOnline;
    // TargetNodeName of the settings; nothing when the key or value is missing.
    std::function<std::optional<std::string>()> readTargetNode;
    // Sends the main window a command (the target-node dialog).
    std::function<void(int command)> sendCommand;
    // The global-variable declarations: name and type ("REAL", "BOOL",
    // "STRING"), no initial value.
    std::function<void(const std::string& name, const std::string& type)> declare;
    std::function<void(const std::string& name)> undeclare;
    IMessageBoxService* boxes = nullptr;
};

// One row of either list: the tag's name, access and type texts, and the
// index of its record among the core's.
struct IoTagRow {
    std::string name;
    std::string access;
    std::string type;
    int index = 0;
    bool checked = false;  // the core list's check box
};

// A core tag may become a global variable: its name (at most the 32 bytes of
// the field) is 1-32 bytes of [A-Za-z_][A-Za-z0-9_]*, not a keyword, and its
// type and access are known.
bool IsDeclarableTag(const IoTagRecord& tag);

class CIoTagMapModel {
public:
    // filePath: the IO-tag mapping file (GBK).
    CIoTagMapModel(std::string filePath, IoTagMapSeams seams);

    // The dialog opens: the checks, the core's namespace and the mapping
    // file. False when the dialog closes again (its message, where it has
    // one, shown); then the file and the globals are as they were. Mapped
    // tags the core no longer has are dropped and their declarations deleted.
    bool Open();

    // Both lists sorted by name in GBK byte order.
    const std::vector<IoTagRow>& CoreRows() const { return m_coreRows; }
    const std::vector<IoTagRow>& LocalRows() const { return m_localRows; }
    void SetChecked(size_t coreRow, bool checked);

    // "加到本地(&A)": every ticked core tag not mapped yet is mapped and
    // declared (a tag that cannot be a variable name gets a warning); every
    // tick is cleared.
    void AddChecked();
    // "删除(&D)" on a local row (-1: none selected), after the question.
    void DeleteLocal(int localRow);
    // Leaving (also Esc and the close box): the file holds the mapped tags'
    // core records in list order. False when it could not be written (the
    // message shown; the old file stays).
    bool Save();

    const std::vector<IoTagRecord>& CoreTags() const { return m_pCoreTags; }

private:
    IoTagRow RowOf(size_t index) const;
    void InsertLocal(IoTagRow row);
    void ShowError(const char* text);

    std::string m_strFilePath;
    IoTagMapSeams m_seams;
    std::vector<IoTagRecord> m_pCoreTags;
    std::vector<IoTagRow> m_coreRows;
    std::vector<IoTagRow> m_localRows;
};

}  // namespace plc
