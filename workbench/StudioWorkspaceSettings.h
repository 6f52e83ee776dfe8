#pragma once
// The project model's settings in the workbench's settings store: its values
// are those of the SysConfig key.

#include "workspace/WorkspaceSettings.h"

namespace plc {

class CStudioSettings;

class CStudioWorkspaceSettings : public IWorkspaceSettings {
public:
    explicit CStudioWorkspaceSettings(CStudioSettings& settings) : m_settings(settings) {}
    bool OpenKey() override;
    std::optional<std::string> Read(std::string_view name, size_t limit) override;
    bool Write(std::string_view name, std::string_view value) override;

private:
    CStudioSettings& m_settings;
};

}  // namespace plc
