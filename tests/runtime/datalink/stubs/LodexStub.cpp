// An in-process stand-in for the core's data-interface library, steered by
// the tests through its Stub* functions. Built in variants that leave out one
// library function (LODEX_STUB_OMIT_<name>).

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "runtime/datalink/DataInterface.h"

using plc::DataRecord;
using plc::NamespaceRecord;

namespace {

// The whole memory of the stub. The library functions and the Stub* controls work on one instance
// of it, and StubReset replaces it with a fresh one.
struct StubState {
    std::vector<NamespaceRecord> tags;
    std::map<std::string, std::string> failures;  // function -> error text ("" = none)
    std::map<std::string, uint32_t> calls;
    std::vector<DataRecord> queued;
    // Runs parallel to queued: the text at index i belongs to the record at index i, and is empty
    // for records without one.
    std::vector<std::string> queuedTexts;
    std::vector<std::string> readTexts;  // valid until the next read
    uint32_t extraReadCount = 0;
    std::vector<DataRecord> written;
    // Own copies of the strings written, parallel to written, because the records there hold only
    // the caller's pointers.
    std::vector<std::string> writtenTexts;
    std::vector<uint32_t> boundIndexes;
    // Error texts handed out and not yet given back through FreePChar.
    std::set<char*> outstanding;
    void (*onRequestAll)() = nullptr;
    void (*onRead)() = nullptr;
};

// The data-link thread calls the library while the test thread steers it.
std::recursive_mutex& StubMutex() {
    // Recursive because the hooks run with the lock held and may call Stub* functions, which lock
    // again on the same thread.
    static std::recursive_mutex mutex;
    return mutex;
}
#define STUB_LOCK std::lock_guard<std::recursive_mutex> stubLock(StubMutex())

StubState& State() {
    static StubState state;
    return state;
}

// Counts the call; true when the test asked this function to fail.
bool Failing(const char* function, char** errorText) {
    auto& s = State();
    // Counted before the failure is looked up, so failed calls count as well.
    ++s.calls[function];
    auto f = s.failures.find(function);
    if (f == s.failures.end()) return false;
    // With an empty text the call still fails, but the caller's pointer stays as it was.
    if (errorText && !f->second.empty()) {
        // One byte more for the terminating zero. The memory comes from malloc to match the free
        // in FreePChar and StubReset.
        char* text = static_cast<char*>(std::malloc(f->second.size() + 1));
        std::memcpy(text, f->second.c_str(), f->second.size() + 1);
        s.outstanding.insert(text);
        *errorText = text;
    }
    return true;
}

}  // namespace

extern "C" {

// The library.

#ifndef LODEX_STUB_OMIT_InitProxy
uint32_t InitProxy(char** errorText) {
    STUB_LOCK;
    return Failing("InitProxy", errorText) ? 0 : 1;
}
#endif

#ifndef LODEX_STUB_OMIT_GetNameSpace
// Meant to be called twice: without a buffer it gives the number of tags, with one it fills in the
// records. On the second call count is the room on entry and the number copied on return.
uint32_t GetNameSpace(uint32_t* count, NamespaceRecord* records) {
    STUB_LOCK;
    if (Failing("GetNameSpace", nullptr) || !count) return 0;
    auto& tags = State().tags;
    if (!records) {
        *count = static_cast<uint32_t>(tags.size());
        return 1;
    }
    // With 3 tags and room for 2, two records are copied and count becomes 2.
    uint32_t n = std::min<uint32_t>(*count, static_cast<uint32_t>(tags.size()));
    for (uint32_t i = 0; i < n; ++i) records[i] = tags[i];
    *count = n;
    return 1;
}
#endif

#ifndef LODEX_STUB_OMIT_BindData
uint32_t BindData(uint32_t count, NamespaceRecord** records, uint8_t* results) {
    STUB_LOCK;
    if (Failing("BindData", nullptr)) return 0;
    auto& s = State();
    // Only the latest bind is kept, so StubBoundCount does not add up over several binds.
    s.boundIndexes.clear();
    for (uint32_t i = 0; i < count; ++i) {
        s.boundIndexes.push_back(uint32_t{records[i]->bindIndex});
        results[i] = 1;
    }
    return 1;
}
#endif

#ifndef LODEX_STUB_OMIT_RequestAllData
void RequestAllData() {
    STUB_LOCK;
    ++State().calls["RequestAllData"];
    if (State().onRequestAll) State().onRequestAll();
}
#endif

#ifndef LODEX_STUB_OMIT_OnDataRead
uint32_t OnDataRead(uint32_t* count, DataRecord* records, char** errorText) {
    STUB_LOCK;
    auto& s = State();
    // Runs before the failure check and before the queue is measured, so a hook can still queue
    // records or a failure for this very read.
    if (s.onRead) s.onRead();
    if (Failing("OnDataRead", errorText)) return 0;
    // Never more than the namespace has room for.
    size_t n = std::min(s.queued.size(), s.tags.size());
    // Replaces the texts of the previous read, which ends the life of pointers given out then. It
    // has to happen before SetString below takes pointers into the new texts.
    s.readTexts.assign(s.queuedTexts.begin(), s.queuedTexts.begin() + static_cast<long>(n));
    for (size_t i = 0; i < n; ++i) {
        records[i] = s.queued[i];
        if (records[i].dataType == plc::kTagString) records[i].SetString(s.readTexts[i].c_str());
    }
    // Removes just what was delivered: with 5 records queued and 3 tags, 3 go out now and 2 wait
    // for the next read.
    s.queued.erase(s.queued.begin(), s.queued.begin() + static_cast<long>(n));
    s.queuedTexts.erase(s.queuedTexts.begin(), s.queuedTexts.begin() + static_cast<long>(n));
    *count = static_cast<uint32_t>(n) + s.extraReadCount;
    return 1;
}
#endif

#ifndef LODEX_STUB_OMIT_OnDataWrite
uint32_t OnDataWrite(uint32_t count, DataRecord* records, char** errorText) {
    STUB_LOCK;
    if (Failing("OnDataWrite", errorText)) return 0;
    auto& s = State();
    for (uint32_t i = 0; i < count; ++i) {
        s.written.push_back(records[i]);
        const char* text = records[i].dataType == plc::kTagString ? records[i].StringValue() : nullptr;
        // Adds an entry for other types too, so that the indexes of both lists stay the same.
        s.writtenTexts.push_back(text ? text : "");
    }
    return 1;
}
#endif

#ifndef LODEX_STUB_OMIT_FreePChar
void FreePChar(char* text) {
    STUB_LOCK;
    // Frees only what the stub handed out and still has on its list; a second release of the same
    // text does nothing.
    if (State().outstanding.erase(text)) std::free(text);
}
#endif

#ifndef LODEX_STUB_OMIT_CloseProxy
void CloseProxy() {
    STUB_LOCK;
    ++State().calls["CloseProxy"];
}
#endif

// The tests' controls.

void StubReset() {
    STUB_LOCK;
    auto& s = State();
    // Has to come before the assignment, which drops the only list of these pointers.
    for (char* text : s.outstanding) std::free(text);
    s = StubState{};
}

void StubAddTag(const char* name, uint32_t itemId, uint32_t type, uint32_t access) {
    STUB_LOCK;
    NamespaceRecord r{};
    // The record was zeroed and the last byte is left out of the copy, so a name that is too long
    // is cut and still ends with a zero.
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.itemId = itemId;
    r.dataType = type;
    r.access = access;
    State().tags.push_back(r);
}

void StubFail(const char* function, const char* text) {
    STUB_LOCK;
    // A null text and an empty one mean the same: fail without an error text.
    State().failures[function] = text ? text : "";
}

void StubQueueRead(const DataRecord* record, const char* text) {
    STUB_LOCK;
    State().queued.push_back(*record);
    State().queuedTexts.push_back(text ? text : "");
}

void StubReportExtraReadCount(uint32_t extra) {
    STUB_LOCK;
    State().extraReadCount = extra;
}
void StubOnRequestAll(void (*hook)()) { State().onRequestAll = hook; }
void StubOnRead(void (*hook)()) { State().onRead = hook; }

uint32_t StubCalls(const char* function) {
    STUB_LOCK;
    // A function never called gets a new entry here, with the count 0.
    return State().calls[function];
}
uint32_t StubOutstandingTexts() {
    STUB_LOCK;
    return static_cast<uint32_t>(State().outstanding.size());
}
uint32_t StubWrittenCount() {
    STUB_LOCK;
    return static_cast<uint32_t>(State().written.size());
}
const DataRecord* StubWritten(uint32_t i) {
    STUB_LOCK;
    // Points into the list itself, so it holds only until the next write or reset. An index past
    // the end throws.
    return &State().written.at(i);
}
const char* StubWrittenText(uint32_t i) {
    STUB_LOCK;
    return State().writtenTexts.at(i).c_str();
}
uint32_t StubBoundCount() {
    STUB_LOCK;
    return static_cast<uint32_t>(State().boundIndexes.size());
}
uint32_t StubBoundIndex(uint32_t i) {
    STUB_LOCK;
    return State().boundIndexes.at(i);
}
}
