/*
 * Keeps the current runtime error as fields copied from the message table under a mutex, and
 * publishes one holder process-wide through an atomic pointer.
 */
#include "runtime/exec/ErrorHolder.h"

#include <atomic>

#include "runtime/exec/RuntimeMessages.h"

namespace plc {
namespace {

std::atomic<CErrorHolder*> g_pErrorHolder{nullptr};

}  // namespace

CErrorHolder::CErrorHolder(CTarvoApp* root) : m_pRoot(root) {
    SetCurrent(reNone);
    CErrorHolder* none = nullptr;
    // Succeeds only while the pointer is null, so a second holder still works but stays
    // unpublished.
    g_pErrorHolder.compare_exchange_strong(none, this);
}

CErrorHolder::~CErrorHolder() {
    CErrorHolder* self = this;
    // Clears the pointer only if it names this holder; destroying an unpublished one changes
    // nothing.
    g_pErrorHolder.compare_exchange_strong(self, nullptr);
}

uint32_t CErrorHolder::Code() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nCode;
}

uint32_t CErrorHolder::Reserved() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nReserved;
}

std::string CErrorHolder::Text() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strText;
}

void CErrorHolder::SetCurrent(int32_t code) {
    const RuntimeErrorEntry* entry = FindRuntimeError(code);
    // reUnknown must be in the table, since entry is dereferenced below without another test.
    if (!entry) entry = FindRuntimeError(reUnknown);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nCode = entry->code;
    m_nReserved = entry->reserved;
    m_strText = entry->text;
}

CErrorHolder* ErrorHolder() { return g_pErrorHolder.load(); }

}  // namespace plc
