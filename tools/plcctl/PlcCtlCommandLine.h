#pragma once
// The command line of plcctl: global options, then a sequence of steps, each
// with its own arguments. The whole line is read before anything is sent, so
// a mistyped step never leaves the runtime half commanded.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plc {

enum class CtlStepKind {
    kOnline,
    kOffline,
    kState,
    kDownload,
    kRun,
    kPause,
    kStop,
    kDebug,
    kUndebug,
    kWatch,
    kUnwatch,
    kStep,
    kBreakSet,
    kBreakClear,
    kBreakClearAll,
    kMonitor,
    kWaitStop,
    kShutdown,
};

// One step; only the fields of its kind are used. Texts are GBK.
struct CtlStep {
    CtlStepKind kind = CtlStepKind::kState;
    std::string word;                // the step as typed, for messages
    std::string project;             // online (optional), download
    std::string tciFile;             // download
    std::string cxtFile;             // download, optional
    std::string binDir;              // download
    std::string pouName;             // step
    std::array<int32_t, 3> position{};  // break set|clear: position, POU id, node type
    uint32_t waitMs = 0;             // monitor, wait-stop
};

struct CtlOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 3210;
    bool help = false;
    std::vector<CtlStep> steps;

    std::string Address() const { return host + ":" + std::to_string(port); }
};

// The longest wait that monitor and wait-stop take: one day.
inline constexpr double kMaxCtlWaitSeconds = 86400;

// Reads the words after the program's name (UTF-8, as the terminal gives
// them). Nothing, with the reason (GBK) in error, for a line that cannot run.
std::optional<CtlOptions> ParseCtlCommandLine(const std::vector<std::string>& words, std::string& error);

// The usage text (GBK).
const char* CtlUsage();

}  // namespace plc
