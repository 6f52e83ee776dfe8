#pragma once
// The command ids of the workbench: the program's own (menus, toolbars,
// accelerators, panes) and the framework's standard ones it uses.

namespace plc::cmd {

// Project, file and window commands.
inline constexpr int kNewProject = 32751;
inline constexpr int kOpenProject = 32752;
inline constexpr int kSaveProject = 32753;
inline constexpr int kSaveProjectAs = 32754;
inline constexpr int kCloseProject = 32756;
inline constexpr int kSaveAllDocuments = 32757;
inline constexpr int kViewPrintPreview = 32758;  // the active editor view's own print preview
inline constexpr int kPrint = 32759;
inline constexpr int kCloseWindow = 32820;
inline constexpr int kCloseAllWindows = 32821;
inline constexpr int kPrintPreview = 32822;

// Compile, download and online commands.
inline constexpr int kCompile = 32700;
inline constexpr int kDownload = 32701;
inline constexpr int kStartDebugging = 32702;
inline constexpr int kToggleBreakpoint = 32704;
inline constexpr int kSingleStep = 32705;
inline constexpr int kStopDebugging = 32706;
inline constexpr int kRun = 32707;
inline constexpr int kStartOnline = 32708;
inline constexpr int kPause = 32709;
inline constexpr int kStop = 32710;
inline constexpr int kStopCompiling = 32790;
inline constexpr int kClearAllBreakpoints = 32791;
inline constexpr int kCloseOnline = 32793;
inline constexpr int kOnlineMonitoring = 32794;
inline constexpr int kStopMonitoring = 32811;
inline constexpr int kShutDownRuntime = 32812;

// Project contents (answered by the main frame, carried out by the project document).
inline constexpr int kNewFunction = 32800;
inline constexpr int kNewFunctionBlock = 32801;
inline constexpr int kNewDataType = 32802;
inline constexpr int kMapIoTags = 32808;
inline constexpr int kImportFunctionBlock = 50010;
inline constexpr int kImportFunction = 50016;

// Editor commands (FBD and ladder toolbars, insert menu).
inline constexpr int kInsertVariable = 32720;
inline constexpr int kInsertConnection = 32721;
inline constexpr int kShowGrid = 32730;
inline constexpr int kRightContact = 32731;
inline constexpr int kLeftContact = 32732;
inline constexpr int kParallelContact = 32733;
inline constexpr int kInsertRung = 32734;
inline constexpr int kDeleteElement = 32735;
inline constexpr int kDeleteRung = 32736;
inline constexpr int kElementProperties = 32737;
inline constexpr int kInsertBlock = 32780;
inline constexpr int kInsertComment = 32781;

// Panes (the id is also the pane's show/hide command) and tools.
inline constexpr int kProjectPane = 32770;
inline constexpr int kMessageWindow = 32771;
inline constexpr int kWatchPane = 32773;
inline constexpr int kWorksheetPane = 32774;
inline constexpr int kToolbars = 32775;
inline constexpr int kSetRuntimeTarget = 32813;
inline constexpr int kHelpTopics = 32837;

// The framework's standard commands.
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kSaveDocument = 57603;
inline constexpr int kPrintSetup = 57606;
inline constexpr int kFilePrint = 57607;
inline constexpr int kRecentFile1 = 57616;  // up to kRecentFile1 + 3
inline constexpr int kEditClear = 57632;
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditFind = 57636;
inline constexpr int kEditPaste = 57637;
inline constexpr int kEditReplace = 57641;
inline constexpr int kEditSelectAll = 57642;
inline constexpr int kEditUndo = 57643;
inline constexpr int kEditRedo = 57644;
inline constexpr int kWindowCascade = 57650;
inline constexpr int kWindowTileHorizontal = 57651;
inline constexpr int kWindowTileVertical = 57652;
inline constexpr int kAbout = 57664;
inline constexpr int kExit = 57665;
inline constexpr int kHelpFinder = 57667;
inline constexpr int kContextHelp = 57669;
inline constexpr int kDefaultHelp = 57671;
inline constexpr int kStatusBar = 59393;

// Bars and resources.
inline constexpr int kStandardToolbarId = 0xE800;
inline constexpr int kStatusBarId = 0xE801;
inline constexpr int kFbdToolbarId = 0xE802;
inline constexpr int kLadderToolbarId = 0xE803;
inline constexpr int kDebugToolbarId = 0xE804;
inline constexpr int kStandardToolbar = 105;
inline constexpr int kDebugToolbar = 161;
inline constexpr int kFbdToolbar = 162;
inline constexpr int kLadderToolbar = 163;
inline constexpr int kMenuImages = 164;
inline constexpr int kNoProjectMenu = 105;
inline constexpr int kProjectMenu = 107;

}  // namespace plc::cmd
