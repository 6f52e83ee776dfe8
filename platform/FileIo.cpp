/*
 * Reads, writes, replaces and renames files through system calls, with a fault check ahead of the
 * calls whose failure tests may want to see. A fault sets errno just as a failed call does, so
 * both take the same error path. Descriptors are closed on the failing paths too, and errno is
 * saved before such a close where the caller needs it. ReplaceFileAtomically builds on the same
 * helpers: it fills and syncs a temporary file, renames it into place and then syncs the folder.
 */
#include "platform/FileIo.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace plc {

namespace {

FileFaultHook& Hook() {
    static FileFaultHook hook;
    return hook;
}

int& FaultError() {
    static int error = EIO;
    return error;
}

// True, with errno set as a failed call sets it, when the hook fails the call.
bool Faulted(const char* call, const std::string& path) {
    if (!FileFaultFails(call, path)) return false;
    errno = FaultError();
    return true;
}

int OpenFile(const std::string& path, int flags, FileLinks links, mode_t mode = 0) {
    if (Faulted(kFileCallOpen, path)) return -1;
    if (links == FileLinks::kRefuse) flags |= O_NOFOLLOW;
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Closes fd; false with errno set when the close reports an error.
bool CloseFile(int fd, const std::string& path) {
    // An injected failure still closes the descriptor, so none leaks, and then puts back the
    // injected errno, which the real close may have changed.
    if (Faulted(kFileCallClose, path)) {
        int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // Not retried on EINTR: Linux has released the descriptor by then, and its number may already
    // belong to another file.
    return ::close(fd) == 0;
}

// Makes a rename in folder last; a folder that cannot be synced changes nothing.
void SyncFolder(const std::filesystem::path& folder, const std::string& path) {
    if (Faulted(kFileCallSyncFolder, path)) return;
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

}  // namespace

bool FileFaultFails(const char* op, const std::string& path) { return Hook() && Hook()(op, path); }

FileFaultHook SetFileFaultHook(FileFaultHook hook) {
    std::swap(Hook(), hook);
    return hook;
}

int SetFileFaultError(int error) { return std::exchange(FaultError(), error); }

FileReadResult ReadFileBounded(const std::filesystem::path& path, size_t maxBytes, FileLinks links) {
    using Status = FileReadResult::Status;
    FileReadResult result;
    const std::string& name = path.native();
    // Takes the error as an argument because the callers close the descriptor first, which may
    // change errno. Bytes read so far are dropped, so a failed result holds no partial content.
    auto fail = [&](Status status, int error) {
        result.status = status;
        result.error = error;
        result.bytes.clear();
        return std::move(result);
    };
    int fd = OpenFile(name, O_RDONLY, links);
    if (fd < 0) return fail(Status::kCannotOpen, errno);
    struct stat st {};
    if (Faulted(kFileCallStat, name) || ::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        return fail(Status::kReadFailed, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(Status::kNotPlainFile, 0);
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail(Status::kTooLarge, 0);
    }
    result.bytes.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = Faulted(kFileCallRead, name) ? -1 : ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            return fail(Status::kReadFailed, error);
        }
        if (n == 0) break;
        // The size from fstat may be out of date, so the running total is checked as well. With
        // maxBytes 100, a file of 90 bytes that grows to 120 is refused here, while one of exactly
        // 100 is accepted.
        if (result.bytes.size() + static_cast<size_t>(n) > maxBytes) {  // grew while being read
            ::close(fd);
            return fail(Status::kTooLarge, 0);
        }
        result.bytes.insert(result.bytes.end(), chunk, chunk + n);
    }
    ::close(fd);  // read only: nothing a failed close could lose
    result.status = Status::kRead;
    return result;
}

bool WriteAll(int fd, const void* data, size_t size, const std::string& path) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size) {
        if (Faulted(kFileCallWrite, path)) return false;
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A write that takes nothing sets no errno and would make this loop spin, so it is turned
        // into an I/O error.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        // A short write goes on with the rest: if 4 of 10 bytes were taken, the next call gets the
        // remaining 6.
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

CFileOutput::~CFileOutput() {
    if (m_fd >= 0) ::close(m_fd);
}

bool CFileOutput::Open(const std::filesystem::path& path, FileLinks links, mode_t mode) {
    // Opening again drops the earlier file without checking its close, so call Close first when
    // its errors matter.
    if (m_fd >= 0) ::close(m_fd);
    m_path = path.native();
    m_fd = OpenFile(m_path, O_WRONLY | O_CREAT | O_TRUNC, links, mode);
    return m_fd >= 0;
}

bool CFileOutput::Write(const void* data, size_t size) { return m_fd >= 0 && WriteAll(m_fd, data, size, m_path); }

bool CFileOutput::Close() {
    if (m_fd < 0) return false;
    // The member is cleared before the close, so a second Close answers false and the destructor
    // does not close the number again.
    int fd = std::exchange(m_fd, -1);
    return CloseFile(fd, m_path);
}

bool ReplaceFileAtomically(const std::filesystem::path& path, const void* data, size_t size, std::string* error) {
    const std::string& name = path.native();
    std::string temp = name + ".XXXXXX";
    // The temporary file lies in the same folder because rename cannot cross file systems.
    // mkostemp replaces the X's in temp itself, so temp then holds the real name.
    int fd = Faulted(kFileCallTemp, name) ? -1 : ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "cannot create a file beside " + name + ": " + std::strerror(errno);
        return false;
    }
    struct stat old {};
    mode_t mode = ::stat(name.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    // mkostemp creates the file for its owner alone, hence the explicit mode. The sync comes
    // before the rename, so that after a crash the name does not lead to data that never reached
    // the disk.
    bool ok = !Faulted(kFileCallChmod, name) && ::fchmod(fd, mode) == 0 && WriteAll(fd, data, size, name) &&
              !Faulted(kFileCallSync, name) && ::fsync(fd) == 0;
    int saved = errno;
    // CloseFile stands first in the condition so that it runs after an earlier failure too. In
    // that case ok is already false and saved keeps the errno of the first failure.
    if (!CloseFile(fd, name) && ok) {
        saved = errno;
        ok = false;
    }
    if (ok && (Faulted(kFileCallRename, name) || ::rename(temp.c_str(), name.c_str()) != 0)) {
        saved = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        if (error) *error = "cannot write " + name + ": " + std::strerror(saved);
        return false;
    }
    // A bare file name has an empty parent, which means the current folder. The new file is
    // already in place, so a failed folder sync does not change the answer.
    SyncFolder(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path(), name);
    return true;
}

bool RenamePath(const std::filesystem::path& from, const std::filesystem::path& to) {
    return !Faulted(kFileCallRename, from.native()) && ::rename(from.c_str(), to.c_str()) == 0;
}

bool ExchangePaths(const std::filesystem::path& a, const std::filesystem::path& b) {
    return !Faulted(kFileCallExchange, a.native()) &&
           ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// EINVAL comes from a file system that does not know the exchange flag, ENOSYS from a kernel
// without the call.
bool ExchangeUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

}  // namespace plc
