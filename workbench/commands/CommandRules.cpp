#include "workbench/commands/CommandRules.h"

#include "workbench/commands/CommandIds.h"

namespace plc {
namespace {

// The rule of one id, or nothing when the id has none.
enum class Verdict { kNoRule, kDisabled, kEnabled };

Verdict Rule(int id, const UiState& in) {
    // Without a context its flags read as 0; the rules that name the context
    // check it themselves.
    UiState s = in;
    if (!s.context) s.online = s.runState = s.debugState = s.monitoring = s.compiling = 0;
    const bool ctx = s.context;
    const bool idle = IsIdleTarget(s);
    const bool online = s.online != 0;
    const bool proj = s.projectOpen;
    const bool free = !s.busy;
    auto v = [](bool enabled) { return enabled ? Verdict::kEnabled : Verdict::kDisabled; };

    switch (id) {
    // Project changes also wait for a running compile or download to end, so
    // nothing changes the project under the download's worker.
    case cmd::kNewProject:
    case cmd::kOpenProject:
        return v(ctx && idle && free);
    case cmd::kSaveProject:
        return v(proj && ctx && idle && free);
    case cmd::kCloseProject:
        return v(proj && ctx && !online && free);
    case cmd::kSaveProjectAs:
    case cmd::kNewFunction:
    case cmd::kNewFunctionBlock:
    case cmd::kNewDataType:
    case cmd::kMapIoTags:
    case cmd::kImportFunctionBlock:
    case cmd::kImportFunction:
        return v(HasProjectOverrideHandler(s));

    case cmd::kSaveDocument:
    case cmd::kSaveAllDocuments:
    case cmd::kCloseWindow:
    case cmd::kCloseAllWindows:
    case cmd::kPrintPreview:
    // The framework's own rule for arranging the editor windows.
    case cmd::kWindowCascade:
    case cmd::kWindowTileHorizontal:
    case cmd::kWindowTileVertical:
        return v(s.editorActive);

    case cmd::kCompile:
        return v(free && proj && idle);
    case cmd::kStopCompiling:
        return v(s.compiling == 1);
    case cmd::kStartOnline:
        return v(free && proj && !online);
    case cmd::kCloseOnline:
        return v(free && ctx && online);
    case cmd::kDownload:
        return v(free && proj && online && s.debugState == 0 && s.runState == 0);
    case cmd::kStartDebugging:
        return v(free && s.downloaded && proj && online && s.runState == 0);
    // Single step and stop debugging do not look at busy.
    case cmd::kSingleStep:
        return v(proj && online && s.runState == 0);
    case cmd::kStopDebugging:
        return v(proj && online && s.debugState != 0 && s.runState == 0);
    // Clearing all breakpoints does not look at online.
    case cmd::kClearAllBreakpoints:
        return v(free && s.editorActive && s.runState == 0);
    case cmd::kRun:
        return v(free && s.downloaded && proj && online && s.debugState == 0 && s.runState != 1);
    case cmd::kPause:
        return v(proj && online && s.debugState == 0 && s.runState == 1 && s.monitoring == 0);
    case cmd::kStop:
        return v(proj && online && s.debugState == 0 && s.runState != 0 && s.monitoring == 0);
    // Online monitoring needs no project; stop monitoring does not look at online.
    case cmd::kOnlineMonitoring:
        return v(ctx && online && s.debugState == 0 && s.runState != 0 && s.monitoring == 0);
    case cmd::kStopMonitoring:
        return v(proj && s.monitoring == 1);
    case cmd::kShutDownRuntime:
        return v(proj && online && s.debugState == 0 && s.runState == 0);

    case cmd::kHelpTopics:
        return v(s.helpFile);
    case cmd::kSetRuntimeTarget:
    case cmd::kToolbars:
    case cmd::kProjectPane:
    case cmd::kMessageWindow:
    case cmd::kWatchPane:
    case cmd::kWorksheetPane:
        return Verdict::kEnabled;
    default:
        return Verdict::kNoRule;
    }
}

}  // namespace

bool HasEnablingRule(int id) { return Rule(id, UiState{}) != Verdict::kNoRule; }

bool IsCommandEnabled(int id, const UiState& s) { return Rule(id, s) == Verdict::kEnabled; }

bool IsProjectOverrideId(int id) {
    switch (id) {
    case cmd::kSaveProjectAs:
    case cmd::kNewFunction:
    case cmd::kNewFunctionBlock:
    case cmd::kNewDataType:
    case cmd::kMapIoTags:
    case cmd::kImportFunctionBlock:
    case cmd::kImportFunction:
        return true;
    default:
        return false;
    }
}

bool HasProjectOverrideHandler(const UiState& in) {
    UiState s = in;
    if (!s.context) s.runState = s.debugState = s.monitoring = s.compiling = 0;
    return s.projectOpen && IsIdleTarget(s) && !s.busy;
}

}  // namespace plc
