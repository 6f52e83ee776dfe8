/*
 * Opens the tag data cache over the library and then serves three events until the exit event
 * comes. Open must succeed before Loop can run. It publishes the cache through an atomic pointer
 * once creating, namespace loading and binding have all succeeded, and Close withdraws that
 * pointer again.
 */
#include "runtime/datalink/DataLinkWorker.h"

#include <array>

#include "platform/Gbk.h"

namespace plc {

CDataLinkWorker::CDataLinkWorker(std::filesystem::path libraryFile, std::shared_ptr<CMessageBoxLimiter> boxes)
    : m_strLibraryFile(std::move(libraryFile)),
      m_pBoxes(boxes ? std::move(boxes) : std::make_shared<CMessageBoxLimiter>(nullptr)) {}

CDataLinkWorker::~CDataLinkWorker() { Close(); }

bool CDataLinkWorker::CreateEvents() {
    struct Named {
        CNamedEvent& event;
        const char* name;
    } events[] = {{m_hExitEvent, kDataExitEventName},
                  {m_hWriteEvent, kDataWriteEventName},
                  {m_hInterfaceEvent, kDataInterfaceEventName}};
    for (auto& e : events) {
        std::string error;
        // The reset drops a signal that is already set, so a leftover exit does not end the next
        // Loop at once.
        if (!e.event.Create(e.name, false, false, nullptr, &error) || !e.event.Reset()) {
            PrintGbk(stderr, std::string("data link: cannot create the event ") + e.name + ": " + error + "\n");
            return false;
        }
    }
    return true;
}

bool CDataLinkWorker::Open() {
    if (m_pCache) return false;
    // Events that are already open are not made again: CreateEvents also resets them and would
    // lose a signal set since, such as an early exit.
    if (!(m_hExitEvent.IsOpen() && m_hWriteEvent.IsOpen() && m_hInterfaceEvent.IsOpen()) && !CreateEvents())
        return false;
    m_pCache = std::make_unique<CTagDataCache>(m_strLibraryFile, m_pBoxes);
    if (!m_pCache->Create() || !m_pCache->LoadNameSpace() || !m_pCache->Bind()) {
        Close();
        return false;
    }
    m_pOpenCache = m_pCache.get();
    return true;
}

bool CDataLinkWorker::Loop() {
    if (!m_pCache) return false;
    // The position here is the index that the switch below tests, so a change of order must be
    // made in both.
    std::array<CNamedEvent*, 3> events{&m_hExitEvent, &m_hWriteEvent, &m_hInterfaceEvent};
    for (;;) {
        EventWaitResult r = CNamedEvent::WaitAny(events, kWaitInfinite);
        switch (r.status) {
            case EventWaitResult::Failed:
                return false;
            case EventWaitResult::TimedOut:
                PostDataLinkError(*m_pBoxes, "read data time out");
                continue;
            case EventWaitResult::Signalled:
                break;
        }
        switch (r.index) {
            case 0:
                return true;
            case 1:
                m_pCache->OnWriteEvent();
                break;
            case 2:
                m_pCache->OnInterfaceEvent();
                break;
            default:
                PostDataLinkError(*m_pBoxes, "read data occur an error");
                break;
        }
    }
}

bool CDataLinkWorker::Close() {
    if (!m_pCache) return false;
    // Withdrawn before the deletion, so GetCache does not hand out a cache that is being
    // destroyed.
    m_pOpenCache = nullptr;
    m_pCache.reset();
    return true;
}

}  // namespace plc
