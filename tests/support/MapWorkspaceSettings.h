#pragma once
// Workspace settings for tests: a map of values, a key that can be made to
// fail, and every write recorded.

#include <map>
#include <string>
#include <vector>

#include "workspace/WorkspaceSettings.h"

namespace plc::test {

class MapWorkspaceSettings : public IWorkspaceSettings {
public:
    bool OpenKey() override {
        ++opens;
        return keyOpens;
    }
    std::optional<std::string> Read(std::string_view name, size_t limit) override {
        auto it = values.find(std::string(name));
        if (it == values.end() || it->second.size() + 1 > limit) return std::nullopt;
        return it->second;
    }
    bool Write(std::string_view name, std::string_view value) override {
        writes.push_back(std::string(name) + "=" + std::string(value));
        values[std::string(name)] = std::string(value);
        return true;
    }
    std::map<std::string, std::string> values;
    std::vector<std::string> writes;
    bool keyOpens = true;
    int opens = 0;
};

}  // namespace plc::test
