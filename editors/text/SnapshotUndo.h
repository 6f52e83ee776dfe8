#pragma once
// Undo and redo by whole-document snapshots. After every change the document
// stores itself, in its own archive form, into a memory buffer; undo and redo
// empty the document and load it again from one of the buffers. Every editor
// document embeds one CSnapshotUndo and answers its ISnapshotTarget.
//
// The undo list's head is always the document's current state. With the
// level limit n > 0 the undo list keeps at most n + 1 snapshots; 0 means no
// limit, but the snapshots of one document always keep within a byte budget:
// the oldest go first, never the current state.

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

namespace plc {

class CArchive;

// What a snapshot stores and loads: the owning document.
class ISnapshotTarget {
public:
    virtual ~ISnapshotTarget() = default;
    virtual void Serialize(CArchive& ar) = 0;
    virtual void DeleteContents() = 0;
};

class CSnapshotUndo {
public:
    using Snapshot = std::vector<uint8_t>;

    static constexpr uint32_t kGrowSize = 4096;
    static constexpr size_t kDefaultByteBudget = size_t{256} << 20;

    explicit CSnapshotUndo(ISnapshotTarget& target) : m_target(target) {}
    CSnapshotUndo(const CSnapshotUndo&) = delete;
    CSnapshotUndo& operator=(const CSnapshotUndo&) = delete;

    // Stores the document as the new current state and empties the redo list.
    void TakeSnapshot();
    // Pushes a snapshot the caller filled as the new current state; the redo
    // list stays.
    void PushSnapshot(Snapshot snapshot);
    // Replaces the document's contents by the snapshot. When loading fails
    // the document is loaded again from the current state and false comes
    // back; the failure's exception does not escape.
    bool RestoreSnapshot(const Snapshot& snapshot);
    void ClearRedo();
    // Forgets both lists and stores the document as the only snapshot.
    void ResetHistory();

    // Step back or forward one snapshot when there is one; false otherwise
    // or when the snapshot could not be loaded (then the lists are as before).
    bool Undo();
    bool Redo();
    bool CanUndo() const { return m_undo.size() > 1; }
    bool CanRedo() const { return !m_redo.empty(); }

    void SetLevelLimit(int32_t limit) { m_nLevelLimit = limit; }
    int32_t GetLevelLimit() const { return m_nLevelLimit; }
    void SetByteBudget(size_t bytes) { m_byteBudget = bytes; }
    size_t GetByteBudget() const { return m_byteBudget; }

    size_t GetUndoCount() const { return m_undo.size(); }
    size_t GetRedoCount() const { return m_redo.size(); }
    size_t GetStoredBytes() const { return m_storedBytes; }
    // The current state; none before the first snapshot.
    const Snapshot* GetCurrent() const { return m_undo.empty() ? nullptr : &m_undo.front(); }

private:
    Snapshot Store();
    void Load(const Snapshot& snapshot);
    void TrimToLimit();
    void TrimToBudget();
    void DropOldestUndo();
    void DropFarthestRedo();

    ISnapshotTarget& m_target;
    std::list<Snapshot> m_undo;  // newest first; the head is the current state
    std::list<Snapshot> m_redo;  // most recently undone first
    int32_t m_nLevelLimit = 0;
    size_t m_byteBudget = kDefaultByteBudget;
    size_t m_storedBytes = 0;  // of both lists
};

}  // namespace plc
