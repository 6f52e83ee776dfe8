// libLodex20.so: the data-interface library of the simulated core. Each call
// is one request to the core's control endpoint, found by its presence.
// Texts handed out through an error slot are freed only by FreePChar; the
// STRING texts of a read stay valid until the next read or CloseProxy.

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Presence.h"
#include "runtime/datalink/DataInterface.h"
#include "tools/simcore/CoreProtocol.h"

// Turns each exported C call into a request of text fields to the simulated core and parses the
// fields that come back. The entry points take the one mutex first and then use the shared library
// state; the helpers do not lock and rely on that. InitProxy opens the session, and GetNameSpace
// fills the cached tag list, whose size also limits how many records OnDataRead returns. A read
// without a namespace fetched before it therefore yields no records. CloseProxy clears the caches
// again.
#define LODEX_API extern "C" __attribute__((visibility("default")))

using plc::DataRecord;
using plc::Fields;
using plc::NamespaceRecord;

namespace {

struct Library {
    std::mutex mutex;
    std::vector<NamespaceRecord> names;  // the namespace as last served
    std::vector<std::string> readTexts;
    // Error texts handed out and not yet freed; FreePChar releases nothing that is not listed
    // here.
    std::set<char*> outstanding;
    bool open = false;
};

Library& Lib() {
    static Library lib;
    return lib;
}

// Copies the text with its terminator into malloc memory and notes the pointer for FreePChar. With
// a null slot or a failed allocation it does nothing, so a caller should set its slot to null
// beforehand.
void HandOut(char** slot, const std::string& text) {
    if (!slot) return;
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    Lib().outstanding.insert(copy);
    *slot = copy;
}

template <class T>
bool ParseNumber(const std::string& text, T& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12x" and an empty field both fail, and so does "-1" for an
    // unsigned type.
    return ec == std::errc() && end == text.data() + text.size();
}

// One request; nothing, with the reason in the error slot, when the core
// cannot be reached or the call failed there.
std::optional<Fields> Ask(const Fields& request, char** errorText) {
    std::string error;
    // The request runs with the library's mutex held, so other calls wait until it is answered or
    // times out.
    auto reply = plc::PresenceRequest(plc::simcore::kControlPresence, request, plc::simcore::kRequestTimeoutMs, &error);
    if (!reply) {
        HandOut(errorText, "the simulated core does not answer: " + error);
        return std::nullopt;
    }
    // The first field is the status and stays in the returned reply, so the payload starts at
    // index 1. On failure, index 1 holds the reason if there is one.
    if (reply->empty() || (*reply)[0] != "ok") {
        if (reply->size() > 1) HandOut(errorText, (*reply)[1]);
        return std::nullopt;
    }
    return reply;
}

bool FetchNameSpace() {
    auto reply = Ask({"namespace"}, nullptr);
    uint32_t count = 0;
    // A reply is the status, a count and four fields per tag, so 3 tags make exactly 14 fields.
    // Widening the count to size_t keeps the product from wrapping in 32 bits on a 64-bit
    // platform.
    if (!reply || reply->size() < 2 || !ParseNumber((*reply)[1], count) || reply->size() != 2 + 4 * size_t{count})
        return false;
    auto& names = Lib().names;
    names.assign(count, NamespaceRecord{});
    for (uint32_t i = 0; i < count; ++i) {
        const std::string* f = &(*reply)[2 + 4 * i];
        NamespaceRecord& r = names[i];
        // The record was zeroed above and the last byte is never written, so a name that is too
        // long is cut but still terminated.
        std::strncpy(r.name, f[0].c_str(), sizeof r.name - 1);
        uint32_t type = 0, access = 0, item = 0;
        if (!ParseNumber(f[1], type) || !ParseNumber(f[2], access) || !ParseNumber(f[3], item)) return false;
        r.dataType = type;
        r.access = access;
        r.itemId = item;
    }
    return true;
}

std::string WireValue(const DataRecord& record) {
    switch (record.dataType) {
        case plc::kTagReal: {
            char buffer[64];
            // Gives the shortest text that reads back as the same number, independent of the
            // locale.
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, record.RealValue());
            return ec == std::errc() ? std::string(buffer, end) : "0";
        }
        case plc::kTagBool:
            return record.BoolValue() ? "1" : "0";
        case plc::kTagString: {
            const char* text = record.StringValue();
            return text ? text : "";
        }
        default:
            return "";
    }
}

}  // namespace

LODEX_API uint32_t InitProxy(char** errorText) {
    std::lock_guard<std::mutex> lock(Lib().mutex);
    if (!Ask({"init"}, errorText)) return 0;
    Lib().open = true;
    return 1;
}

// Works in two steps. With null records it fetches the namespace and reports the count; with a
// buffer it copies at most *count records and writes back how many. A buffer for 2 out of 3 tags
// gets 2.
LODEX_API uint32_t GetNameSpace(uint32_t* count, NamespaceRecord* records) {
    std::lock_guard<std::mutex> lock(Lib().mutex);
    if (!count) return 0;
    auto& names = Lib().names;
    if (!records) {
        if (!FetchNameSpace()) return 0;
        *count = static_cast<uint32_t>(names.size());
        return 1;
    }
    // The second step uses the cached list, so it matches the count the caller sized its buffer
    // by. It asks the core only when the cache is empty.
    if (names.empty() && !FetchNameSpace()) return 0;
    uint32_t n = std::min(*count, static_cast<uint32_t>(names.size()));
    std::copy(names.begin(), names.begin() + n, records);
    *count = n;
    return 1;
}

LODEX_API uint32_t BindData(uint32_t count, NamespaceRecord** records, uint8_t* results) {
    std::lock_guard<std::mutex> lock(Lib().mutex);
    if (count > 0 && !records) return 0;
    Fields request{"bind", std::to_string(count)};
    // A null entry is sent as id 0, so the number of ids still equals the announced count.
    for (uint32_t i = 0; i < count; ++i) request.push_back(records[i] ? std::to_string(records[i]->itemId) : "0");
    if (!Ask(request, nullptr)) return 0;
    // The core accepts or refuses the request as a whole, so each result is set to 1 on success,
    // and the array is left untouched on failure.
    if (results) std::fill(results, results + count, uint8_t{1});
    return 1;
}

LODEX_API void RequestAllData() {
    std::lock_guard<std::mutex> lock(Lib().mutex);
    Ask({"requestall"}, nullptr);
}

LODEX_API uint32_t OnDataRead(uint32_t* count, DataRecord* records, char** errorText) {
    std::lock_guard<std::mutex> lock(Lib().mutex);
    if (!count || !records) return 0;
    auto reply = Ask({"read"}, errorText);
    uint32_t served = 0;
    if (!reply || reply->size() < 2 || !ParseNumber((*reply)[1], served) || reply->size() != 2 + 4 * size_t{served}) {
        // When there was no reply, Ask has already filled the error slot; only a reply of the
        // wrong shape is reported here.
        if (reply) HandOut(errorText, "malformed read reply from the simulated core");
        return 0;
    }
    // The runtime's buffer has room for the namespace it was given.
    uint32_t n = std::min(served, static_cast<uint32_t>(Lib().names.size()));
    auto& texts = Lib().readTexts;
    // Sized once before any pointer is taken: growing the vector in the loop could move the
    // strings the records point to. This is also where the texts of the previous read end.
    texts.assign(n, std::string());
    uint32_t filled = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const std::string* f = &(*reply)[2 + 4 * i];
        DataRecord r{};
        uint32_t item = 0, type = 0;
        double stamp = 0;
        // A record that does not parse is skipped without advancing filled. With 3 served and one
        // bad, the caller gets 2 records with no gap.
        if (!ParseNumber(f[0], item) || !ParseNumber(f[1], type) || !ParseNumber(f[2], stamp)) continue;
        r.itemId = item;
        r.dataType = type;
        r.timeStamp = stamp;
        if (type == plc::kTagReal) {
            double v = 0;
            if (!ParseNumber(f[3], v)) continue;
            r.SetReal(v);
        } else if (type == plc::kTagBool) {
            r.SetBool(f[3] == "1" ? 1 : 0);
        } else if (type == plc::kTagString) {
            texts[filled] = f[3];
            r.SetString(texts[filled].c_str());
        }
        records[filled++] = r;
    }
    *count = filled;
    return 1;
}

LODEX_API uint32_t OnDataWrite(uint32_t count, DataRecord* records, char** errorText) {
    std::lock_guard<std::mutex> lock(Lib().mutex);
    if (count > 0 && !records) return 0;
    // Each record adds four fields: id, type, time stamp and value. Two records make a request of
    // 10 fields.
    Fields request{"write", std::to_string(count)};
    for (uint32_t i = 0; i < count; ++i) {
        const DataRecord& r = records[i];
        request.push_back(std::to_string(r.itemId));
        request.push_back(std::to_string(r.dataType));
        char stamp[64];
        auto [end, ec] = std::to_chars(stamp, stamp + sizeof stamp, double{r.timeStamp});
        request.push_back(ec == std::errc() ? std::string(stamp, end) : "0");
        request.push_back(WireValue(r));
    }
    return Ask(request, errorText) ? 1 : 0;
}

LODEX_API void FreePChar(char* text) {
    std::lock_guard<std::mutex> lock(Lib().mutex);
    // Null, a foreign pointer or one already freed is not in the set, so the call does nothing.
    if (Lib().outstanding.erase(text)) std::free(text);
}

LODEX_API void CloseProxy() {
    std::lock_guard<std::mutex> lock(Lib().mutex);
    // Close is sent only after a successful InitProxy, and its outcome is ignored: the local state
    // is cleared in any case. Error texts still held by the caller stay valid until FreePChar.
    if (Lib().open) Ask({"close"}, nullptr);
    Lib().open = false;
    Lib().names.clear();
    Lib().readTexts.clear();
}
