#pragma once
// The core's tag namespace, the last known value of every tag, and the values
// collected to be written to the core. Task threads read inputs and hand over
// outputs, the data-link thread reads and writes through the library, the
// user-interface thread takes snapshots: every operation holds the lock.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/datalink/DataInterface.h"
#include "runtime/load/MessageBoxSink.h"
#include "runtime/datalink/ProxyLibrary.h"

namespace plc {

class CTagDataCache {
public:
    CTagDataCache(std::filesystem::path libraryFile, std::shared_ptr<CMessageBoxLimiter> boxes);
    virtual ~CTagDataCache();
    CTagDataCache(const CTagDataCache&) = delete;
    CTagDataCache& operator=(const CTagDataCache&) = delete;

    // Records a value to be written to the core and caches it; false for a
    // tag the core does not know or when the write buffer is full.
    virtual bool SetValue(const std::string& tagName, const std::string& text);
    // The cached value as text; empty for an unknown tag or one without a value.
    virtual std::string GetValueText(const std::string& tagName);
    // REAL "%f", BOOL "TRUE"/"FALSE", STRING the text, any other type "NULL".
    virtual std::string FormatValue(const DataRecord& record);
    virtual bool Bind();
    // Reads the waiting values into the cache.
    virtual bool OnInterfaceEvent();
    // Writes the pending values; afterwards none are pending, whatever the outcome.
    virtual bool OnWriteEvent();
    virtual void ReportError();
    virtual bool Init();
    virtual void Close();
    virtual bool LoadNameSpace();

    // Makes the proxy and loads the library (which initialises it).
    bool Create();
    // Deletes the proxy (unloading the library) and forgets every tag.
    void Release();
    // The namespace records and their count (nothing before LoadNameSpace).
    const NamespaceRecord* GetNameSpaceRecords(uint32_t* count);
    uint32_t PendingWrites();

private:
    struct CachedValue {
        DataRecord record{};
        std::string text;  // the cache's own copy of a STRING value
        bool hasValue = false;
    };
    std::string FormatCached(const CachedValue& value);

    std::unique_ptr<CProxyLibrary> m_pProxy;
    std::mutex m_lock;
    std::filesystem::path m_strLibraryFile;
    uint32_t m_nPendingWrites = 0;
    std::map<uint32_t, CachedValue> m_ValueMap;
    std::map<std::string, const NamespaceRecord*> m_NameMap;
    // Copies of the STRING values of the pending write records, one per slot.
    std::vector<std::string> m_PendingTexts;
    std::shared_ptr<CMessageBoxLimiter> m_pBoxes;
};

}  // namespace plc
