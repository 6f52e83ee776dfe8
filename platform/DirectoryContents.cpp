#include "platform/DirectoryContents.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace plc {
namespace {

// Deeper trees are not emptied; no output folder comes near this.
constexpr int kMaxDepth = 256;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

int OpenFolderAt(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Empties the folder open as fd (which the call takes over) on device dev.
bool EmptyFolder(int fd, dev_t dev, int depth) {
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return false;
    }
    // The names first: removing entries while reading the listing may skip some.
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) return false;

    int self = ::dirfd(dir.get());
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(self, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // gone meanwhile
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev != dev || depth + 1 > kMaxDepth) return false;  // a mount inside, or far too deep
            if ((st.st_mode & S_IRWXU) != S_IRWXU &&
                ::fchmodat(self, name.c_str(), (st.st_mode & 07777) | S_IRWXU, 0) != 0)
                return false;
            int child = OpenFolderAt(self, name.c_str());
            if (child < 0 || !EmptyFolder(child, dev, depth + 1)) return false;
            if (::unlinkat(self, name.c_str(), AT_REMOVEDIR) != 0) return false;
        } else if (::unlinkat(self, name.c_str(), 0) != 0 && errno != ENOENT) {
            return false;  // files, links (the link itself), pipes and sockets
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> FolderPathWithoutTrailingSlash(const std::string& path) {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return std::nullopt;
    size_t slash = folder.rfind('/');
    std::string_view last = std::string_view(folder).substr(slash == std::string::npos ? 0 : slash + 1);
    if (last == "." || last == "..") return std::nullopt;
    return folder;
}

bool DeleteDirectoryContents(const std::string& path) {
    std::optional<std::string> checked = FolderPathWithoutTrailingSlash(path);
    if (!checked) return false;
    const std::string& folder = *checked;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;  // links and non-folders too
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return false;
    bool isRoot = std::string_view(real) == "/";
    std::free(real);
    if (isRoot) return false;

    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
        ::close(fd);  // replaced between the check and the open
        return false;
    }
    return EmptyFolder(fd, opened.st_dev, 0);
}

}  // namespace plc
