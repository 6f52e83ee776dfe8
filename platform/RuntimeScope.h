#pragma once
// The one folder under which every named object of a user lives: named events,
// presences and their endpoints. It is derived from XDG_RUNTIME_DIR, so two
// sessions (or two test runs) with different runtime folders never see each
// other's objects. Without XDG_RUNTIME_DIR the fallback is /tmp/plc-<uid>,
// which must be a real folder owned by this user and closed to others.

#include <filesystem>
#include <string>
#include <string_view>

namespace plc {

// The scope folder ("<XDG_RUNTIME_DIR>/plc" or "/tmp/plc-<uid>"), created
// with mode 0700 when missing. Answers an empty path with a reason in *error
// when the folder cannot be made or is not safe to use.
std::filesystem::path RuntimeScopeDir(std::string* error = nullptr);

// A subfolder of the scope folder ("events", "presence"), created when missing.
std::filesystem::path RuntimeScopeSubdir(std::string_view sub, std::string* error = nullptr);

// The longest object name (in bytes) that a scope file name can carry.
inline constexpr size_t kMaxScopeNameBytes = 100;

// A file-system-safe form of an object name of any bytes (GBK names
// included): the bytes in lower-case hex. Empty for an empty or too long name.
std::string ScopeFileName(std::string_view name);

// An open file whose flock marks the processes that hold it. The kernel drops
// the lock when its holder dies, so a killed holder never looks alive.
class CHolderLock {
public:
    CHolderLock() = default;
    ~CHolderLock();
    CHolderLock(const CHolderLock&) = delete;
    CHolderLock& operator=(const CHolderLock&) = delete;

    // Opens (creating it when needed) the lock file.
    bool Open(const std::filesystem::path& file);
    // Takes the lock without waiting; false while another handle holds a
    // conflicting lock (any lock, when exclusive).
    bool TryLock(bool exclusive);
    void Unlock();
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// True when some handle (in any process) holds a lock on the file; false when
// the file is missing or nobody holds it. Serialise it with the lockers
// through CScopeFolderLock, since the probe takes an exclusive lock briefly.
bool IsHolderLockHeld(const std::filesystem::path& file);

// Holds the exclusive lock of "<folder>/.lock" while it lives: opening,
// creating and removing the objects of one folder happen under it.
class CScopeFolderLock {
public:
    explicit CScopeFolderLock(const std::filesystem::path& folder);
    ~CScopeFolderLock();
    CScopeFolderLock(const CScopeFolderLock&) = delete;
    CScopeFolderLock& operator=(const CScopeFolderLock&) = delete;
    bool Locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace plc
