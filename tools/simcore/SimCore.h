#pragma once
// The simulated outside automation core: serves a tag namespace to its
// data-interface library, holds the input values that a user or a test sets
// and the output values that the runtime writes, stands for the core's
// windows by its presences, and injects the failures the runtime handles.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NamedEvent.h"
#include "platform/Presence.h"
#include "tools/simcore/TagFile.h"

namespace plc::simcore {

// The control commands, as "simcore ctl" and the standard input take them.
extern const char* const kUsage;

class CSimCore {
public:
    explicit CSimCore(std::vector<SimTag> tags);
    ~CSimCore();
    CSimCore(const CSimCore&) = delete;
    CSimCore& operator=(const CSimCore&) = delete;

    // Claims the control presence with its endpoint (one core per scope),
    // opens the interface event and registers the window presences.
    bool Start(std::string* error);
    void Stop();
    // One library request or control command; safe from any thread.
    Fields Handle(const Fields& request);
    bool QuitRequested() const { return m_quit.load(); }

private:
    struct Counters {
        uint32_t init = 0, bind = 0, requestall = 0, read = 0, write = 0, close = 0;
    };
    Fields Failure(const char* what);
    Fields LibraryRequest(const std::string& command, const Fields& request);
    Fields ControlCommand(const std::string& command, const Fields& request);
    Fields NameSpace();
    Fields Bind(const Fields& request);
    Fields RequestAll();
    Fields Read();
    Fields Write(const Fields& request);
    Fields Set(const Fields& request);
    Fields Get(const Fields& request);
    Fields List();
    Fields Vanish(const Fields& request);
    bool RegisterWindows(std::string* error);
    Fields SetExitEvent();
    SimTag* FindTag(const std::string& name);
    SimTag* TagOfItem(uint32_t itemId);

    std::mutex m_mutex;
    std::vector<SimTag> m_tags;
    std::vector<bool> m_pending;      // values the runtime has not read yet
    std::vector<double> m_stamps;     // when each value last changed (ms)
    std::vector<uint32_t> m_writes;   // how often the runtime wrote each tag
    std::vector<bool> m_bound;
    std::map<std::string, std::string> m_failures;  // what -> library error text
    Counters m_counters;
    CPresence m_control;
    CPresence m_title;
    CPresence m_class;
    CNamedEvent m_interface;
    CNamedEvent m_exit;
    std::atomic<bool> m_quit{false};
};

}  // namespace plc::simcore
