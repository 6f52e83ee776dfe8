#pragma once
// The workbench's command line: the arguments joined with blanks, as the
// program saw one line, and what the start-up makes of it.

#include <string>
#include <string_view>

namespace plc {

class CStudioSettings;

// The arguments after the program's name, joined with one blank each.
std::string ParseCommandLine(int argc, const char* const* argv);

struct StartupCommand {
    enum Action { kRun, kRegister, kUnregister };
    Action action = kRun;
    // The framework's embedding or automation switch: the frame stays hidden
    // and no service context exists.
    bool embedded = false;
};

// kRegister or kUnregister when a '-' or '/' is followed by "RegServer" or
// "UnregServer" (any case) and nothing else up to the end of the line; the
// embedding and automation switches are arguments "-Embedding",
// "/Automation" and so on (any case).
StartupCommand AnalyseCommandLine(std::string_view line);

// The program's AppID registration: section "AppID\{GUID}" with the default
// value "Pelago", section "AppID\Pelago.EXE" with AppID={GUID}.
inline constexpr const char* kPelagoAppId = "{5B7A4C2E-3D91-4F6A-9C1B-7E2D8A4F0B63}";
bool RegisterServer(CStudioSettings& settings);
// Removes both sections (the key "AppID" itself stays).
bool UnregisterServer(CStudioSettings& settings);

}  // namespace plc
