#pragma once
// Events that several processes of one user share by name, with the lifetime
// and reset rules of Windows events: Create opens the event when it exists and
// makes it otherwise; an event lives while any handle to it is open (a killed
// holder leaves nothing that keeps it alive); an auto-reset event wakes one
// waiter and is reset by that wait, a manual-reset event stays set until
// Reset. Events live in the runtime scope folder (RuntimeScope.h).
//
// One handle may be used from several threads for Set, Reset and waits;
// opening and closing it must not race with other calls on the same handle.

#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "platform/RuntimeScope.h"

namespace plc {

inline constexpr int kWaitInfinite = -1;

struct EventWaitResult {
    enum Status { Signalled, TimedOut, Failed };
    Status status = Failed;
    int index = -1;  // with Signalled: the position of the event that ended the wait
};

class CNamedEvent {
public:
    CNamedEvent() = default;
    ~CNamedEvent();
    CNamedEvent(const CNamedEvent&) = delete;
    CNamedEvent& operator=(const CNamedEvent&) = delete;

    // Creates the event, or opens it when a live handle exists (then its kind
    // and state stay as they are and *existed is true).
    bool Create(std::string_view name, bool manualReset, bool initialState, bool* existed = nullptr,
                std::string* error = nullptr);
    // Opens an event that exists; false when no live handle holds it.
    bool Open(std::string_view name, std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return m_stateFd >= 0; }
    const std::string& Name() const { return m_name; }

    bool Set();
    bool Reset();
    // Whether the event is set, without consuming it.
    bool IsSet();

    EventWaitResult Wait(int timeoutMs);
    // Waits until any of the events is set. When several are set the first of
    // the list wins, and only that one is consumed.
    static EventWaitResult WaitAny(std::span<CNamedEvent* const> events, int timeoutMs);

private:
    bool Attach(std::string_view name, bool create, bool manualReset, bool initialState, bool* existed,
                std::string* error);
    bool WriteSignalled(bool signalled);
    // 1 when the event was set (and, for auto-reset, is now reset), 0 when not,
    // -1 on failure.
    int TryConsume(bool consume);

    std::string m_name;
    std::filesystem::path m_dir;
    std::filesystem::path m_statePath;
    int m_stateFd = -1;
    CHolderLock m_holder;
    std::mutex m_mutex;  // the state's flock does not separate threads of one handle
};

// True when a live handle of the named event exists (in any process).
bool NamedEventExists(std::string_view name);

}  // namespace plc
