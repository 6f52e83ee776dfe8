// The controller's state machine: for a state reached by a sequence of
// command letters, what one more letter makes of the state letter, the flags,
// the task threads and the reply.

#include "TargetControllerFixture.h"
#include "link/RequestCodec.h"

namespace plc::test {
namespace {

using Threads = FakeVmBridge::Threads;

// The set flags in a fixed order: r running, p paused, s stopped,
// d debugging, m monitoring, v project loaded, t debug threads started,
// o online.
std::string FlagText(const TargetControllerFlags& f) {
    // loadOk has no letter here, so a table row cannot show a change in it; the test of an
    // interpreter that cannot load reads that flag directly.
    std::string s;
    if (f.running) s += 'r';
    if (f.paused) s += 'p';
    if (f.stopped) s += 's';
    if (f.debugging) s += 'd';
    if (f.monitoring) s += 'm';
    if (f.vmLoaded) s += 'v';
    if (f.debugThreadsStarted) s += 't';
    if (f.online) s += 'o';
    return s;
}

// One table case. For example {"RP", 'O', RPL_EMPTY, 'C', "pvo", kNormal} selects a project, runs
// and pauses it, then sends O: the state letter becomes C while the project stays paused, loaded
// and online with its threads alive.
struct StateRow {
    const char* before;  // letters sent first, each answered with the empty reply
    char letter;
    uint16_t reply;
    char state;
    // Compared as text with FlagText's result, so the letters must stand in the order that
    // function appends them: "sdmvt", not "dsmvt".
    const char* flags;
    Threads threads;
};

// GoogleTest prints a parameter through this operator, so a failing row shows as "RP" then 'O'
// instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const StateRow& r) {
    return os << '"' << r.before << "\" then '" << r.letter << "'";
}

// Each row runs as a test of its own with a newly built fixture, so no row inherits the state
// another one reached.
class ControllerStateTable : public TargetControllerFixture, public ::testing::WithParamInterface<StateRow> {};

TEST_P(ControllerStateTable, LetterMovesStateAsTheTableSays) {
    const StateRow& row = GetParam();
    // The project is written and selected even for rows that load nothing, so that a refusal in
    // the table comes from the state and not from a missing project.
    WriteProject(OneTaskFileBytes());
    ASSERT_EQ(SelectProject().code, RPL_PROJECT);
    // A refused letter in the prefix ends the row here, before the expectations can be checked
    // against a state that was not reached.
    ASSERT_TRUE(Commands(row.before));

    EXPECT_EQ(Command(row.letter), row.reply);
    EXPECT_EQ(controller->StateLetter(), row.state);
    EXPECT_EQ(FlagText(controller->Flags()), row.flags);
    EXPECT_EQ(bridge.RunningThreads(), row.threads);
    // The check matters where a letter meets tasks that already have threads, as in "R" then R,
    // "RP" then R or "D" then D.
    EXPECT_EQ(bridge.SecondThreads(), 0) << "a task got a second thread";
}

// The state letter and the flags are separate results and need not agree: R then T and R then S
// both give the letter O, but only S keeps v set. A new row must state both, and the threads as
// well, since a paused target keeps its normal threads.
INSTANTIATE_TEST_SUITE_P(
    Letters, ControllerStateTable,
    ::testing::Values(
        // online, offline, shut down
        StateRow{"", 'O', RPL_EMPTY, 'C', "so", Threads::kNone},
        StateRow{"R", 'O', RPL_EMPTY, 'R', "rvo", Threads::kNormal},
        StateRow{"RP", 'O', RPL_EMPTY, 'C', "pvo", Threads::kNormal},
        StateRow{"O", 'C', RPL_EMPTY, 'C', "s", Threads::kNone},
        StateRow{"", 'H', RPL_EMPTY, 'C', "s", Threads::kNone},
        StateRow{"O", 'H', RPL_EMPTY, 'C', "s", Threads::kNone},
        StateRow{"OR", 'H', RPL_EMPTY, 'R', "rvo", Threads::kNormal},
        // run, pause, stop
        StateRow{"", 'R', RPL_EMPTY, 'R', "rv", Threads::kNormal},
        StateRow{"R", 'R', RPL_REFUSED, 'R', "rv", Threads::kNormal},
        StateRow{"R", 'P', RPL_EMPTY, 'P', "pv", Threads::kNormal},
        StateRow{"", 'P', RPL_REFUSED, 'C', "s", Threads::kNone},
        StateRow{"RP", 'R', RPL_EMPTY, 'R', "rv", Threads::kNormal},
        StateRow{"", 'T', RPL_EMPTY, 'C', "s", Threads::kNone},
        StateRow{"R", 'T', RPL_EMPTY, 'O', "s", Threads::kNone},
        StateRow{"RT", 'T', RPL_EMPTY, 'O', "s", Threads::kNone},
        StateRow{"RT", 'R', RPL_EMPTY, 'R', "rv", Threads::kNormal},
        // debugging
        StateRow{"", 'D', RPL_EMPTY, 'D', "sdmvt", Threads::kDebug},
        StateRow{"D", 'D', RPL_EMPTY, 'D', "sdmvt", Threads::kDebug},
        StateRow{"D", 'P', RPL_REFUSED, 'D', "sdmvt", Threads::kDebug},
        StateRow{"D", 'R', RPL_EMPTY, 'R', "rmv", Threads::kNormal},
        StateRow{"R", 'D', RPL_EMPTY, 'D', "dmvt", Threads::kDebug},
        StateRow{"RP", 'D', RPL_EMPTY, 'D', "pdmvt", Threads::kDebug},
        // debugging from a stopped target leaves stopped set, so "T" does
        // nothing; after a run it stops and unloads, and debugging stays set
        StateRow{"D", 'T', RPL_EMPTY, 'D', "sdmvt", Threads::kDebug},
        StateRow{"RD", 'T', RPL_EMPTY, 'O', "sdm", Threads::kNone},
        // stop debugging keeps the project loaded; a stop after it unloads it
        StateRow{"", 'S', RPL_REFUSED, 'C', "s", Threads::kNone},
        StateRow{"D", 'S', RPL_EMPTY, 'O', "smv", Threads::kNone},
        StateRow{"R", 'S', RPL_EMPTY, 'O', "sv", Threads::kNone},
        StateRow{"RS", 'T', RPL_EMPTY, 'O', "s", Threads::kNone},
        StateRow{"DS", 'T', RPL_EMPTY, 'O', "sm", Threads::kNone},
        StateRow{"DS", 'R', RPL_EMPTY, 'R', "rmv", Threads::kNormal},
        StateRow{"DS", 'D', RPL_EMPTY, 'D', "sdmvt", Threads::kDebug},
        // monitoring
        StateRow{"", 'W', RPL_EMPTY, 'W', "sm", Threads::kNone},
        StateRow{"", 'A', RPL_EMPTY, 'R', "s", Threads::kNone},
        StateRow{"D", 'A', RPL_EMPTY, 'R', "sdvt", Threads::kDebug},
        // letters that are no command
        StateRow{"", 'X', RPL_EMPTY, 'C', "s", Threads::kNone},
        StateRow{"", 'r', RPL_EMPTY, 'C', "s", Threads::kNone}));

using ControllerStateTest = TargetControllerFixture;

TEST_F(ControllerStateTest, ShutDownClosesOnlyAfterTheReplyAndOnlyWhenOnlineAndStopped) {
    // Offline, H still gets the empty reply, so the reply alone does not tell whether a close will
    // follow.
    ASSERT_TRUE(Commands("H"));
    // The clock is moved and the loop served just as in the second half, where this brings the
    // close about; without it the zero would prove nothing.
    clock.Advance(10);
    loop.ServeOnce(0);
    EXPECT_EQ(shell.closes, 0);

    ASSERT_TRUE(Commands("OH"));
    EXPECT_EQ(shell.closes, 0) << "closed before the reply went out";
    clock.Advance(10);
    loop.ServeOnce(0);
    EXPECT_EQ(shell.closes, 1);
}

// Counts loads and frees along the letters D, S, R, T, R. D loads, R after S reuses that load, T
// frees it and the last R loads again: two creates and one free.
TEST_F(ControllerStateTest, StopAndStopDebuggingReloadOrNot) {
    WriteProject(OneTaskFileBytes());
    SelectProject();
    ASSERT_TRUE(Commands("DSR"));
    // The blank at the end of "Create " keeps the CreateTask calls out of the count.
    EXPECT_EQ(bridge.CountCalls("Create "), 1u) << "S keeps the loaded project";
    ASSERT_TRUE(Commands("TR"));
    EXPECT_EQ(bridge.CountCalls("Create "), 2u) << "a run after T loads anew";
    EXPECT_EQ(bridge.CountCalls("Free"), 1u);
}

// After debugging with a run before it, "S" keeps the tasks; a stop then
// unloads them, and a download followed by a run loads what it brought.
TEST_F(ControllerStateTest, AStopAfterStopDebuggingUnloadsAndARunAfterADownloadLoadsAnew) {
    WriteProject(OneTaskFileBytes());
    SelectProject();
    ASSERT_TRUE(Commands("RDS"));
    // S after R and D leaves the letter O, with the project still loaded; that is the state in
    // which the next stop must still free.
    EXPECT_EQ(controller->StateLetter(), 'O');
    ASSERT_TRUE(Commands("T"));
    EXPECT_EQ(bridge.CountCalls("Free"), 1u) << "the stop stops";
    EXPECT_FALSE(controller->Flags().vmLoaded);
    ASSERT_TRUE(Commands("T"));
    EXPECT_EQ(bridge.CountCalls("Free"), 1u) << "a second stop does nothing";
    ASSERT_TRUE(Commands("R"));
    EXPECT_EQ(bridge.CountCalls("Create "), 2u);

    // The target is running from the letter before, so D and S leave a loaded project behind. The
    // download then arrives while the old tasks are still in the interpreter.
    ASSERT_TRUE(Commands("DS"));
    FileRequest file;
    // The name carries a backslash as its separator; the file is later expected in the folder Bin,
    // not under a name that contains the backslash.
    file.name = "Bin\\a.o";
    file.content = {1, 2, 3};
    ASSERT_TRUE(Request(CommMessage(REQ_FILE, file.Encode())).IsEmpty());
    ASSERT_TRUE(Commands("R"));
    // Two creates were counted before the download. The run adds one that tries the staged files
    // and one that loads them from the project folder, which gives 4.
    EXPECT_EQ(bridge.CountCalls("Create "), 4u) << "the staged files checked, then loaded as the project's";
    EXPECT_TRUE(std::filesystem::exists(ProjectDir() / "Bin" / "a.o"));
    EXPECT_FALSE(std::filesystem::exists(StagedDir()));
    EXPECT_EQ(controller->StateLetter(), 'R');
}

// A download whose staged files do not pass the loader is not taken: the
// project's files stay whole and run, and the staged ones go.
TEST_F(ControllerStateTest, AStagedDownloadThatDoesNotLoadIsNotTakenAndThePreviousProjectRuns) {
    WriteProject(OneTaskFileBytes());
    // Kept before anything is staged, as the yardstick for the project's file after the failed
    // download.
    const std::vector<uint8_t> previous = ReadBytes(ProjectDir() / "p_TCI.cif");
    SelectProject();
    FileRequest file;
    file.name = "p_TCI.cif";
    file.content = OneTaskFileBytes();
    ASSERT_TRUE(Request(CommMessage(REQ_FILE, file.Encode())).IsEmpty());
    file.name = "Bin\\x.o";
    file.content = {1};
    ASSERT_TRUE(Request(CommMessage(REQ_FILE, file.Encode())).IsEmpty());
    // A download only fills the staged folder; the project's own folder stays untouched until a
    // run takes the files over.
    EXPECT_TRUE(std::filesystem::exists(StagedDir()));
    EXPECT_FALSE(std::filesystem::exists(ProjectDir() / "Bin" / "x.o"));

    // Only the create on the staged files is to fail. The one that follows for the project's own
    // files succeeds, so R is still answered with the empty reply.
    bridge.refuseCreateBelow = "p:download";
    ASSERT_TRUE(Commands("R"));
    EXPECT_TRUE(controller->Flags().running);
    EXPECT_EQ(bridge.CountCalls("Create "), 2u) << "the staged files, then the project's";
    // The rejected files are removed, so a later run does not try them again.
    EXPECT_FALSE(std::filesystem::exists(StagedDir()));
    EXPECT_FALSE(std::filesystem::exists(ProjectDir() / "Bin" / "x.o"));
    EXPECT_EQ(ReadBytes(ProjectDir() / "p_TCI.cif"), previous);
    EXPECT_TRUE(log.Contains("the download of the project p was not taken"));
}

// A download that an earlier run of the runtime left staged is discarded at
// start-up, with a line in the log.
TEST_F(ControllerStateTest, AStagingSetLeftByAnEarlierRunIsDiscardedAtStartUp) {
    WriteProject(OneTaskFileBytes());
    // Laid down by hand, with no request sent, as a run that ended between download and takeover
    // would leave it.
    std::filesystem::create_directories(StagedDir() / "Bin");
    WriteBytes(StagedDir() / "p_TCI.cif", {1, 2});
    TargetControllerSetup setup;
    setup.loop = &loop;
    setup.bridge = &bridge;
    setup.programFolder = programFolder.Path();
    setup.channelSettings.log = log.Sink();
    // Constructing the controller is enough to discard the set: no project is selected and no
    // letter is sent first.
    CTargetController restarted(setup);
    EXPECT_FALSE(std::filesystem::exists(StagedDir()));
    EXPECT_TRUE(std::filesystem::exists(ProjectDir() / "p_TCI.cif"));
    EXPECT_TRUE(log.Contains("an interrupted download of the project p was discarded"));
}

// Start and Stop are called directly here, not through a command letter. They load, run and stop
// the project, but the letter stays C throughout, so code that needs the real run state must read
// the flags.
TEST_F(ControllerStateTest, MenuStartAndStopChangeFlagsButNotTheLetter) {
    WriteProject(OneTaskFileBytes());
    SelectProject();
    EXPECT_TRUE(controller->Start());
    EXPECT_EQ(controller->StateLetter(), 'C');
    EXPECT_TRUE(controller->Flags().running);
    EXPECT_TRUE(controller->Stop());
    EXPECT_EQ(controller->StateLetter(), 'C');
    // Differs from the letter T, which a target already stopped still answers with the empty
    // reply.
    EXPECT_FALSE(controller->Stop()) << "nothing left to stop";
}

// Goes through R and D on a project without files. Each is refused with one error box and leaves
// flags, state letter and send queue as they were.
TEST_F(ControllerStateTest, FailedLoadIsRefusedAndLeavesTheTargetStoppable) {
    // Request 5 selects a project that was never downloaded.
    ASSERT_EQ(SelectProject().data, std::vector<uint8_t>{0});
    for (char letter : {'R', 'D'}) {
        SCOPED_TRACE(letter);
        EXPECT_EQ(Command(letter), RPL_REFUSED);
        EXPECT_EQ(controller->StateLetter(), 'C');
        EXPECT_EQ(FlagText(controller->Flags()), "s");
        EXPECT_FALSE(controller->SendQueue()->IsRunning());
        // Closed boxes still count, so the two rounds add up to the 2 expected below.
        boxes->CloseAll();
    }
    EXPECT_EQ(boxes->Count(), 2u);
    EXPECT_EQ(boxes->Boxes()[0].text, "请检查工程是否已下载或存放路径是否正确!");
    EXPECT_EQ(boxes->Boxes()[0].title, "系统错误");
    EXPECT_EQ(boxes->Boxes()[0].icon, MessageBoxIcon::Error);
    // The missing files are noticed before the interpreter is asked to load anything.
    EXPECT_EQ(bridge.CountCalls("Create "), 0u);
    // Still stopped: the target can be stopped and closed as before.
    EXPECT_EQ(Command('T'), RPL_EMPTY);
    ASSERT_TRUE(Commands("OH"));
    clock.Advance(10);
    loop.ServeOnce(0);
    EXPECT_EQ(shell.closes, 1);
}

// Here the project's files exist and the interpreter itself fails, unlike the test before, where
// no create is reached. The run must give up before it makes tasks.
TEST_F(ControllerStateTest, InterpreterThatCannotLoadRefusesTheRun) {
    WriteProject(OneTaskFileBytes());
    SelectProject();
    bridge.createSucceeds = false;
    EXPECT_EQ(Command('R'), RPL_REFUSED);
    EXPECT_EQ(controller->StateLetter(), 'C');
    EXPECT_FALSE(controller->Flags().loadOk);
    EXPECT_EQ(bridge.CountCalls("CreateTask"), 0u) << "no task on an interpreter that did not load";
    EXPECT_EQ(boxes->Count(), 1u);
}

// While a task thread may still be executing, the interpreter it runs on must not be freed or
// replaced. The refused stop therefore leaves the load in place, and a run is refused as well
// until the thread is known to have ended.
TEST_F(ControllerStateTest, TaskThatOutlivesItsStopIsNeverFreedOrReloaded) {
    WriteProject(OneTaskFileBytes());
    SelectProject();
    ASSERT_EQ(Command('R'), RPL_EMPTY);
    bridge.stopTimesOut = true;
    EXPECT_EQ(Command('T'), RPL_REFUSED) << "the stop did not end the thread";
    EXPECT_EQ(bridge.CountCalls("Free"), 0u) << "freed under a live thread";
    EXPECT_EQ(Command('R'), RPL_REFUSED) << "reloaded under a live thread";
    EXPECT_EQ(bridge.CountCalls("Create "), 1u);
    EXPECT_EQ(bridge.CountCalls("Free"), 0u);
    boxes->CloseAll();

    // Once the thread has ended, the next stop frees and a run loads anew.
    bridge.stopTimesOut = false;
    // No T is sent in between: the run first completes the outstanding stop, which brings the free
    // count from 0 to 1, and then loads, which brings the creates from 1 to 2.
    EXPECT_EQ(Command('R'), RPL_EMPTY);
    EXPECT_EQ(bridge.CountCalls("Free"), 1u);
    EXPECT_EQ(bridge.CountCalls("Create "), 2u);
}

// The queue's timer has one period for debugging and another for monitoring, and the letter sent
// last decides which one holds.
TEST_F(ControllerStateTest, SendQueueFollowsDebuggingAndMonitoring) {
    WriteProject(OneTaskFileBytes());
    SelectProject();
    CMsgSendQueueWnd& queue = *controller->SendQueue();
    ASSERT_TRUE(Commands("D"));
    EXPECT_TRUE(queue.IsRunning());
    EXPECT_EQ(queue.Period(), CTargetController::kDebugQueuePeriodMs);
    ASSERT_TRUE(Commands("W"));
    EXPECT_EQ(queue.Period(), CTargetController::kMonitorQueuePeriodMs);
    ASSERT_TRUE(Commands("A"));
    // A stops the queue although debugging is still on, so the queue's state cannot be derived
    // from the debugging flag.
    EXPECT_FALSE(queue.IsRunning());
    // W starts the queue again so that S has something to stop. Afterwards monitoring is set while
    // the queue stands still.
    ASSERT_TRUE(Commands("WS"));
    EXPECT_FALSE(queue.IsRunning());
    EXPECT_TRUE(controller->Flags().monitoring) << "S leaves monitoring on";
}

TEST_F(ControllerStateTest, StatusLampsRedrawOnEveryChangeOfRunState) {
    WriteProject(OneTaskFileBytes());
    SelectProject();
    ASSERT_TRUE(Commands("RPR"));
    // One redraw for each of run, pause and resume; the stop below adds the fourth.
    EXPECT_EQ(shell.redraws, 3);
    ASSERT_TRUE(Commands("T"));
    EXPECT_EQ(shell.redraws, 4);
}

TEST_F(ControllerStateTest, InterpreterReadsRunningAndDebuggingFromTheController) {
    ASSERT_EQ(bridge.Host(), controller.get());
    WriteProject(OneTaskFileBytes());
    SelectProject();
    ASSERT_TRUE(Commands("R"));
    EXPECT_TRUE(bridge.Host()->IsRunning());
    EXPECT_FALSE(bridge.Host()->IsDebugging());
    ASSERT_TRUE(Commands("D"));
    // Debugging replaces running instead of adding to it, even when it was entered from a run.
    EXPECT_FALSE(bridge.Host()->IsRunning());
    EXPECT_TRUE(bridge.Host()->IsDebugging());
    // The bridge outlives the controller here, so the controller must take its pointer out of the
    // bridge when it is destroyed, or the bridge would keep a dangling host.
    controller.reset();
    EXPECT_EQ(bridge.Host(), nullptr);
}

}  // namespace
}  // namespace plc::test
