/*
 * Ties two maps to one library proxy: tag name to namespace record, and item id to last value.
 * Create has to succeed before LoadNameSpace can fill both maps from the proxy's buffer. SetValue
 * looks up the name, fills the next slot of the write buffer and puts the same value in the cache,
 * and OnWriteEvent passes the filled slots on. OnInterfaceEvent brings values the other way,
 * matching read records to the cache by item id. GetValueText looks only at the cache, so it shows
 * a value from SetValue even before that value is written.
 */
#include "runtime/datalink/TagDataCache.h"

#include <charconv>
#include <chrono>
#include <cstring>

namespace plc {

namespace {

// The leading decimal number of a text, as atof reads it in the C locale; 0.0
// when there is none. Independent of the process locale.
double LeadingNumber(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size() && text[pos] != '\0' && std::strchr(" \t\n\v\f\r", text[pos])) ++pos;
    // from_chars accepts a minus sign but no plus, so a plus is passed over here. In "+-5" it
    // stays, which makes the parse fail and gives 0.0.
    if (pos + 1 < text.size() && text[pos] == '+' && text[pos + 1] != '-') ++pos;
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    (void)end;
    return ec == std::errc() ? value : 0.0;
}

// Steady-clock milliseconds: good for order and differences, not a time of day.
double TickCountMs() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A name may fill all 33 bytes without a terminator, so the length is bounded by the array.
std::string BoundedName(const char (&name)[33]) { return std::string(name, strnlen(name, sizeof name)); }

}  // namespace

// A null limiter is replaced by a new one, so Create never passes on a null pointer.
CTagDataCache::CTagDataCache(std::filesystem::path libraryFile, std::shared_ptr<CMessageBoxLimiter> boxes)
    : m_strLibraryFile(std::move(libraryFile)),
      m_pBoxes(boxes ? std::move(boxes) : std::make_shared<CMessageBoxLimiter>(nullptr)) {}

CTagDataCache::~CTagDataCache() { Release(); }

bool CTagDataCache::Create() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_pProxy = std::make_unique<CProxyLibrary>(m_strLibraryFile, m_pBoxes);
    return m_pProxy->Load();
}

void CTagDataCache::Release() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_pProxy.reset();
    m_ValueMap.clear();
    m_NameMap.clear();
    m_PendingTexts.clear();
    m_nPendingWrites = 0;
}

bool CTagDataCache::LoadNameSpace() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_pProxy || !m_pProxy->GetNameSpace()) return false;
    m_NameMap.clear();
    m_ValueMap.clear();
    const NamespaceRecord* records = m_pProxy->NameSpaceBuffer();
    uint32_t count = m_pProxy->NameSpaceCount();
    for (uint32_t i = 0; i < count; ++i) {
        // The map holds pointers into the proxy's buffer, not copies. Of two records with the same
        // name, emplace keeps the first.
        m_NameMap.emplace(BoundedName(records[i].name), &records[i]);
        m_ValueMap.emplace(uint32_t{records[i].itemId}, CachedValue{});
    }
    // One text per write slot, sized once here. SetValue never grows the vector, so the c_str
    // pointers stored in pending records are not moved.
    m_PendingTexts.assign(count, std::string());
    m_nPendingWrites = 0;
    return true;
}

// The lock ends with the call but the pointer comes from the proxy, so a caller must not use it
// across Release.
const NamespaceRecord* CTagDataCache::GetNameSpaceRecords(uint32_t* count) {
    std::lock_guard<std::mutex> lock(m_lock);
    uint32_t n = m_pProxy ? m_pProxy->NameSpaceCount() : 0;
    if (count) *count = n;
    return n ? m_pProxy->NameSpaceBuffer() : nullptr;
}

uint32_t CTagDataCache::PendingWrites() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nPendingWrites;
}

bool CTagDataCache::SetValue(const std::string& tagName, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_NameMap.find(tagName);
    if (found == m_NameMap.end() || !m_pProxy) return false;
    // There are as many slots as tags, and each call takes a new one, even for the same tag. With
    // 3 tags, a fourth call before OnWriteEvent is refused.
    if (m_nPendingWrites >= m_pProxy->NameSpaceCount()) return false;  // the write buffer is full
    const NamespaceRecord& tag = *found->second;
    uint32_t slot = m_nPendingWrites;
    DataRecord& record = m_pProxy->WriteBuffer()[slot];
    record = DataRecord{};
    record.itemId = tag.itemId;
    record.dataType = tag.dataType;
    record.reserved = 0;
    record.timeStamp = TickCountMs();
    switch (tag.dataType) {
        case kTagReal:
            record.SetReal(LeadingNumber(text));
            break;
        case kTagBool:
            // Just these three spellings give 0; other text, including an empty one or "False",
            // gives 1.
            record.SetBool(text == "0" || text == "FALSE" || text == "false" ? 0 : 1);
            break;
        case kTagString:
            // The record carries only a pointer, so the text is first copied to the slot, where it
            // outlasts the caller's string until the write.
            m_PendingTexts[slot] = text;
            record.SetString(m_PendingTexts[slot].c_str());
            break;
        // Such a tag still takes a slot and counts as having a value, which reads back as "NULL".
        default:
            break;
    }
    auto cached = m_ValueMap.find(uint32_t{tag.itemId});
    if (cached != m_ValueMap.end()) {
        cached->second.record = record;
        // The cached record's pointer leads to a slot that a later write reuses, hence the
        // separate copy of the text.
        cached->second.text = tag.dataType == kTagString ? text : std::string();
        cached->second.hasValue = true;
    }
    ++m_nPendingWrites;
    return true;
}

std::string CTagDataCache::GetValueText(const std::string& tagName) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_NameMap.find(tagName);
    if (found == m_NameMap.end()) return {};
    auto cached = m_ValueMap.find(uint32_t{found->second->itemId});
    if (cached == m_ValueMap.end() || !cached->second.hasValue) return {};
    return FormatCached(cached->second);
}

// Points a copy of the record at the cache's own text, since the stored pointer may be out of
// date. The result is a new string, so nothing refers to the cache after the lock is released.
std::string CTagDataCache::FormatCached(const CachedValue& value) {
    DataRecord record = value.record;
    if (record.dataType == kTagString) record.SetString(value.text.c_str());
    return FormatValue(record);
}

std::string CTagDataCache::FormatValue(const DataRecord& record) {
    switch (record.dataType) {
        case kTagReal: {
            char buffer[400];  // "%f" of the largest double has 309 digits before the point
            // to_chars ignores the process locale, so the decimal separator is a point: 2.5 gives
            // "2.500000".
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, record.RealValue(),
                                           std::chars_format::fixed, 6);
            return ec == std::errc() ? std::string(buffer, end) : std::string();
        }
        case kTagBool:
            return record.BoolValue() != 0 ? "TRUE" : "FALSE";
        case kTagString: {
            const char* text = record.StringValue();
            return text ? text : "";
        }
        default:
            return "NULL";
    }
}

bool CTagDataCache::OnInterfaceEvent() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_pProxy || !m_pProxy->Read()) return false;
    const DataRecord* records = m_pProxy->ReadBuffer();
    for (uint32_t i = 0; i < m_pProxy->ReadCount(); ++i) {
        const DataRecord& in = records[i];
        auto cached = m_ValueMap.find(uint32_t{in.itemId});
        if (cached == m_ValueMap.end()) continue;  // not a tag of the namespace
        CachedValue& value = cached->second;
        // The type comes from the record just read, not from the namespace, and decides how the
        // value is formatted later.
        value.record.dataType = in.dataType;
        value.record.timeStamp = in.timeStamp;
        value.record.reserved = in.reserved;
        switch (in.dataType) {
            case kTagReal:
                std::memcpy(value.record.value, in.value, 8);
                break;
            case kTagBool:
                std::memcpy(value.record.value, in.value, 4);
                break;
            case kTagString: {
                // The library's text may go with its next call: keep a copy.
                const char* text = in.StringValue();
                // Only the text is stored; the pointer in the cached record is left alone because
                // FormatCached replaces it.
                value.text = text ? text : "";
                break;
            }
            default:
                break;
        }
        value.hasValue = true;
    }
    return true;
}

bool CTagDataCache::OnWriteEvent() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_pProxy) return false;
    // The lock is held during the write, so SetValue cannot change a slot or its text meanwhile.
    bool ok = m_pProxy->Write(m_nPendingWrites);
    // Slots are filled from 0 again. After a failed write the values are not kept for another try,
    // though the cache still shows them.
    m_nPendingWrites = 0;
    return ok;
}

bool CTagDataCache::Bind() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pProxy && m_pProxy->Bind();
}

void CTagDataCache::ReportError() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_pProxy) m_pProxy->ReportError();
}

bool CTagDataCache::Init() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pProxy && m_pProxy->Init();
}

// Unlike Release, this keeps the proxy, the maps and the pending count.
void CTagDataCache::Close() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_pProxy) m_pProxy->Close();
}

}  // namespace plc
