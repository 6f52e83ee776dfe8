/*
 * Reconciles the core's tag list with the project's mapping file and keeps the global-variable
 * declarations in step. Open fetches the core's records, reads the file and builds both row lists;
 * AddChecked and DeleteLocal then edit the local list, and Save writes it out. A row holds display
 * texts plus the index of its record in m_pCoreTags, and Save encodes the records found through
 * those indexes. The records must therefore keep their order for as long as rows refer to them.
 */
#include "workspace/IoTagMapModel.h"

#include <algorithm>
#include <cstring>

#include "link/ICommClient.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "workspace/MessageBoxService.h"
#include "workspace/VarDef.h"

namespace plc {

namespace {

constexpr char kTitleError[] = "错误";
constexpr char kTitleWarning[] = "警告";
constexpr char kNotOnline[] = "请开始在线后，再进行“映射IO标签”操作！";
constexpr char kNamespaceFailed[] = "读取Zelvane标签错误！";
constexpr char kFileUnreadable[] = "不能读取本地变量标签";
constexpr char kFileUnwritable[] = "不能保存本地变量标签";
constexpr char kNotAVariable[] = "标签名 %s 不能作为变量名，未映射！";
constexpr char kNothingSelected[] = "请选择要删除的标签！";
constexpr char kReallyDelete[] = "你真的要删除吗？";

// memcmp compares unsigned bytes, so GBK lead bytes sort after ASCII letters. When the common part
// is equal the shorter name comes first: "AB" before "ABC".
bool ByteOrder(const IoTagRow& a, const IoTagRow& b) {
    size_t n = std::min(a.name.size(), b.name.size());
    int c = n ? std::memcmp(a.name.data(), b.name.data(), n) : 0;
    return c != 0 ? c < 0 : a.name.size() < b.name.size();
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

}  // namespace

bool IsDeclarableTag(const IoTagRecord& tag) {
    const std::string name = tag.Name();
    if (name.empty() || !IsLetter(name.front())) return false;
    for (char c : name)
        if (!IsLetter(c) && !(c >= '0' && c <= '9')) return false;
    return !IsKeyword(name, false) && IoTagRecord::IsKnownType(tag.type) && IoTagRecord::IsKnownAccess(tag.access);
}

CIoTagMapModel::CIoTagMapModel(std::string filePath, IoTagMapSeams seams)
    : m_strFilePath(std::move(filePath)), m_seams(std::move(seams)) {}

void CIoTagMapModel::ShowError(const char* text) {
    if (m_seams.boxes) m_seams.boxes->Ask({text, kTitleError, MessageBoxIcon::Error, MessageBoxButtons::Ok});
}

// index must be below the record count; it is not checked here. The row keeps it as the way back
// to the full record.
IoTagRow CIoTagMapModel::RowOf(size_t index) const {
    const IoTagRecord& tag = m_pCoreTags[index];
    return {tag.Name(), IoTagAccessText(tag.access), IoTagTypeText(tag.type), static_cast<int>(index), false};
}

// Needs a list already sorted by ByteOrder; a row with an equal name goes behind those present.
// std::move only makes a reference here, so the search still sees the whole row.
void CIoTagMapModel::InsertLocal(IoTagRow row) {
    m_localRows.insert(std::upper_bound(m_localRows.begin(), m_localRows.end(), row, ByteOrder), std::move(row));
}

bool CIoTagMapModel::Open() {
    if (!m_seams.hasContext || !m_seams.client) return false;
    // Reads the setting anew on each call, so the second test below sees a node that the command
    // has just stored.
    auto targetNode = [&] { return m_seams.readTargetNode ? m_seams.readTargetNode() : std::nullopt; };
    if (!targetNode()) {
        if (m_seams.sendCommand) m_seams.sendCommand(kTargetNodeCommand);
        if (!targetNode()) return false;
    }
    if (!m_seams.isOnline || !m_seams.isOnline()) {
        ShowError(kNotOnline);
        return false;
    }
    std::vector<uint8_t> reply;
    const int answered = m_seams.client->GetTagNamespace(reply);
    // The link may have dropped during the request, so the state is asked again. A complete reply
    // is still used after the disconnect.
    if (!m_seams.isOnline()) m_seams.client->Disconnect();
    // A reply too short for a single record is refused like a failed call.
    if (answered != 1 || reply.size() < IoTagRecord::kSize) {
        ShowError(kNamespaceFailed);
        return false;
    }
    std::vector<IoTagRecord> core = DecodeIoTags(reply);

    // The mapping file: read whole before anything changes.
    std::vector<IoTagRecord> mapped;
    // A missing file is no error: mapped stays empty and the dialog starts without local rows.
    if (FileExists(m_strFilePath)) {
        std::optional<std::string> native = ToNativePath(m_strFilePath);
        std::string error;
        if (!native || !ReadIoTagFile(*native, mapped, &error)) {
            ShowError(kFileUnreadable);
            return false;
        }
    }

    // Both sources have been read by now and no later step returns false, so a failed Open leaves
    // the earlier lists untouched.
    m_pCoreTags = std::move(core);
    m_coreRows.clear();
    m_localRows.clear();
    // Each record enters the list at the top; the list then sorts by name.
    for (size_t i = m_pCoreTags.size(); i-- > 0;) m_coreRows.push_back(RowOf(i));
    // The sort is stable, so equal names keep the reversed order: records A(0), B(1), A(2) are
    // listed as A(2), A(0), B(1).
    std::stable_sort(m_coreRows.begin(), m_coreRows.end(), ByteOrder);

    for (const IoTagRecord& tag : mapped) {
        const std::string name = tag.Name();
        // Matches by name alone and takes the lowest index among equal names. The local row is
        // then built from the core's record, so type and access come from there and not from the
        // file.
        auto found = std::find_if(m_pCoreTags.begin(), m_pCoreTags.end(),
                                  [&](const IoTagRecord& c) { return c.Name() == name; });
        if (found == m_pCoreTags.end()) {
            // Only a name that could have been declared is looked for among the globals.
            if (IsDeclarableTag(tag) && m_seams.undeclare) m_seams.undeclare(name);
            continue;
        }
        // A name that occurs twice in the file gets one local row.
        const bool listed = std::any_of(m_localRows.begin(), m_localRows.end(),
                                        [&](const IoTagRow& r) { return r.name == name; });
        if (!listed) InsertLocal(RowOf(static_cast<size_t>(found - m_pCoreTags.begin())));
    }
    return true;
}

void CIoTagMapModel::SetChecked(size_t coreRow, bool checked) {
    if (coreRow < m_coreRows.size()) m_coreRows[coreRow].checked = checked;
}

void CIoTagMapModel::AddChecked() {
    for (IoTagRow& row : m_coreRows) {
        if (!row.checked) continue;
        // Cleared before the checks, so a tag that is skipped or refused loses its tick too.
        row.checked = false;
        // The name counts as well as the index: two core records may share a name, but it stands
        // for one global variable.
        const bool mapped = std::any_of(m_localRows.begin(), m_localRows.end(), [&](const IoTagRow& r) {
            return r.index == row.index || r.name == row.name;
        });
        if (mapped) continue;
        const IoTagRecord& tag = m_pCoreTags[static_cast<size_t>(row.index)];
        if (!IsDeclarableTag(tag)) {
            std::string text = kNotAVariable;
            text.replace(text.find("%s"), 2, row.name);
            if (m_seams.boxes)
                m_seams.boxes->Ask({text, kTitleWarning, MessageBoxIcon::Warning, MessageBoxButtons::Ok});
            continue;
        }
        // A copy, because the core list keeps its own row; the tick is already cleared in it.
        IoTagRow local = row;
        InsertLocal(local);
        if (m_seams.declare) m_seams.declare(row.name, row.type);
    }
}

void CIoTagMapModel::DeleteLocal(int localRow) {
    // Also catches -1, the value for no selection.
    if (localRow < 0 || localRow >= static_cast<int>(m_localRows.size())) {
        if (m_seams.boxes)
            m_seams.boxes->Ask({kNothingSelected, kTitleWarning, MessageBoxIcon::Warning, MessageBoxButtons::Ok});
        return;
    }
    // Without a message box service nobody can answer Yes, so nothing is deleted.
    if (!m_seams.boxes || m_seams.boxes->Ask({kReallyDelete, kTitleWarning, MessageBoxIcon::Warning,
                                              MessageBoxButtons::YesNo}) != MessageBoxAnswer::Yes)
        return;
    // Copied, since the row that holds the name is erased below.
    const std::string name = m_localRows[static_cast<size_t>(localRow)].name;
    if (m_seams.undeclare) m_seams.undeclare(name);
    m_localRows.erase(m_localRows.begin() + localRow);
}

bool CIoTagMapModel::Save() {
    std::vector<IoTagRecord> records;
    // With no local rows the file is still written, from an empty record list, so deleting the
    // last tag also reaches it.
    for (const IoTagRow& row : m_localRows) records.push_back(m_pCoreTags[static_cast<size_t>(row.index)]);
    if (WriteFileAtomic(m_strFilePath, EncodeIoTags(records))) return true;
    ShowError(kFileUnwritable);
    return false;
}

}  // namespace plc
