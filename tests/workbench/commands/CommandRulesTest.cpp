/*
 * Holds the rules that grey out or enable workbench commands to a table of expected answers. Small
 * named states, most of them built by changing a few fields of a common base, are paired in rows
 * with command ids that must be on and ids that must be off, and one test asks IsCommandEnabled
 * about each pair. The other tests cover what the table can't show: single fields changed in
 * isolation, ids that have no rule at all, and the agreement between the project override answer
 * and the override commands. The states are shared constants, so a test that needs a variation
 * changes a copy.
 */
#include "workbench/commands/CommandRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "workbench/commands/CommandIds.h"

namespace plc {
namespace {

// A state built from a base by a few changes.
UiState Make(std::function<void(UiState&)> change) {
    // The context is switched on before the change runs, so a state only has to name what differs
    // from an idle workbench with nothing open. Fields a state leaves out keep UiState's defaults,
    // and the expected answers depend on those defaults too.
    UiState s;
    s.context = true;
    change(s);
    return s;
}

const UiState kNoProject = Make([](UiState&) {});
const UiState kProject = Make([](UiState& s) { s.projectOpen = true; });
const UiState kOnline = Make([](UiState& s) {
    s.projectOpen = true;
    s.online = 1;
});
// Leaves runState at its default, which the table reads as stopped. In kRunning runState is 1 and
// in kPaused it is 2.
const UiState kDownloaded = Make([](UiState& s) {
    s.projectOpen = true;
    s.online = 1;
    s.downloaded = true;
});
const UiState kRunning = Make([](UiState& s) {
    s.projectOpen = true;
    s.online = 1;
    s.downloaded = true;
    s.runState = 1;
});
const UiState kPaused = Make([](UiState& s) {
    s.projectOpen = true;
    s.online = 1;
    s.downloaded = true;
    s.runState = 2;
});
// runState stays untouched here, so debugState 2 is the only difference from kDownloaded. That
// alone must turn off kRun and kDownload, and turn on kStopDebugging.
const UiState kHalted = Make([](UiState& s) {
    s.projectOpen = true;
    s.online = 1;
    s.downloaded = true;
    s.debugState = 2;
});
const UiState kMonitoring = Make([](UiState& s) {
    s.projectOpen = true;
    s.online = 1;
    s.downloaded = true;
    s.runState = 1;
    s.monitoring = 1;
});
// A download in progress while running online.
const UiState kBusyRunning = Make([](UiState& s) {
    s.projectOpen = true;
    s.online = 1;
    s.downloaded = true;
    s.runState = 1;
    s.busy = true;
});
// The same as kBusyRunning except for runState, and the same as kDownloaded except for busy.
// Comparing it with the latter shows what busy alone blocks: kRun and kDownload go from enabled to
// disabled, while kSingleStep stays enabled.
const UiState kBusyStopped = Make([](UiState& s) {
    s.projectOpen = true;
    s.online = 1;
    s.downloaded = true;
    s.busy = true;
});
const UiState kCompiling = Make([](UiState& s) {
    s.projectOpen = true;
    s.compiling = 1;
    s.busy = true;
});
const UiState kEditor = Make([](UiState& s) {
    s.projectOpen = true;
    s.editorActive = true;
});
// downloaded is left out. Compared with kEditor, only online and runState are added, and
// kClearAllBreakpoints goes from enabled to disabled.
const UiState kEditorRunning = Make([](UiState& s) {
    s.projectOpen = true;
    s.editorActive = true;
    s.online = 1;
    s.runState = 1;
});
// No context: its flags are ignored even when set.
const UiState kNoContext = [] {
    // Built without Make, because Make would switch the context on. The flags are set to values
    // that would matter if they were read: online is 1, yet the row expects kStartOnline enabled,
    // and runState is 1, yet it expects kCompile enabled. editorActive and helpFile still count,
    // so kSaveDocument and kHelpTopics stay enabled.
    UiState s;
    s.projectOpen = true;
    s.online = 1;
    s.runState = 1;
    s.editorActive = true;
    s.helpFile = true;
    return s;
}();
const UiState kHelp = Make([](UiState& s) { s.helpFile = true; });

// An id that stands in neither list is simply not checked for that state, so a new command has to
// be added to the rows where its answer matters. The row keeps only a pointer to its state, which
// must outlive the table; the constants above do.
struct Row {
    const char* name;
    const UiState* state;
    std::vector<int> enabled;   // ids that must be enabled
    std::vector<int> disabled;  // ids that must be disabled
};

using namespace cmd;

// Rows are independent and their order carries no meaning; the useful reading is between rows
// whose states differ in one field. For example, kMonitoring is kRunning plus monitoring 1, and
// with it kPause, kStop and kOnlineMonitoring turn from enabled to disabled while kStopMonitoring
// turns on.
const std::vector<Row> kRows = {
    {"no project",
     &kNoProject,
     {kNewProject, kOpenProject, kSetRuntimeTarget, kToolbars, kProjectPane, kMessageWindow, kWatchPane,
      kWorksheetPane},
     {kSaveProject, kSaveProjectAs, kCloseProject, kSaveDocument, kSaveAllDocuments, kCloseWindow,
      kCloseAllWindows, kPrintPreview, kCompile, kStopCompiling, kStartOnline, kCloseOnline, kDownload,
      kStartDebugging, kSingleStep, kStopDebugging, kClearAllBreakpoints, kRun, kPause, kStop, kOnlineMonitoring,
      kStopMonitoring, kShutDownRuntime, kNewFunction, kNewFunctionBlock, kNewDataType, kMapIoTags,
      kImportFunctionBlock, kImportFunction, kHelpTopics, kWindowCascade}},
    {"project open, offline",
     &kProject,
     {kNewProject, kOpenProject, kSaveProject, kSaveProjectAs, kCloseProject, kCompile, kStartOnline, kNewFunction,
      kNewFunctionBlock, kNewDataType, kMapIoTags, kImportFunctionBlock, kImportFunction},
     {kCloseOnline, kDownload, kStartDebugging, kSingleStep, kStopDebugging, kRun, kPause, kStop, kOnlineMonitoring,
      kStopMonitoring, kShutDownRuntime, kSaveDocument, kClearAllBreakpoints, kStopCompiling}},
    {"online, not downloaded",
     &kOnline,
     {kCloseOnline, kDownload, kSingleStep, kShutDownRuntime, kCompile, kSaveProject},
     // Run and start debugging need the download; close project needs offline.
     {kStartOnline, kRun, kStartDebugging, kCloseProject, kPause, kStop, kOnlineMonitoring, kStopDebugging}},
    {"online, downloaded, stopped",
     &kDownloaded,
     {kRun, kStartDebugging, kDownload, kSingleStep, kCloseOnline},
     {kPause, kStop, kOnlineMonitoring, kStopMonitoring}},
    {"running",
     &kRunning,
     {kPause, kStop, kOnlineMonitoring, kCloseOnline},
     // Not idle: project changes and compile wait.
     {kRun, kStartDebugging, kSingleStep, kDownload, kCompile, kNewProject, kOpenProject, kSaveProject,
      kSaveProjectAs, kNewFunction, kShutDownRuntime, kStopDebugging}},
    {"paused: run again, no pause",
     &kPaused,
     {kRun, kStop, kOnlineMonitoring},
     {kPause, kDownload, kStartDebugging, kSingleStep}},
    {"halted at a breakpoint",
     &kHalted,
     {kStopDebugging, kSingleStep},
     {kDownload, kRun, kPause, kStop, kOnlineMonitoring, kCompile, kNewProject, kShutDownRuntime}},
    {"monitoring",
     &kMonitoring,
     {kStopMonitoring},
     {kPause, kStop, kOnlineMonitoring, kRun}},
    {"download running while running online",
     &kBusyRunning,
     // These keep their own rules.
     {kPause, kStop, kOnlineMonitoring},
     {kCompile, kDownload, kStartDebugging, kRun, kStartOnline, kCloseOnline, kClearAllBreakpoints}},
    {"download running while stopped online",
     &kBusyStopped,
     // Single step and stop debugging ignore busy.
     {kSingleStep, kShutDownRuntime},
     // Nothing may change the project under the download.
     {kNewProject, kOpenProject, kSaveProject, kSaveProjectAs, kCloseProject, kNewFunction, kNewFunctionBlock,
      kNewDataType, kMapIoTags, kImportFunctionBlock, kImportFunction, kDownload, kRun}},
    {"compiling",
     &kCompiling,
     {kStopCompiling},
     {kCompile, kNewProject, kSaveProject, kCloseProject, kStartOnline}},
    {"editor active",
     &kEditor,
     {kSaveDocument, kSaveAllDocuments, kCloseWindow, kCloseAllWindows, kPrintPreview, kClearAllBreakpoints,
      kWindowCascade, kWindowTileHorizontal, kWindowTileVertical},
     {}},
    {"editor active while running: clear all ignores online but not the run state",
     &kEditorRunning,
     {kSaveDocument},
     {kClearAllBreakpoints}},
    {"no context",
     &kNoContext,
     // Rules that do not name the context read its flags as 0.
     {kSaveProjectAs, kNewFunction, kCompile, kStartOnline, kSaveDocument, kClearAllBreakpoints, kHelpTopics},
     {kNewProject, kOpenProject, kSaveProject, kCloseProject, kCloseOnline, kOnlineMonitoring, kRun, kPause,
      kStop, kSingleStep, kDownload, kStopCompiling}},
    {"help file present", &kHelp, {kHelpTopics}, {}},
};

TEST(CommandRulesTest, EveryRowOfTheTable) {
    for (const Row& row : kRows) {
        // EXPECT rather than ASSERT lets the walk go on after a wrong answer, so one run reports
        // every mismatch with its row name and numeric id.
        for (int id : row.enabled) EXPECT_TRUE(IsCommandEnabled(id, *row.state)) << row.name << ": " << id;
        for (int id : row.disabled) EXPECT_FALSE(IsCommandEnabled(id, *row.state)) << row.name << ": " << id;
    }
}

TEST(CommandRulesTest, StopMonitoringNeedsOnlyAProjectAndMonitoring) {
    UiState s = kMonitoring;
    // runState stays 1 and downloaded stays true, so going offline is the only change from the
    // monitoring row.
    s.online = 0;
    EXPECT_TRUE(IsCommandEnabled(kStopMonitoring, s));
    s.projectOpen = false;
    EXPECT_FALSE(IsCommandEnabled(kStopMonitoring, s));
    // Online monitoring needs no project.
    UiState running = kRunning;
    running.projectOpen = false;
    EXPECT_TRUE(IsCommandEnabled(kOnlineMonitoring, running));
}

TEST(CommandRulesTest, IdsWithoutARuleAreLeftToTheRouter) {
    // kEditor has a project and an active editor, yet these ids still get false. So false from
    // IsCommandEnabled can mean "blocked" or "no rule", and a caller has to ask HasEnablingRule to
    // tell the two apart.
    for (int id : {kEditCut, kEditCopy, kAbout, kExit, kStatusBar, kToggleBreakpoint, kInsertRung, kPrint}) {
        EXPECT_FALSE(HasEnablingRule(id)) << id;
        EXPECT_FALSE(IsCommandEnabled(id, kEditor)) << id;
    }
    for (const Row& row : kRows)
        for (int id : row.enabled) EXPECT_TRUE(HasEnablingRule(id)) << id;
}

TEST(CommandRulesTest, TheProjectOverrideAnswerIsProjectOpenIdleAndNotBusy) {
    // The ids whose enabling must equal HasProjectOverrideHandler. kSaveProject and kNewProject
    // also act on the project but are not in the group, as the next check states.
    const std::vector<int> overrides = {kSaveProjectAs,   kNewFunction,         kNewFunctionBlock, kNewDataType,
                                        kMapIoTags,       kImportFunctionBlock, kImportFunction};
    for (int id : overrides) EXPECT_TRUE(IsProjectOverrideId(id)) << id;
    for (int id : {kSaveProject, kNewProject, kCloseProject, kCompile}) EXPECT_FALSE(IsProjectOverrideId(id)) << id;

    EXPECT_TRUE(HasProjectOverrideHandler(kProject));
    EXPECT_TRUE(HasProjectOverrideHandler(kOnline));  // online alone does not matter
    EXPECT_FALSE(HasProjectOverrideHandler(kNoProject));
    // These states fail for different reasons: runState 1, debugState 2, monitoring on top of
    // running, compiling together with busy, and busy alone.
    EXPECT_FALSE(HasProjectOverrideHandler(kRunning));
    EXPECT_FALSE(HasProjectOverrideHandler(kHalted));
    EXPECT_FALSE(HasProjectOverrideHandler(kMonitoring));
    EXPECT_FALSE(HasProjectOverrideHandler(kCompiling));
    EXPECT_FALSE(HasProjectOverrideHandler(kBusyStopped));
    // Seven ids over four states give 28 comparisons; kProject must answer true on both sides and
    // the other three states false. Each of these states has a context.
    for (const UiState* s : {&kProject, &kRunning, &kBusyStopped, &kNoProject})
        for (int id : overrides) EXPECT_EQ(IsCommandEnabled(id, *s), HasProjectOverrideHandler(*s)) << id;
}

}  // namespace
}  // namespace plc
