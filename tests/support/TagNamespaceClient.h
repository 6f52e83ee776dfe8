#pragma once
// A communication client for tests that answers the tag-namespace request
// from a script and counts its disconnects; every other request gets no
// reply. IoTag makes one record of the namespace.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "link/ICommClient.h"
#include "link/IoTagFile.h"

namespace plc::test {

// The name's bytes go into the field as they are, up to its 32 bytes.
inline IoTagRecord IoTag(const std::string& name, uint8_t type = kIoTagReal, uint8_t access = kIoAccessRead) {
    IoTagRecord r;
    std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name));
    r.type = type;
    r.access = access;
    return r;
}

class TagNamespaceClient : public ICommClient {
public:
    bool Connect(const std::string&) override { return true; }
    bool Disconnect() override {
        ++disconnects;
        return true;
    }
    int SendCommand(char) override { return 0; }
    int SingleStep(const std::string&) override { return 0; }
    int SetBreakpoint(const int32_t[3], bool) override { return 0; }
    int ClearAllBreakpoints() override { return 0; }
    int SendFile(const std::string&, const std::string&) override { return 0; }
    int QueryProject(const std::string&) override { return -2; }
    int GetTargetState() override { return -2; }
    int GetTagNamespace(std::vector<uint8_t>& buffer) override {
        ++requests;
        if (!answers) return 0;
        buffer = reply;
        return 1;
    }
    bool answers = true;
    std::vector<uint8_t> reply;
    int requests = 0;
    int disconnects = 0;
};

}  // namespace plc::test
