/*
 * Carries out parsed steps one after another over a single CCommClient and prints what happens.
 * Run stores the address and passes each step to RunStep, which picks the method for its kind; the
 * first false ends the run. Steps reuse the open channel or connect through EnsureChannel, and the
 * single-letter commands share Command, which confirms the result by asking for the state. Values,
 * messages and stop positions come in through callbacks set in the constructor, and stop positions
 * also queue in m_stops until WaitStop takes them.
 */
#include "tools/plcctl/PlcCtlRunner.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Gbk.h"

namespace plc {

namespace {

// Upper bound in milliseconds for one turn of the event loop, so that ServeFor looks at its
// condition and at a quit request often.
constexpr int kServeStepMs = 10;

// Whole seconds, or with up to three decimals.
std::string SecondsText(uint32_t ms) {
    // Adding 1000 keeps the leading zeros of the fraction: 50 ms becomes "1050", then "050", then
    // "05" without its trailing zero, and the result is "0.05 s". 1500 ms gives "1.5 s", and 2000
    // ms gives "2 s".
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text + " s";
}

std::string PositionText(const std::array<int32_t, 3>& p) {
    return "position " + std::to_string(p[0]) + ", POU " + std::to_string(p[1]) + ", node type " +
           std::to_string(p[2]);
}

}  // namespace

// Visible ASCII characters are shown in quotes, other values as numbers: 0x52 gives 'R' and -2
// gives -2.
std::string StateLetterText(int state) {
    if (state >= 0x21 && state <= 0x7E) return std::string("'") + static_cast<char>(state) + "'";
    return std::to_string(state);
}

// The callbacks hold this, so the client must outlive the runner, and the destructor has to take
// them back.
CPlcCtlRunner::CPlcCtlRunner(CCommClient& client, IEventLoop& loop, IClock& clock, Print out, Print err)
    : m_client(client), m_loop(loop), m_clock(clock), m_out(std::move(out)), m_err(std::move(err)) {
    m_client.SetNotificationSink(this);
    m_client.SetPositionCallback([this](const int32_t* position) { OnStopPosition(position); });
    m_client.SetMessageCallback([this](int32_t code) { Out("message: code " + std::to_string(code)); });
    m_client.SetMessageBox([this](const std::string& text, const std::string& title) {
        m_err("plcctl: " + title + ": " + text + "\n");
    });
}

// Without this the client would keep callbacks into a destroyed runner.
CPlcCtlRunner::~CPlcCtlRunner() {
    m_client.SetNotificationSink(nullptr);
    m_client.SetPositionCallback(nullptr);
    m_client.SetMessageCallback(nullptr);
    m_client.SetMessageBox(nullptr);
}

// A quit request is noticed before each step as well as inside ServeFor, so no further step starts
// after it.
bool CPlcCtlRunner::Run(const CtlOptions& options) {
    m_address = options.Address();
    for (const CtlStep& step : options.steps) {
        if (m_loop.QuitRequested()) return Fail(step, "interrupted");
        if (!RunStep(step)) return false;
    }
    return true;
}

bool CPlcCtlRunner::RunStep(const CtlStep& step) {
    // The first letter is sent and the second is the state that must follow. They differ where a
    // mode is left: 'T' and 'S' must lead to 'O', and 'A' must lead to 'R'. The last value tells
    // whether the state is also asked for when the command got no reply.
    static const LetterCommand kRun{'R', 'R', "开始在线运行成功！", "开始在线运行失败！", "开始在线运行失败！", false};
    static const LetterCommand kPause{'P', 'P', "暂停在线运行成功！", "暂停在线运行失败！", "暂停在线运行失败！", false};
    static const LetterCommand kStop{'T', 'O', "停止在线运行成功！", "停止在线运行失败！", "停止在线运行失败！", true};
    static const LetterCommand kDebug{'D', 'D', "开始调试成功！", "开始调试失败！", "开始调试失败！", false};
    static const LetterCommand kUndebug{'S', 'O', "停止调试成功！", "停止调试失败！", "停止调试失败！", true};
    static const LetterCommand kWatch{'W', 'W', "发送在线监视命令成功！", "开始在线监视命令失败！",
                                      "发送在线监视命令失败！", false};
    static const LetterCommand kUnwatch{'A', 'R', "关闭在线监视成功！", "关闭在线监视失败！", "关闭在线监视失败！", true};

    switch (step.kind) {
    case CtlStepKind::kOnline: return Online(step);
    case CtlStepKind::kOffline: return Offline(step);
    case CtlStepKind::kState: return State(step);
    case CtlStepKind::kDownload: return Download(step);
    case CtlStepKind::kRun: return Command(step, kRun);
    case CtlStepKind::kPause: return Command(step, kPause);
    case CtlStepKind::kStop: return Command(step, kStop);
    case CtlStepKind::kDebug: return Command(step, kDebug);
    case CtlStepKind::kUndebug: return Command(step, kUndebug);
    case CtlStepKind::kWatch: return Command(step, kWatch);
    case CtlStepKind::kUnwatch: return Command(step, kUnwatch);
    case CtlStepKind::kStep: return SingleStep(step);
    // Both kinds share one method, which looks at the kind again to tell setting from clearing.
    case CtlStepKind::kBreakSet:
    case CtlStepKind::kBreakClear: return Breakpoint(step);
    case CtlStepKind::kBreakClearAll: return ClearAllBreakpoints(step);
    case CtlStepKind::kMonitor: return Monitor(step);
    case CtlStepKind::kWaitStop: return WaitStop(step);
    case CtlStepKind::kShutdown: return Shutdown(step);
    }
    return Fail(step, "unknown step");
}

// Returns false so that a step can report and end in one expression.
bool CPlcCtlRunner::Fail(const CtlStep& step, const std::string& text, const std::string& detail) {
    std::string line = "plcctl: " + step.word + ": " + text;
    if (!detail.empty()) line += " (" + detail + ")";
    m_err(line + "\n");
    return false;
}

// Runs the event loop until pred holds, the time is over or a quit is requested. pred is asked
// before the first wait, so a wait of 0 succeeds if the condition already holds, and once more at
// the end, so an event from the last turn still counts.
template <class Pred>
bool CPlcCtlRunner::ServeFor(uint32_t waitMs, Pred pred) {
    const uint64_t deadline = m_clock.NowMs() + waitMs;
    while (!pred()) {
        const uint64_t now = m_clock.NowMs();
        if (now >= deadline || m_loop.QuitRequested()) break;
        // The wait never goes past the deadline: with 3 ms left it is 3, with 500 ms left it is
        // 10. The test above guarantees that now is below the deadline, so the unsigned
        // subtraction cannot wrap.
        m_loop.ServeOnce(static_cast<int>(std::min<uint64_t>(deadline - now, kServeStepMs)));
    }
    return pred();
}

// Steps other than online use the channel that is open, or open one: the
// runtime then learns this program's port, but its online flag is untouched.
bool CPlcCtlRunner::EnsureChannel(const CtlStep& step) {
    if (m_client.HasChannel()) return true;
    if (m_client.Connect(m_address)) return true;
    return Fail(step, "不能连接到运行目标机！", m_address);
}

// ---- going online and offline ----

bool CPlcCtlRunner::Online(const CtlStep& step) {
    // Connects even when a channel is already open, unlike the steps that go through
    // EnsureChannel.
    if (!m_client.Connect(m_address)) return Fail(step, "不能连接到运行目标机！", m_address);
    if (!m_client.SendCommand('O')) {
        m_client.Disconnect();
        return Fail(step, "发送控制命令！", "'O' got no reply");
    }
    const int state = m_client.GetTargetState();
    // Failure here or in the project query below closes the channel, so a refused online step does
    // not leave a connection behind. A state of -2 stands for no reply and gets its own wording.
    if (state != 'C' && state != 'R' && state != 'P') {
        m_client.Disconnect();
        return Fail(step, "无法获得目标状态！", state == -2 ? "no reply" : "state " + StateLetterText(state));
    }
    Out("state: " + StateLetterText(state));
    if (!step.project.empty()) {
        // -2 means that the question got no answer and fails the step. Any other result except 1
        // gives a warning and lets the step succeed.
        const int present = m_client.QueryProject(step.project);
        if (present == -2) {
            m_client.Disconnect();
            return Fail(step, "获得目标工程是否存在失败!");
        }
        // Online although the runtime lacks the project: a download follows.
        if (present != 1) m_err("plcctl: online: 工程没有下载，请下载工程！ (" + step.project + ")\n");
    }
    Out("开始在线中...");
    return true;
}

bool CPlcCtlRunner::Offline(const CtlStep& step) {
    if (!EnsureChannel(step)) return false;
    // The answer is kept because the channel is closed whether or not one came; the step's result
    // is decided after that.
    const bool answered = m_client.SendCommand('C') != 0;
    m_client.Disconnect();
    Out("停止在线！");
    return answered || Fail(step, "发送控制命令失败！", "'C' got no reply");
}

bool CPlcCtlRunner::State(const CtlStep& step) {
    if (!EnsureChannel(step)) return false;
    const int state = m_client.GetTargetState();
    // Any state that arrives counts as success, even a value that is not a letter.
    if (state == -2) return Fail(step, "无法获得目标状态！", "no reply");
    Out("state: " + StateLetterText(state));
    return true;
}

// A reply alone does not prove that the mode changed, so success needs both the reply and the
// expected state.
bool CPlcCtlRunner::Command(const CtlStep& step, const LetterCommand& command) {
    if (!EnsureChannel(step)) return false;
    const std::string letter = std::string("'") + command.letter + "'";
    if (!m_client.SendCommand(command.letter)) {
        std::string detail = letter + " got no reply";
        // The state only enriches the message: the step fails even if the target turns out to be
        // in the expected state.
        if (command.stateWithoutReply) {
            const int state = m_client.GetTargetState();
            detail += state == -2 ? ", nor did the state request" : ", state " + StateLetterText(state);
        }
        return Fail(step, command.noReply, detail);
    }
    const int state = m_client.GetTargetState();
    // If 'S' is answered but the target still reports 'D', the detail reads "state 'D', expected
    // 'O'".
    if (state != command.expected) {
        return Fail(step, command.failure,
                    state == -2 ? "no state after " + letter
                                : "state " + StateLetterText(state) + ", expected " + StateLetterText(command.expected));
    }
    Out(command.success);
    return true;
}

bool CPlcCtlRunner::Shutdown(const CtlStep& step) {
    if (!EnsureChannel(step)) return false;
    // 'H' acts only online and with the letter 'C', which 'O' gives unless the
    // target runs.
    if (!m_client.SendCommand('O')) return Fail(step, "发送关闭运行目标机命令失败！", "'O' got no reply");
    const int state = m_client.GetTargetState();
    // Stops before 'H' is sent, so a target in another state gets a clear message instead of a
    // command that would have no effect.
    if (state != 'C') {
        return Fail(step, "发送关闭运行目标机命令失败！",
                    state == -2 ? "no state after 'O'"
                                : "state " + StateLetterText(state) + ": stop the target before shutting it down");
    }
    if (!m_client.SendCommand('H')) return Fail(step, "发送关闭运行目标机命令失败！", "'H' got no reply");
    Out("发送关闭运行目标机命令成功！");
    m_client.Disconnect();
    return true;
}

// ---- download ----

bool CPlcCtlRunner::Download(const CtlStep& step) {
    // The project must be selected before the first SendFile. The answer whether it exists is not
    // used, since a first download is normal; a missing reply alone ends the step.
    if (!EnsureChannel(step)) return false;
    // The runtime stores files in the folder of the project last selected.
    if (m_client.QueryProject(step.project) == -2) return Fail(step, "获得目标工程是否存在失败!");
    Out("开始下载...");
    // The task file is required, so its failure ends the download before the IO-tag file or an
    // object file is sent.
    if (!m_client.SendFile(step.tciFile)) return Fail(step, "下载配置文件失败！", step.tciFile);
    Out("下载配置文件 ... OK");
    if (!step.cxtFile.empty()) {
        // Like the workbench: the runtime can run without IO tags, so the
        // download goes on.
        if (m_client.SendFile(step.cxtFile))
            Out("下载Zelvane标签文件 ... OK");
        else
            m_err("plcctl: download: 下载Zelvane标签文件失败！ (" + step.cxtFile + ")\n");
    }
    if (!SendBinFolder(step)) return false;
    Out("下载成功！");
    return true;
}

// Collects and sorts all names before sending the first file, so an unreadable folder, an empty
// one or an unconvertible name is reported before any object file goes out.
bool CPlcCtlRunner::SendBinFolder(const CtlStep& step) {
    namespace fs = std::filesystem;
    // The step's texts are GBK but the file system is searched with UTF-8 names. A path that does
    // not convert is tried as it is.
    const fs::path dir = GbkToUtf8(step.binDir).value_or(step.binDir);
    std::vector<std::string> names;  // GBK
    std::error_code ec;
    // The error_code forms keep the listing from throwing. An error ends the loop and is reported
    // below, so a partial list is not sent.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // typeError is separate from ec, so an entry whose type cannot be read is skipped without
        // ending the listing. A file named just ".o" has no extension by the library's rules and
        // is skipped too.
        if (it->path().extension() != ".o" || !it->is_regular_file(typeError)) continue;
        auto name = Utf8ToGbk(it->path().filename().string());
        if (!name) return Fail(step, "下载失败！", "a file name in " + step.binDir + " is not in GBK");
        names.push_back(*name);
    }
    if (ec) return Fail(step, "下载失败！请确认工程已编译！", step.binDir + ": " + ec.message());
    if (names.empty()) return Fail(step, "下载失败！请确认工程已编译！", "no .o file in " + step.binDir);
    // A directory listing has no defined order; sorting by bytes makes each download of the same
    // files run in the same order.
    std::sort(names.begin(), names.end());
    std::string folder = step.binDir;
    // back() needs a text that is not empty, which ReadDownload has ensured for --bin.
    if (folder.back() != '/') folder += '/';
    for (const std::string& name : names) {
        const std::string line = "Bin\\" + name + "  ......  ";
        // The first file that fails ends the loop, and the names after it are not sent. The path
        // is put together in GBK, not taken from the UTF-8 listing.
        if (!m_client.SendFile(folder + name, "Bin")) {
            Out(line + "FALSE");
            return Fail(step, "下载失败！", folder + name);
        }
        Out(line + "OK");
    }
    return true;
}

// ---- debugging ----

bool CPlcCtlRunner::SingleStep(const CtlStep& step) {
    if (!EnsureChannel(step)) return false;
    if (!m_client.SingleStep(step.pouName)) return Fail(step, "单步执行失败！", "POU \"" + step.pouName + "\"");
    Out("单步执行成功！");
    return true;
}

bool CPlcCtlRunner::Breakpoint(const CtlStep& step) {
    if (!EnsureChannel(step)) return false;
    // The three numbers go to the client in the order typed: position, POU, node type.
    const bool set = step.kind == CtlStepKind::kBreakSet;
    if (!m_client.SetBreakpoint(step.position.data(), set))
        return Fail(step, "the breakpoint request got no reply", PositionText(step.position));
    Out(std::string(set ? "breakpoint set at " : "breakpoint cleared at ") + PositionText(step.position));
    return true;
}

bool CPlcCtlRunner::ClearAllBreakpoints(const CtlStep& step) {
    if (!EnsureChannel(step)) return false;
    if (!m_client.ClearAllBreakpoints()) return Fail(step, "取消所有断点失败！");
    Out("取消所有断点成功！");
    return true;
}

// The condition never holds, so the loop serves for the whole time. The printing happens in the
// notification methods, and silence from the runtime is still a success.
bool CPlcCtlRunner::Monitor(const CtlStep& step) {
    if (!EnsureChannel(step)) return false;
    ServeFor(step.waitMs, [] { return false; });
    return !m_loop.QuitRequested() || Fail(step, "interrupted");
}

bool CPlcCtlRunner::WaitStop(const CtlStep& step) {
    if (!EnsureChannel(step)) return false;
    // Stops that arrived during earlier steps are still queued, so the wait can end at once. If a
    // stop is there, it counts even when a quit was requested.
    if (!ServeFor(step.waitMs, [this] { return !m_stops.empty(); })) {
        return Fail(step, m_loop.QuitRequested() ? "interrupted" : "no stop position arrived",
                    "within " + SecondsText(step.waitMs));
    }
    // One wait uses up one stop, the oldest first, so two stops satisfy two wait-stop steps.
    m_stops.pop_front();
    return true;
}

// ---- notifications ----

void CPlcCtlRunner::UpdateValues(const MonitoredValueRecord* records, int count) {
    PrintRecords("value: ", records, count);
}

void CPlcCtlRunner::AddValues(const MonitoredValueRecord* records, int count) {
    PrintRecords("variable: ", records, count);
}

// Both kinds of notification print one line per record and differ in the prefix alone. A count of
// 0 prints nothing.
void CPlcCtlRunner::PrintRecords(const char* prefix, const MonitoredValueRecord* records, int count) {
    for (int i = 0; i < count; ++i) Out(prefix + records[i].Name() + " = " + records[i].FormatValue());
}

// position must point to three numbers. They are copied, so the queue does not depend on the
// caller's memory. The stop is printed on arrival, whether or not a wait-stop step ever takes it.
void CPlcCtlRunner::OnStopPosition(const int32_t* position) {
    std::array<int32_t, 3> p{position[0], position[1], position[2]};
    Out("stop: " + PositionText(p));
    m_stops.push_back(p);
}

}  // namespace plc
