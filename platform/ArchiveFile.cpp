#include "platform/ArchiveFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/Archive.h"
#include "platform/IniFile.h"
#include "platform/NativePath.h"

namespace plc {

namespace {

CFileException::Cause CauseOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return CFileException::fileNotFound;
        case EACCES:
        case EPERM:
        case EROFS: return CFileException::accessDenied;
        case EMFILE:
        case ENFILE: return CFileException::tooManyOpenFiles;
        case ENOSPC:
        case EDQUOT: return CFileException::diskFull;
        case ENAMETOOLONG: return CFileException::badPath;
        default: return CFileException::genericException;
    }
}

}  // namespace

std::vector<uint8_t> ReadArchiveFile(const std::string& path, size_t maxBytes) {
    std::optional<std::string> native = ToNativePath(path);
    if (!native) throw CFileException(CFileException::badPath, path);
    int fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw CFileException(CauseOf(errno), path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw CFileException(CFileException::accessDenied, path);
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        throw CFileException(CFileException::invalidFile, path);
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            throw CFileException(CauseOf(error), path);
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            throw CFileException(CFileException::invalidFile, path);
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return bytes;
}

void WriteArchiveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::optional<std::string> native = ToNativePath(path);
    if (!native) throw CFileException(CFileException::badPath, path);
    if (!ReplaceFileAtomically(*native, bytes.data(), bytes.size()))
        throw CFileException(CFileException::genericException, path);
}

}  // namespace plc
