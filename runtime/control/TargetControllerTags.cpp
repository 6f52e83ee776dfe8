/*
 * Answers the controller's tag reads and writes from the data-link thread's cache. The cache is
 * fetched from the link for each of them, so a call made while there is none reports that instead
 * of using an older pointer.
 */
#include "runtime/datalink/DataLinkThread.h"
#include "runtime/datalink/TagDataCache.h"
#include "runtime/control/TargetController.h"

namespace plc {

std::optional<std::vector<NamespaceRecord>> CDataLinkTagAccess::NameSpace() {
    CTagDataCache* cache = m_link.GetCache();
    if (cache == nullptr) return std::nullopt;
    uint32_t count = 0;
    const NamespaceRecord* records = cache->GetNameSpaceRecords(&count);
    // A cache without records gives an empty list, which the caller can tell from the nullopt of a
    // missing cache.
    if (records == nullptr) return std::vector<NamespaceRecord>{};
    return std::vector<NamespaceRecord>(records, records + count);
}

std::optional<std::string> CDataLinkTagAccess::GetValueText(const std::string& tagName) {
    CTagDataCache* cache = m_link.GetCache();
    if (cache == nullptr) return std::nullopt;
    return cache->GetValueText(tagName);
}

bool CDataLinkTagAccess::SetValue(const std::string& tagName, const std::string& text) {
    CTagDataCache* cache = m_link.GetCache();
    return cache != nullptr && cache->SetValue(tagName, text);
}

void CDataLinkTagAccess::SignalWrite() { m_link.SignalWrite(); }

}  // namespace plc
