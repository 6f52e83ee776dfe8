#pragma once
// The data link's work: open the core's library through a tag data cache,
// then wait on the exit, write and interface events (in that order of
// precedence) and move values between the cache and the library.

#include <atomic>
#include <filesystem>
#include <memory>

#include "platform/NamedEvent.h"
#include "runtime/load/MessageBoxSink.h"
#include "runtime/datalink/TagDataCache.h"

namespace plc {

inline constexpr const char* kDataInterfaceEventName = "Pelago_Data_Interface";
inline constexpr const char* kDataWriteEventName = "Pelago_Data_Write";
inline constexpr const char* kDataExitEventName = "Pelago_Data_Exit";

class CDataLinkWorker {
public:
    CDataLinkWorker(std::filesystem::path libraryFile, std::shared_ptr<CMessageBoxLimiter> boxes);
    ~CDataLinkWorker();
    CDataLinkWorker(const CDataLinkWorker&) = delete;
    CDataLinkWorker& operator=(const CDataLinkWorker&) = delete;

    // Creates the three auto-reset events and resets each. Done before the
    // library is bound, so the core's first "values waiting" is kept.
    bool CreateEvents();
    // Makes the cache, loads and initialises the library, loads the namespace
    // and binds it; false (with nothing left open) when any step fails.
    bool Open();
    // Serves the events until the exit event (true) or a failed wait (false).
    bool Loop();
    // Deletes the cache, which closes and frees the library; false without one.
    bool Close();

    // The cache once the link is open; nothing before and after.
    CTagDataCache* GetCache() const { return m_pOpenCache.load(); }
    bool SignalExit() { return m_hExitEvent.Set(); }
    bool SignalWrite() { return m_hWriteEvent.Set(); }

private:
    // In this order, so that they can be waited on together.
    CNamedEvent m_hExitEvent;
    CNamedEvent m_hWriteEvent;
    CNamedEvent m_hInterfaceEvent;
    std::unique_ptr<CTagDataCache> m_pCache;
    std::atomic<CTagDataCache*> m_pOpenCache{nullptr};
    std::filesystem::path m_strLibraryFile;
    std::shared_ptr<CMessageBoxLimiter> m_pBoxes;
};

}  // namespace plc
