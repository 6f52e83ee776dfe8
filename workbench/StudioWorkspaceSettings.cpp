/*
 * Adapts the workspace's settings interface to the shared settings store by forwarding each call
 * with the SysConfig key filled in, so callers pass value names alone.
 */
#include "workbench/StudioWorkspaceSettings.h"

#include "workbench/StudioSettings.h"

namespace plc {

bool CStudioWorkspaceSettings::OpenKey() { return m_settings.OpenKey(kSysConfigKey); }

std::optional<std::string> CStudioWorkspaceSettings::Read(std::string_view name, size_t limit) {
    return m_settings.Read(kSysConfigKey, name, limit);
}

bool CStudioWorkspaceSettings::Write(std::string_view name, std::string_view value) {
    return m_settings.Write(kSysConfigKey, name, value);
}

}  // namespace plc
