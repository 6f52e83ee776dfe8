/*
 * Joins the arguments into one line, finds the start-up action and the embedding switch in it, and
 * writes or removes the AppID sections. AnalyseCommandLine only reports what it found;
 * RegisterServer and UnregisterServer are what change the settings.
 */
#include "workbench/CommandLine.h"

#include "platform/CaseInsensitive.h"
#include "workbench/StudioSettings.h"

namespace plc {
namespace {

std::string AppIdSection(std::string_view name) { return std::string(kAppIdKey) + "\\" + std::string(name); }

}  // namespace

std::string ParseCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

StartupCommand AnalyseCommandLine(std::string_view line) {
    StartupCommand command;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '-' && line[i] != '/') continue;
        // Reaches to the end of the line, not of the word, so "/RegServer" matches only as the
        // last thing there. A match returns at once and leaves embedded false.
        std::string_view rest = line.substr(i + 1);
        if (EqualsIgnoringCase(rest, "UnregServer")) {
            command.action = StartupCommand::kUnregister;
            return command;
        }
        if (EqualsIgnoringCase(rest, "RegServer")) {
            command.action = StartupCommand::kRegister;
            return command;
        }
    }
    size_t pos = 0;
    while (pos < line.size()) {
        size_t end = line.find(' ', pos);
        if (end == std::string_view::npos) end = line.size();
        std::string_view arg = line.substr(pos, end - pos);
        // Two blanks in a row give an empty word, which the size test passes over before arg[0] is
        // read.
        if (arg.size() > 1 && (arg[0] == '-' || arg[0] == '/')) {
            std::string_view flag = arg.substr(1);
            if (EqualsIgnoringCase(flag, "Embedding") || EqualsIgnoringCase(flag, "Automation")) command.embedded = true;
        }
        pos = end + 1;
    }
    return command;
}

bool RegisterServer(CStudioSettings& settings) {
    return settings.Write(AppIdSection(kPelagoAppId), kDefaultValueName, "Pelago") &&
           settings.Write(AppIdSection("Pelago.EXE"), "AppID", kPelagoAppId);
}

bool UnregisterServer(CStudioSettings& settings) {
    // Both removals run before the results are joined, so a failure of the first does not keep the
    // second section.
    bool a = settings.RemoveKey(AppIdSection(kPelagoAppId));
    bool b = settings.RemoveKey(AppIdSection("Pelago.EXE"));
    return a && b;
}

}  // namespace plc
