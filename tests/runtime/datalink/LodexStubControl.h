/*
 * Lets a test set up and query the stub library by looking up its exported functions by name and
 * calling them through typed pointers. The state lives in the library and not in this object, so
 * what is set here is what the link under test meets. Building a control resets that state, so it
 * has to come before any tags or failures are set.
 */
#pragma once
// The tests' hold on the in-process library stand-in (stubs/LodexStub.cpp):
// loads the same file as the proxy does, so both see one state.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ProgramDir.h"
#include "platform/SharedLibrary.h"
#include "runtime/datalink/DataInterface.h"

namespace plc::test {

// "Full" has every function; the other variants lack the one they are named after.
inline std::filesystem::path LodexStubPath(const std::string& variant = "Full") {
    // "Full" gives libLodexStubFull.so; a variant that does not exist gives a path that fails to
    // load, which the failed-open test relies on.
    return ProgramDir() / ("libLodexStub" + variant + ".so");
}

class LodexStubControl {
public:
    // A failed load is recorded as a test failure and does not throw; loaded then stays false and
    // the reset is skipped.
    explicit LodexStubControl(const std::string& variant = "Full") {
        std::string error;
        loaded = m_lib.Load(LodexStubPath(variant), &error);
        EXPECT_TRUE(loaded) << error;
        if (loaded) Reset();
    }

    void Reset() { Call<void (*)()>("StubReset")(); }
    void AddTag(const char* name, uint32_t itemId, uint32_t type, uint32_t access) {
        Call<void (*)(const char*, uint32_t, uint32_t, uint32_t)>("StubAddTag")(name, itemId, type, access);
    }
    // Makes the function fail, leaving text (when not empty) in its error slot.
    void Fail(const char* function, const char* text = "") {
        Call<void (*)(const char*, const char*)>("StubFail")(function, text);
    }
    void QueueRead(const DataRecord& record, const char* text = "") {
        Call<void (*)(const DataRecord*, const char*)>("StubQueueRead")(&record, text);
    }
    void ReportExtraReadCount(uint32_t extra) { Call<void (*)(uint32_t)>("StubReportExtraReadCount")(extra); }
    // Takes a plain function pointer, so a hook cannot capture anything.
    void OnRequestAll(void (*hook)()) { Call<void (*)(void (*)())>("StubOnRequestAll")(hook); }
    void OnRead(void (*hook)()) { Call<void (*)(void (*)())>("StubOnRead")(hook); }
    uint32_t Calls(const char* function) { return Call<uint32_t (*)(const char*)>("StubCalls")(function); }
    uint32_t OutstandingTexts() { return Call<uint32_t (*)()>("StubOutstandingTexts")(); }
    uint32_t WrittenCount() { return Call<uint32_t (*)()>("StubWrittenCount")(); }
    // The record is copied out, so it stays valid after a later reset. The index must be below
    // WrittenCount.
    DataRecord Written(uint32_t i) { return *Call<const DataRecord* (*)(uint32_t)>("StubWritten")(i); }
    std::string WrittenText(uint32_t i) { return Call<const char* (*)(uint32_t)>("StubWrittenText")(i); }
    uint32_t BoundCount() { return Call<uint32_t (*)()>("StubBoundCount")(); }
    uint32_t BoundIndex(uint32_t i) { return Call<uint32_t (*)(uint32_t)>("StubBoundIndex")(i); }

    bool loaded = false;

private:
    // F must match the exported function's signature exactly, as the cast cannot check it. A
    // missing name throws instead of calling through null.
    template <class F>
    F Call(const char* name) {
        auto f = reinterpret_cast<F>(m_lib.Symbol(name));
        if (!f) throw std::runtime_error(std::string("stub lacks ") + name);
        return f;
    }
    CSharedLibrary m_lib;
};

inline DataRecord MakeRecord(uint32_t itemId, uint32_t type) {
    // Zeroed first, so the value stays 0 until the caller sets one.
    DataRecord r{};
    r.itemId = itemId;
    r.dataType = type;
    r.timeStamp = 1234.5;
    r.reserved = 7;
    return r;
}

}  // namespace plc::test
