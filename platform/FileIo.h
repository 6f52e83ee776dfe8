#pragma once
// Whole-file input and output on the file system's own paths, the one place
// every file store of the system reads and writes through: a bounded read
// of a whole file (refusing symbolic links where the caller says so), a
// file written with every short write and error checked, and the atomic
// replacement of a file (a temporary file beside it, synced, renamed over
// it, the folder synced).
//
// Tests can make any single call fail through the fault hook: it is asked
// with a name and a path before the call runs, and a true answer fails that
// call as the system would (errno EIO, or the one SetFileFaultError
// chose), touching nothing. The names are
// those of whole operations of the file store (FileSystem.h asks with
// them) and those of the single system calls below (asked with the path
// the caller gave).

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plc {

// Whole operations of the file store.
inline constexpr char kFileOpCopy[] = "copy";
inline constexpr char kFileOpMove[] = "move";
inline constexpr char kFileOpList[] = "list";
inline constexpr char kFileOpRemove[] = "remove";
inline constexpr char kFileOpRead[] = "read";
inline constexpr char kFileOpWrite[] = "write";
inline constexpr char kFileOpMakeDir[] = "mkdir";

// Single calls of the reads, writes and replaces below.
inline constexpr char kFileCallOpen[] = "open";
inline constexpr char kFileCallStat[] = "stat";
inline constexpr char kFileCallRead[] = "read-bytes";
inline constexpr char kFileCallWrite[] = "write-bytes";
inline constexpr char kFileCallTemp[] = "temp";
inline constexpr char kFileCallChmod[] = "chmod";
inline constexpr char kFileCallSync[] = "sync";
inline constexpr char kFileCallClose[] = "close";
inline constexpr char kFileCallRename[] = "rename";
inline constexpr char kFileCallSyncFolder[] = "sync-folder";
inline constexpr char kFileCallExchange[] = "exchange";

using FileFaultHook = std::function<bool(const char* op, const std::string& path)>;
// Replaces the hook (an empty one fails nothing); answers the previous one.
FileFaultHook SetFileFaultHook(FileFaultHook hook);
// True when the hook fails this call.
bool FileFaultFails(const char* op, const std::string& path);
// The errno a single call failed by the hook reports (EIO unless set);
// answers the previous one.
int SetFileFaultError(int error);

// Whether a read or an open follows a symbolic link that the path names.
enum class FileLinks { kFollow, kRefuse };

// The outcome of a whole-file read.
struct FileReadResult {
    enum class Status {
        kRead,          // bytes hold the whole file
        kCannotOpen,    // error tells why (ENOENT when missing, ELOOP for a refused link)
        kNotPlainFile,  // a folder, a device, a pipe
        kTooLarge,      // more than the limit
        kReadFailed,    // a read call failed (error tells why)
    };
    Status status = Status::kCannotOpen;
    int error = 0;  // errno of the failed call; 0 for a failed check
    std::vector<uint8_t> bytes;

    explicit operator bool() const { return status == Status::kRead; }
    // Missing: the path or a folder on it is not there.
    bool Missing() const { return status == Status::kCannotOpen && (error == ENOENT || error == ENOTDIR); }
};

// The whole plain file, at most maxBytes long (a longer one is not read).
FileReadResult ReadFileBounded(const std::filesystem::path& path, size_t maxBytes, FileLinks links);

// Writes every byte to fd, retrying short and interrupted writes. False with
// errno set when a write fails; path names the file for the fault hook.
bool WriteAll(int fd, const void* data, size_t size, const std::string& path);

// A file written from the start: created or emptied on Open, closed with
// its error checked on Close, closed unchecked when dropped.
class CFileOutput {
public:
    CFileOutput() = default;
    CFileOutput(const CFileOutput&) = delete;
    CFileOutput& operator=(const CFileOutput&) = delete;
    ~CFileOutput();

    bool Open(const std::filesystem::path& path, FileLinks links, mode_t mode = 0644);
    bool IsOpen() const { return m_fd >= 0; }
    bool Write(const void* data, size_t size);
    bool Close();

private:
    int m_fd = -1;
    std::string m_path;
};

// Replaces path with data: the bytes go to a fresh file beside path (every
// write, the sync and the close checked; the old file's permissions kept,
// 0644 for a new one), which is then renamed over path, and the folder is
// synced so that the rename lasts. False with the reason in *error, path
// unchanged and no temporary file left, when any step fails.
bool ReplaceFileAtomically(const std::filesystem::path& path, const void* data, size_t size,
                           std::string* error = nullptr);

// Renames from to to, replacing a file or an empty folder there as rename(2)
// does. False with errno set; the hook is asked with from.
bool RenamePath(const std::filesystem::path& from, const std::filesystem::path& to);
// Makes the entries a and b (both there) change places in one step. False
// with errno set; the hook is asked with a.
bool ExchangePaths(const std::filesystem::path& a, const std::filesystem::path& b);
// True for the errno of an exchange the file system cannot do at all, where
// two renames have to do instead.
bool ExchangeUnsupported(int error);

}  // namespace plc
