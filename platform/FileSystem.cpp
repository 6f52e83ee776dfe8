/*
 * Runs file and folder operations through POSIX calls and std::filesystem, and reports failure as
 * a false or empty result. Every path is converted with ToNativePath first, and one that does not
 * convert ends the call before the operation runs. Operations that change, list or read go through
 * Native, which asks the fault hook before converting; the two plain tests, FileExists and
 * IsDirectoryPath, do not ask it. No state is kept here between calls.
 */
#include "platform/FileSystem.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/NativePath.h"

namespace plc {

namespace {

// The native path, unless the fault hook fails the operation.
std::optional<std::string> Native(const char* op, const std::string& path) {
    if (FileFaultFails(op, path)) return std::nullopt;
    return ToNativePath(path);
}

}  // namespace

bool FileExists(const std::string& path) {
    std::optional<std::string> native = ToNativePath(path);
    struct stat st {};
    // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
    return native && ::lstat(native->c_str(), &st) == 0;
}

bool IsDirectoryPath(const std::string& path) {
    std::optional<std::string> native = ToNativePath(path);
    struct stat st {};
    return native && ::stat(native->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const std::string& path) {
    std::optional<std::string> native = Native(kFileOpMakeDir, path);
    // The process umask narrows 0777. Only one level is made, so the parent folder must exist.
    return native && ::mkdir(native->c_str(), 0777) == 0;
}

bool CopyFileNoReplace(const std::string& from, const std::string& to) {
    std::optional<std::string> src = Native(kFileOpCopy, from);
    std::optional<std::string> dst = ToNativePath(to);
    if (!src || !dst) return false;
    int in = ::open(src->c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    // The check is made on the open descriptor, so it concerns the very file that is read below,
    // even if the path is renamed meanwhile.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // O_EXCL makes the open fail when the target exists. Past this point the target is therefore
    // this call's own file, which is why a failure may unlink it.
    int out = ::open(dst->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!WriteAll(out, chunk, static_cast<size_t>(n), *dst)) {
            ok = false;
            break;
        }
    }
    // close stands first so that it runs even when ok is already false. Its result counts because
    // a write error can surface only there.
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) ::unlink(dst->c_str());
    return ok;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
    std::optional<std::string> src = Native(kFileOpMove, from);
    std::optional<std::string> dst = ToNativePath(to);
    // RENAME_NOREPLACE has the kernel test and rename in one step, so no target can slip in
    // between. A rename cannot cross file systems; that also gives false.
    return src && dst && ::renameat2(AT_FDCWD, src->c_str(), AT_FDCWD, dst->c_str(), RENAME_NOREPLACE) == 0;
}

bool RemoveFile(const std::string& path) {
    std::optional<std::string> native = Native(kFileOpRemove, path);
    return native && ::unlink(native->c_str()) == 0;
}

bool RemoveEmptyDirectory(const std::string& path) {
    std::optional<std::string> native = Native(kFileOpRemove, path);
    return native && ::rmdir(native->c_str()) == 0;
}

bool RemoveTree(const std::string& path) {
    std::optional<std::string> native = Native(kFileOpRemove, path);
    if (!native) return false;
    std::error_code ec;
    std::filesystem::remove_all(*native, ec);  // removes links, never their targets
    struct stat st {};
    // A path that was missing from the start gives true as well, since remove_all reports no error
    // for it.
    return !ec && ::lstat(native->c_str(), &st) != 0;
}

std::optional<std::vector<std::string>> ListPlainFiles(const std::string& folder) {
    std::optional<std::string> native = Native(kFileOpList, folder);
    if (!native) return std::nullopt;
    std::error_code ec;
    std::filesystem::directory_iterator it(*native, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        if (std::optional<std::string> name = FromNativePath(it->path().filename().string())) names.push_back(*name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes) {
    std::optional<std::string> native = Native(kFileOpRead, path);
    if (!native) return std::nullopt;
    FileReadResult read = ReadFileBounded(*native, maxBytes, FileLinks::kFollow);
    if (!read) return std::nullopt;
    return std::move(read.bytes);
}

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::optional<std::string> native = Native(kFileOpWrite, path);
    return native && ReplaceFileAtomically(*native, bytes.data(), bytes.size());
}

}  // namespace plc
