/*
 * Runs a CMsgChannel in the runtime role on an event loop that belongs to one background thread,
 * while the test's thread reads what was recorded. Requests reach OnUserRequest, which logs them,
 * updates the model and turns the message into its own reply. Notifications are merely queued
 * there; Tick sends them later from the loop's timer. One mutex guards the state both threads use,
 * and it must be free while Tick waits in Request, because that wait serves the loop and can lead
 * back into OnUserRequest. The constructor returns once the port is known, and the destructor ends
 * the loop and joins.
 */
#pragma once
// A runtime for plcctl's tests: the link's runtime role on 127.0.0.1 and an
// ephemeral port, served by a thread of its own, answering the development
// system's requests with a small model of the target's state letter. It logs
// every request, keeps downloaded files in memory and sends notifications
// after the replies that the script names.

#include <array>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "link/LinkCodes.h"
#include "link/MonitoredValueRecord.h"
#include "link/MsgChannel.h"
#include "link/RequestCodec.h"
#include "link/WireBytes.h"
#include "platform/EventLoop.h"

namespace plc::test {

// The owner role is inherited privately, so that tests cannot call the handlers and go through the
// socket instead.
class FakeRuntime : private IMsgChannelOwner {
public:
    // Taken over at construction: changing the test's own Script afterwards has no effect on a
    // running runtime.
    struct Script {
        std::set<char> refusedLetters;  // answered with the refusal, nothing changes
        std::set<char> muteLetters;     // the runtime dies: no reply, no listener
        // Changes the answer alone. The model's letter stays as it is and still decides what later
        // commands do.
        std::optional<int> reportedState;  // request 8 answers this instead of the letter
        // A project also counts as present once its NAME_TCI.cif has been downloaded.
        std::set<std::string> presentProjects;
        std::set<std::string> refusedFiles;  // names as received ("Bin\\a.o")
        // Sent after the reply to 'W': notification 129 with these values.
        std::vector<MonitoredValueRecord> valuesOnWatch;
        // Sent after a single step: 129 with stepValues, then 132 here.
        std::vector<MonitoredValueRecord> stepValues;
        // Position, POU and node type, in the order they are sent.
        std::array<int32_t, 3> stepStop{7, 12, 9};
    };

    FakeRuntime() : FakeRuntime(Script()) {}
    // The thread starts in the body because m_thread is declared ahead of the mutex and the flags,
    // which must be constructed before Serve uses them. The wait then makes Port valid as soon as
    // the constructor returns; its predicate also covers a Serve that was ready first.
    explicit FakeRuntime(Script script) : m_script(std::move(script)) {
        m_thread = std::thread([this] { Serve(); });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_started; });
    }
    ~FakeRuntime() {
        {
            // Serve clears m_loop under this same lock before the loop dies, so the pointer is
            // either null or usable here. The lock must be released before the join, since Serve
            // takes it again on its way out.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_loop) m_loop->RequestQuit();
            m_stopping = true;
        }
        m_thread.join();
    }
    FakeRuntime(const FakeRuntime&) = delete;
    FakeRuntime& operator=(const FakeRuntime&) = delete;

    // Needs no lock: the port is written before m_started is set, which the constructor waits for,
    // and does not change afterwards.
    uint16_t Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // One entry per request: "O" for a letter, "8", "5 NAME", "6 NAME",
    // "1 OP POS POU NODETYPE", "2 POU".
    std::vector<std::string> Log() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }
    // Files by project, then name as received.
    std::map<std::string, std::vector<uint8_t>> Files() const {
        // A key looks like "demo/demo_TCI.cif" or "demo/Bin\\config.o": the name keeps the
        // backslash it was sent with.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_files;
    }
    char Letter() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_letter;
    }
    bool Online() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_online;
    }
    bool ShutDown() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shutDown;
    }
    // The development system's port as announced when 'O' arrived (0: none).
    int32_t PortAtOnline() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_portAtOnline;
    }
    // Puts the target into a state without a request, so nothing is logged. The stopped flag
    // follows: after SetLetter('R') a 'T' leads to 'O', after SetLetter('C') it changes nothing.
    void SetLetter(char letter) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_letter = letter;
        m_stopped = letter == 'C' || letter == 'O';
    }

private:
    // The loop and the channel are locals of this thread, which does all work on them apart from
    // the destructor's request to quit.
    void Serve() {
        PollEventLoop loop;
        ChannelSettings settings;
        settings.listenHost = "127.0.0.1";
        settings.log = [](const std::string&) {};
        auto channel = std::make_unique<CMsgChannel>(ChannelRole::kRuntime, loop, SystemClock(), settings);
        channel->SetOwner(this);
        // Port 0 lets the system choose a free port, so the real number has to be asked for after
        // opening.
        channel->Open("0");
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_loop = &loop;
            m_channel = channel.get();
            m_port = channel->ListeningPort();
            m_started = true;
            if (m_stopping) loop.RequestQuit();
        }
        m_changed.notify_all();
        IEventLoop::TimerId timer = loop.StartTimer(1, [this] { Tick(); });
        while (loop.ServeOnce(10)) {
        }
        loop.StopTimer(timer);
        {
            // The pointers are cleared under the lock before their targets are destroyed; the
            // channel then goes while the loop it was built on still exists.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_loop = nullptr;
            m_channel = nullptr;
        }
        channel.reset();
    }

    // Sends what waits, one notification per tick, and ends the runtime
    // after its reply to 'H'.
    void Tick() {
        CommMessage next;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Request below serves the loop, so the timer can enter Tick again before the first
            // call has returned. The nested call leaves at once, which keeps notifications one at
            // a time and in order.
            if (m_sending) return;
            if (m_closeRequested) {
                m_closeRequested = false;
                m_channel->Close();
                return;
            }
            if (m_outbox.empty()) return;
            next = std::move(m_outbox.front());
            m_outbox.erase(m_outbox.begin());
            m_sending = true;
        }
        // Called without the lock: a request arriving during the wait runs OnUserRequest on this
        // same thread, and locking the mutex twice would hang it.
        m_channel->Request(next);  // serves the loop while it waits
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sending = false;
    }

    // Takes no lock, and must not: Close is called with m_mutex held, so a callback from there
    // would block on it.
    void DropChannel(int) override {}

    // The message is request and reply in one: code and data are overwritten in place. The lock is
    // held throughout, Command included.
    void OnUserRequest(CommMessage& m) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        switch (m.code) {
        case REQ_COMMAND: return Command(m);
        case REQ_TARGET_STATE: {
            m_log.push_back("8");
            WireWriter w;
            w.U32(static_cast<uint32_t>(m_script.reportedState.value_or(m_letter)));
            m.code = RPL_TARGET_STATE;
            m.data = w.Take();
            return;
        }
        case REQ_PROJECT: {
            std::string name = DecodeTextRequest(m.data).value_or("?");
            m_log.push_back("5 " + name);
            // Kept as the folder part of the keys under which the following files are stored.
            m_project = name;
            bool present = m_script.presentProjects.count(name) != 0 ||
                           m_files.count(name + "/" + name + "_TCI.cif") != 0;
            uint8_t answer = present ? 255 : 0;
            m.Set(RPL_PROJECT, &answer, 1);
            return;
        }
        case REQ_FILE: {
            auto file = FileRequest::Decode(m.data);
            // Logged before the decision, so a refused file still shows in the log.
            m_log.push_back("6 " + (file ? file->name : std::string("?")));
            if (!file || m_script.refusedFiles.count(file->name) != 0) {
                m.Set(RPL_REFUSED, nullptr, 0);
                return;
            }
            m_files[m_project + "/" + file->name] = file->content;
            m.Empty();
            return;
        }
        case REQ_BREAKPOINT: {
            // Accepted in whatever state the target is; the log entry is the only effect. Setting
            // at 3, 12, 9 is logged as "1 1 3 12 9".
            auto b = BreakpointRequest::Decode(m.data);
            m_log.push_back(b ? "1 " + std::to_string(b->operation) + " " + std::to_string(b->position[0]) + " " +
                                    std::to_string(b->position[1]) + " " + std::to_string(b->position[2])
                              : "1 ?");
            m.Empty();
            return;
        }
        case REQ_SINGLE_STEP: {
            m_log.push_back("2 " + DecodeTextRequest(m.data).value_or("?"));
            if (m_letter != 'D') {
                m.Set(RPL_REFUSED, nullptr, 0);
                return;
            }
            // Queued ahead of the stop position, so the values arrive first. Without step values
            // no such message is sent.
            if (!m_script.stepValues.empty())
                m_outbox.emplace_back(NTF_PROGRAM_VALUES, EncodeValueRecords(m_script.stepValues));
            // One byte of value 1, then the three 32-bit numbers: 13 bytes in all.
            std::vector<uint8_t> stop{1};
            WireWriter w;
            for (int32_t v : m_script.stepStop) w.I32(v);
            std::vector<uint8_t> p = w.Take();
            stop.insert(stop.end(), p.begin(), p.end());
            m_outbox.emplace_back(NTF_STOP_POSITION, std::move(stop));
            m.Empty();
            return;
        }
        default:
            m.Empty();
        }
    }

    // The letters as the target controller treats them, simplified: no
    // tasks, only the letter and the online and stopped flags.
    void Command(CommMessage& m) {
        // A command without data counts as '?', which is logged and, unless scripted otherwise,
        // accepted without effect.
        char c = m.data.empty() ? '?' : static_cast<char>(m.data[0]);
        m_log.push_back(std::string(1, c));
        if (m_script.muteLetters.count(c) != 0) {
            m_channel->Close();  // closes this connection unanswered
            return;
        }
        if (m_script.refusedLetters.count(c) != 0) {
            m.Set(RPL_REFUSED, nullptr, 0);
            return;
        }
        bool refused = false;
        switch (c) {
        case 'O':
            m_online = true;
            // Records whether the other side had announced its port by now. A running target keeps
            // its letter, while 'D', 'W', 'P' and 'O' fall back to 'C'; a test that needs such a
            // state after going online must script reportedState.
            m_portAtOnline = m_channel->PeerPort();
            if (m_letter != 'R' && m_letter != 'T') m_letter = 'C';
            break;
        case 'C': m_online = false; break;
        case 'D': m_letter = 'D'; break;
        case 'S': m_letter = 'O'; m_stopped = true; break;
        case 'R': m_letter = 'R'; m_stopped = false; break;
        // Pausing works from 'R' and 'W' only, and is the one command the model refuses by itself.
        case 'P':
            refused = m_letter != 'R' && m_letter != 'W';
            if (!refused) m_letter = 'P';
            break;
        // On a stopped target the reply is the same empty one but the letter stays, so the sender
        // learns of it only by asking for the state.
        case 'T':
            if (!m_stopped) {
                m_stopped = true;
                m_letter = 'O';
            }
            break;
        // In other states the command is accepted and ignored. The close is left to Tick, since
        // closing here would cut off the reply.
        case 'H':
            if (m_letter == 'C' && m_online) {
                m_online = false;
                m_shutDown = true;
                m_closeRequested = true;
            }
            break;
        case 'W':
            m_letter = 'W';
            if (!m_script.valuesOnWatch.empty())
                m_outbox.emplace_back(NTF_PROGRAM_VALUES, EncodeValueRecords(m_script.valuesOnWatch));
            break;
        // Ends in 'R' from whatever state came before.
        case 'A': m_letter = 'R'; break;
        default: break;
        }
        if (refused)
            m.Set(RPL_REFUSED, nullptr, 0);
        else
            m.Empty();
    }

    Script m_script;
    std::thread m_thread;
    // Mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_stopping = false;
    // This and m_channel point at locals of Serve and are null outside its run.
    IEventLoop* m_loop = nullptr;
    CMsgChannel* m_channel = nullptr;
    uint16_t m_port = 0;

    std::vector<std::string> m_log;
    std::map<std::string, std::vector<uint8_t>> m_files;
    std::string m_project;
    // Oldest first; Tick takes from the front.
    std::vector<CommMessage> m_outbox;
    bool m_sending = false;
    bool m_closeRequested = false;
    char m_letter = 'C';
    bool m_online = false;
    // Kept apart from the letter because it alone decides whether 'T' has an effect. A paused or
    // watched target still counts as not stopped.
    bool m_stopped = true;
    bool m_shutDown = false;
    int32_t m_portAtOnline = 0;
};

}  // namespace plc::test
