/*
 * Finds and checks a user's private runtime folder, forms file names for objects in it, and wraps
 * flock for marking live holders and serialising work on a folder. Each folder passes
 * EnsurePrivateDir before its path is returned, and an empty path means failure. Both lock classes
 * own one descriptor, and closing it gives up the lock.
 */
#include "platform/RuntimeScope.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plc {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Makes the folder (mode 0700) when missing and checks that it is a real
// folder of this user that nobody else may write into.
bool EnsurePrivateDir(const std::filesystem::path& dir, std::string* error) {
    // An existing entry is not yet a failure; the checks below decide whether it can be used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        SetError(error, "cannot create " + dir.string() + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    // lstat does not follow a symlink, so a link placed at this path fails the folder test even if
    // its target is a proper folder.
    if (::lstat(dir.c_str(), &st) != 0) {
        SetError(error, "cannot inspect " + dir.string() + ": " + std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetError(error, dir.string() + " is not a folder");
        return false;
    }
    if (st.st_uid != ::getuid()) {
        SetError(error, dir.string() + " belongs to another user");
        return false;
    }
    // Any group or other bit is refused, reading included: 0750 & 077 leaves 050.
    if ((st.st_mode & 077) != 0) {
        SetError(error, dir.string() + " is open to other users");
        return false;
    }
    return true;
}

}  // namespace

std::filesystem::path RuntimeScopeDir(std::string* error) {
    std::filesystem::path dir;
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value selects the /tmp fallback, but an absolute path that is no
    // folder is an error.
    if (runtimeDir && runtimeDir[0] == '/') {
        std::filesystem::path base(runtimeDir);
        std::error_code ec;
        if (!std::filesystem::is_directory(base, ec)) {
            SetError(error, "XDG_RUNTIME_DIR " + base.string() + " is not a folder");
            return {};
        }
        dir = base / "plc";
    } else {
        dir = "/tmp/plc-" + std::to_string(::getuid());
    }
    if (!EnsurePrivateDir(dir, error)) return {};
    return dir;
}

std::filesystem::path RuntimeScopeSubdir(std::string_view sub, std::string* error) {
    auto scope = RuntimeScopeDir(error);
    if (scope.empty()) return {};
    auto dir = scope / std::string(sub);
    if (!EnsurePrivateDir(dir, error)) return {};
    return dir;
}

// Each byte gives two digits, so "AB" becomes "4142" and the longest name gives 200 characters.
std::string ScopeFileName(std::string_view name) {
    if (name.empty() || name.size() > kMaxScopeNameBytes) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(name.size() * 2);
    // unsigned char keeps bytes from 0x80 up positive, as the table index needs.
    for (unsigned char c : name) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

CHolderLock::~CHolderLock() { Close(); }

bool CHolderLock::Open(const std::filesystem::path& file) {
    Close();
    // O_CLOEXEC matters for the lock: a program started by exec would otherwise inherit the
    // descriptor and keep the lock alive.
    m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return m_fd >= 0;
}

bool CHolderLock::TryLock(bool exclusive) {
    if (m_fd < 0) return false;
    int op = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(m_fd, op) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

void CHolderLock::Unlock() {
    if (m_fd >= 0) ::flock(m_fd, LOCK_UN);
}

void CHolderLock::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool IsHolderLockHeld(const std::filesystem::path& file) {
    // A separate open conflicts even with a lock of this same process. Without O_CREAT the probe
    // leaves no file behind.
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    bool held = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

CScopeFolderLock::CScopeFolderLock(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    auto file = folder / ".lock";
    m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) return;
    // Unlike TryLock this waits for the holder. After any failure m_fd is -1, so the caller must
    // ask Locked.
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

CScopeFolderLock::~CScopeFolderLock() {
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace plc
