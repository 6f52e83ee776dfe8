/*
 * Converts paths between GBK and the file system's UTF-8, giving nothing instead of a partial
 * path; the way back leaves '/' as it is.
 */
#include "platform/NativePath.h"

#include <algorithm>

#include "platform/Gbk.h"

namespace plc {

std::optional<std::string> ToNativePath(std::string_view gbkPath) {
    // A NUL would cut the path short in C file calls.
    if (gbkPath.find('\0') != std::string_view::npos) return std::nullopt;
    std::optional<std::string> utf8 = GbkToUtf8(gbkPath);
    if (!utf8) return std::nullopt;
    std::replace(utf8->begin(), utf8->end(), '\\', '/');
    return utf8;
}

std::optional<std::string> FromNativePath(std::string_view nativePath) { return Utf8ToGbk(nativePath); }

}  // namespace plc
