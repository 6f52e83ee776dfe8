/*
 * Holds the recent projects in memory and mirrors them to numbered settings values. Add and Remove
 * rewrite the whole set through Save, so the numbering stays without gaps.
 */
#include "workbench/RecentFileList.h"

#include <algorithm>

#include "workbench/DocumentTemplates.h"
#include "workbench/StudioSettings.h"

namespace plc {
namespace {

// A path read into the framework's buffer of 260 bytes.
constexpr size_t kPathBufferBytes = 260;

std::string EntryName(size_t i) { return "File" + std::to_string(i + 1); }

}  // namespace

void CRecentFileList::Load() {
    m_entries.clear();
    for (size_t i = 0; i < kSize; ++i) {
        auto value = m_settings.Read(kRecentFileKey, EntryName(i), kPathBufferBytes);
        // Skipped values close the gap: with File2 empty, File3 becomes the second entry.
        if (value && !value->empty()) m_entries.push_back(*value);
    }
}

bool CRecentFileList::Save() {
    bool ok = true;
    for (size_t i = 0; i < kSize; ++i) {
        // The call stands before "&& ok" so that a failure does not keep the remaining places from
        // being stored.
        if (i < m_entries.size())
            ok = m_settings.Write(kRecentFileKey, EntryName(i), m_entries[i]) && ok;
        else
            ok = m_settings.RemoveValue(kRecentFileKey, EntryName(i)) && ok;
    }
    return ok;
}

bool CRecentFileList::Add(const std::string& path) {
    // The extra 1 leaves room for a terminating byte, so 259 bytes is the longest path accepted,
    // matching what Load reads.
    if (!IsProjectFilePath(path) || path.size() + 1 > kPathBufferBytes) return false;
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), path), m_entries.end());
    m_entries.insert(m_entries.begin(), path);
    if (m_entries.size() > kSize) m_entries.resize(kSize);
    Save();
    return true;
}

void CRecentFileList::Remove(size_t index) {
    if (index >= m_entries.size()) return;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    Save();
}

}  // namespace plc
