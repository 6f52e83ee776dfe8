/*
 * Reads and replaces whole files for archives, turning failures into CFileException. Both
 * functions first convert the path with ToNativePath, and the exceptions carry the path as the
 * caller gave it, not the converted one.
 */
#include "platform/ArchiveFile.h"

#include <errno.h>

#include "platform/Archive.h"
#include "platform/FileIo.h"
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
    FileReadResult read = ReadFileBounded(*native, maxBytes, FileLinks::kFollow);
    switch (read.status) {
        // The explicit move is needed because a member of a local is not moved from implicitly;
        // without it the whole content would be copied.
        case FileReadResult::Status::kRead: return std::move(read.bytes);
        case FileReadResult::Status::kNotPlainFile: throw CFileException(CFileException::accessDenied, path);
        case FileReadResult::Status::kTooLarge: throw CFileException(CFileException::invalidFile, path);
        // The statuses not named above take their cause from the error number.
        default: throw CFileException(CauseOf(read.error), path);
    }
}

void WriteArchiveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::optional<std::string> native = ToNativePath(path);
    if (!native) throw CFileException(CFileException::badPath, path);
    // Only success or failure is tested here, so a full disk is reported as genericException and
    // not as diskFull.
    if (!ReplaceFileAtomically(*native, bytes.data(), bytes.size()))
        throw CFileException(CFileException::genericException, path);
}

}  // namespace plc
