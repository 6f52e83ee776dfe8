#pragma once
// Runs plcctl's steps through one communication client, in the order and
// with the checks of the development system's online commands: each command
// letter is followed by a state request that must give the expected letter.
// Result lines go to out, failures to err (GBK, one line per call, each
// ending in a newline). Notifications are printed to out whenever they
// arrive, and stop positions are kept for wait-stop.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "link/CommClient.h"
#include "link/NotificationSink.h"
#include "tools/plcctl/PlcCtlCommandLine.h"

namespace plc {

class CPlcCtlRunner : private INotificationSink {
public:
    using Print = std::function<void(const std::string& gbk)>;

    // Binds itself to the client's notifications for its lifetime.
    CPlcCtlRunner(CCommClient& client, IEventLoop& loop, IClock& clock, Print out, Print err);
    ~CPlcCtlRunner() override;
    CPlcCtlRunner(const CPlcCtlRunner&) = delete;
    CPlcCtlRunner& operator=(const CPlcCtlRunner&) = delete;

    // Runs the steps in order, stopping at the first that fails; true when
    // every step succeeded.
    bool Run(const CtlOptions& options);

private:
    // One command letter and the state letter that must follow it.
    struct LetterCommand {
        char letter;
        char expected;
        const char* success;
        const char* failure;       // the state differs
        const char* noReply;       // the letter got no reply
        // Ask for the state even when the letter got no reply (stop-like
        // commands, whose outcome the state tells).
        bool stateWithoutReply;
    };

    bool RunStep(const CtlStep& step);
    bool EnsureChannel(const CtlStep& step);
    bool Online(const CtlStep& step);
    bool Offline(const CtlStep& step);
    bool State(const CtlStep& step);
    bool Command(const CtlStep& step, const LetterCommand& command);
    bool Download(const CtlStep& step);
    bool SendBinFolder(const CtlStep& step);
    bool SingleStep(const CtlStep& step);
    bool Breakpoint(const CtlStep& step);
    bool ClearAllBreakpoints(const CtlStep& step);
    bool Monitor(const CtlStep& step);
    bool WaitStop(const CtlStep& step);
    bool Shutdown(const CtlStep& step);

    // Serves the loop until pred holds or waitMs have passed; answers pred.
    template <class Pred>
    bool ServeFor(uint32_t waitMs, Pred pred);
    bool Fail(const CtlStep& step, const std::string& text, const std::string& detail = "");
    void Out(const std::string& line) { m_out(line + "\n"); }

    void UpdateValues(const MonitoredValueRecord* records, int count) override;
    void AddValues(const MonitoredValueRecord* records, int count) override;
    void PrintRecords(const char* prefix, const MonitoredValueRecord* records, int count);
    void OnStopPosition(const int32_t* position);

    CCommClient& m_client;
    IEventLoop& m_loop;
    IClock& m_clock;
    Print m_out;
    Print m_err;
    std::string m_address;
    std::deque<std::array<int32_t, 3>> m_stops;  // arrived, not yet waited for
};

// The state letter as shown: the letter, or its number when it is not one.
std::string StateLetterText(int state);

}  // namespace plc
