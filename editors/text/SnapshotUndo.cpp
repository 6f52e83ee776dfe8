/*
 * Keeps undo and redo as two lists of complete serialized document states. Store and Load convert
 * between the document and a byte buffer, and Undo and Redo load a neighbouring state before
 * moving list nodes across. m_storedBytes counts the bytes of both lists and has to follow every
 * push and drop.
 */
#include "editors/text/SnapshotUndo.h"

#include <utility>

#include "platform/Archive.h"

namespace plc {

CSnapshotUndo::Snapshot CSnapshotUndo::Store() {
    CMemFile file;
    file.GetBytes().reserve(kGrowSize);
    {
        CArchive ar(file, CArchive::store);
        m_target.Serialize(ar);
    }
    Snapshot snapshot = std::move(file.GetBytes());
    // Gives back the reserve: a 100-byte state could otherwise hold 4096 bytes while the budget
    // counts only 100.
    snapshot.shrink_to_fit();
    return snapshot;
}

void CSnapshotUndo::Load(const Snapshot& snapshot) {
    m_target.DeleteContents();
    CMemFile file(snapshot);
    CArchive ar(file, CArchive::load);
    m_target.Serialize(ar);
}

void CSnapshotUndo::TakeSnapshot() {
    // Stored first, so an exception from Serialize leaves both lists untouched.
    Snapshot snapshot = Store();
    TrimToLimit();
    // The size must be read before the move empties the snapshot.
    m_storedBytes += snapshot.size();
    m_undo.push_front(std::move(snapshot));
    ClearRedo();
    TrimToBudget();
}

void CSnapshotUndo::PushSnapshot(Snapshot snapshot) {
    TrimToLimit();
    m_storedBytes += snapshot.size();
    m_undo.push_front(std::move(snapshot));
    TrimToBudget();
}

bool CSnapshotUndo::RestoreSnapshot(const Snapshot& snapshot) {
    try {
        Load(snapshot);
        return true;
    } catch (...) {
    }
    // Back to the state the document had; that snapshot loaded before.
    if (const Snapshot* current = GetCurrent(); current && current != &snapshot) {
        try {
            Load(*current);
        } catch (...) {
        }
    }
    return false;
}

void CSnapshotUndo::ClearRedo() {
    while (!m_redo.empty()) DropFarthestRedo();
}

void CSnapshotUndo::ResetHistory() {
    m_undo.clear();
    m_redo.clear();
    m_storedBytes = 0;
    TakeSnapshot();
}

bool CSnapshotUndo::Undo() {
    if (!CanUndo()) return false;
    if (!RestoreSnapshot(*std::next(m_undo.begin()))) return false;
    // From undo C, B, A the document loads B, leaving undo B, A and redo C. Splicing copies
    // nothing and the byte total stays the same.
    m_redo.splice(m_redo.begin(), m_undo, m_undo.begin());
    return true;
}

bool CSnapshotUndo::Redo() {
    if (!CanRedo()) return false;
    if (!RestoreSnapshot(m_redo.front())) return false;
    TrimToLimit();
    m_undo.splice(m_undo.begin(), m_redo, m_redo.begin());
    TrimToBudget();
    return true;
}

// Runs before a state is added: with limit 2, three snapshots drop to two and the new one makes
// three, the current state plus two steps back.
void CSnapshotUndo::TrimToLimit() {
    if (m_nLevelLimit > 0 && m_undo.size() > static_cast<size_t>(m_nLevelLimit)) DropOldestUndo();
}

// The oldest undo states go first, then the farthest redo states. The current state stays even if
// it alone exceeds the budget.
void CSnapshotUndo::TrimToBudget() {
    while (m_storedBytes > m_byteBudget && m_undo.size() > 1) DropOldestUndo();
    while (m_storedBytes > m_byteBudget && !m_redo.empty()) DropFarthestRedo();
}

void CSnapshotUndo::DropOldestUndo() {
    m_storedBytes -= m_undo.back().size();
    m_undo.pop_back();
}

void CSnapshotUndo::DropFarthestRedo() {
    m_storedBytes -= m_redo.back().size();
    m_redo.pop_back();
}

}  // namespace plc
