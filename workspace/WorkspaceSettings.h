#pragma once
// The values the project model keeps in the workbench's settings (the
// SysConfig key), without knowing the store: the workbench's settings store
// stands behind it in the program, tests give a map. Values are GBK.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plc {

class IWorkspaceSettings {
public:
    virtual ~IWorkspaceSettings() = default;
    // Opens the key, creating it when it is missing; false when that fails.
    virtual bool OpenKey() = 0;
    // The value, or nothing when it is missing or does not fit limit bytes
    // with its terminating NUL.
    virtual std::optional<std::string> Read(std::string_view name, size_t limit) = 0;
    virtual bool Write(std::string_view name, std::string_view value) = 0;
};

}  // namespace plc
