#pragma once
// The communication client as the development system's editors, commands and
// download call it, so that tests can stand a fake in for the runtime.
// CCommClient is the real one; the results are its results.

#include <cstdint>
#include <string>
#include <vector>

namespace plc {

class ICommClient {
public:
    virtual ~ICommClient() = default;
    // Opens a channel to "host:port" in place of any other; false when none opened.
    virtual bool Connect(const std::string& address) = 0;
    // Says goodbye and frees the channel; always true.
    virtual bool Disconnect() = 0;
    // Request 4 with a command letter: 1 when a reply came.
    virtual int SendCommand(char letter) = 0;
    // Request 2: 1 when the step was made.
    virtual int SingleStep(const std::string& pouName) = 0;
    // Request 1 with operation 1 (set) or 2 (clear) for the position
    // (position, POU ID, node type): 1 when a reply came.
    virtual int SetBreakpoint(const int32_t position[3], bool set) = 0;
    // Request 1 with operation 255: 1 when a reply came.
    virtual int ClearAllBreakpoints() = 0;
    // Request 6: 1 when the runtime stored the file (a refusal is 0).
    virtual int SendFile(const std::string& localPath, const std::string& remoteFolder = "") = 0;
    // Request 5: 1 present, -3 not present, -2 no reply.
    virtual int QueryProject(const std::string& projectName) = 0;
    // Request 8: the state letter, or -2.
    virtual int GetTargetState() = 0;
    // Request 7: 1 with the reply's tag records in buffer; 0 when no reply
    // came (a client that cannot ask answers so).
    virtual int GetTagNamespace(std::vector<uint8_t>& buffer) {
        (void)buffer;
        return 0;
    }
};

}  // namespace plc
