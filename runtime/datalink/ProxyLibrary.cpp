/*
 * Calls the library through function pointers resolved at load time and exchanges tags and values
 * with it in buffers sized to the namespace. The order is Load, GetNameSpace, Bind, then Read and
 * Write; the steps after Load return false while their function is unresolved. A text that Init,
 * Read or Write leaves in the error slot is shown and released right after the call.
 */
#include "runtime/datalink/ProxyLibrary.h"

#include <algorithm>

namespace plc {

void PostDataLinkError(CMessageBoxLimiter& boxes, const std::string& text) {
    boxes.Post({text, kDataLinkBoxTitle, MessageBoxIcon::Error, MessageBoxButtons::Ok});
}

// Without a limiter one with no sink is made, so the other methods use m_pBoxes untested.
CProxyLibrary::CProxyLibrary(std::filesystem::path libraryFile, std::shared_ptr<CMessageBoxLimiter> boxes)
    : m_strLibraryFile(std::move(libraryFile)),
      m_pBoxes(boxes ? std::move(boxes) : std::make_shared<CMessageBoxLimiter>(nullptr)) {}

// In a destructor the virtual call runs this class's Unload, not an override in a derived class.
CProxyLibrary::~CProxyLibrary() { Unload(); }

void CProxyLibrary::ShowError(const std::string& text) { PostDataLinkError(*m_pBoxes, text); }

bool CProxyLibrary::Load() {
    // A repeated Load first closes the earlier connection and drops its pointers and buffers.
    Unload();
    if (!m_hModule.Load(m_strLibraryFile)) {
        ShowError("load library file false");
        return false;
    }
    auto resolve = [this](auto& function, const char* name) {
        // The cast takes its type from the member passed in, so the signature declared for that
        // member must match the library's function.
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(m_hModule.Symbol(name));
        return function != nullptr;
    };
    struct Required {
        bool resolved;
        const char* name;
    };
    // In this order; the first one missing is named.
    const Required required[] = {
        {resolve(m_pBindData, "BindData"), "BindData"},
        {resolve(m_pInitProxy, "InitProxy"), "InitProxy"},
        {resolve(m_pFreePChar, "FreePChar"), "FreePChar"},
        {resolve(m_pCloseProxy, "CloseProxy"), "CloseProxy"},
        {resolve(m_pOnDataRead, "OnDataRead"), "OnDataRead"},
        {resolve(m_pOnDataWrite, "OnDataWrite"), "OnDataWrite"},
        {resolve(m_pGetNameSpace, "GetNameSpace"), "GetNameSpace"},
    };
    for (const auto& r : required) {
        if (!r.resolved) {
            ShowError(std::string("failed to get function ") + r.name + " address");
            return false;
        }
    }
    if (!resolve(m_pRequestAllData, "RequestAllData")) return false;
    return Init();
}

void CProxyLibrary::ClearFunctions() {
    m_pInitProxy = nullptr;
    m_pCloseProxy = nullptr;
    m_pGetNameSpace = nullptr;
    m_pBindData = nullptr;
    m_pOnDataRead = nullptr;
    m_pOnDataWrite = nullptr;
    m_pFreePChar = nullptr;
    m_pRequestAllData = nullptr;
}

void CProxyLibrary::Unload() {
    // The order matters: CloseProxy and FreePChar live in the library, so the connection is closed
    // and a pending text released before the pointers are cleared and the module is unloaded.
    Close();
    ReportError();
    ClearFunctions();
    m_hModule.Unload();
    m_NameSpaceBuffer.clear();
    m_ReadBuffer.clear();
    m_WriteBuffer.clear();
    m_nNameSpaceCount = 0;
    m_nReadCount = 0;
}

bool CProxyLibrary::Init() {
    if (!m_pInitProxy) return false;
    m_pErrorText = nullptr;
    // Set before the call, so CloseProxy is also called after an InitProxy that failed.
    m_bProxyOpen = true;
    bool ok = LibraryBool(m_pInitProxy(&m_pErrorText));
    if (!ok) ShowError("initialize proxy false.");
    ReportError();
    return ok;
}

void CProxyLibrary::ReportError() {
    if (!m_pErrorText) return;
    m_pBoxes->Post({m_pErrorText, kLibraryTextBoxTitle, MessageBoxIcon::Information, MessageBoxButtons::Ok});
    // The text is the library's memory and goes back through its own function. Clearing the slot
    // keeps it from being shown or released twice.
    if (m_pFreePChar) m_pFreePChar(m_pErrorText);
    m_pErrorText = nullptr;
}

bool CProxyLibrary::GetNameSpace() {
    if (!m_pGetNameSpace) return false;
    const char* failure = "name space is 0 element or error to get name space";
    uint32_t count = 0;
    // The library is asked twice: without a buffer for the count, then with one for the records.
    bool ok = LibraryBool(m_pGetNameSpace(&count, nullptr));
    if (!ok || count == 0 || count > kMaxNameSpaceCount) {
        ShowError(failure);
        return false;
    }
    m_NameSpaceBuffer.assign(count, NamespaceRecord{});
    m_ReadBuffer.assign(count, DataRecord{});
    m_WriteBuffer.assign(count, DataRecord{});
    m_nNameSpaceCount = 0;
    uint32_t filled = count;
    ok = LibraryBool(m_pGetNameSpace(&filled, m_NameSpaceBuffer.data()));
    // The second answer may differ from the first. With room for 100 records, a reported 120 is
    // cut to 100, while 80 is kept as 80 and the buffers stay at 100.
    filled = std::min(filled, count);
    if (!ok || filled == 0) {
        ShowError(failure);
        return false;
    }
    // Ends each name within its 33 bytes, so at most 32 characters are read even if the library
    // left out the NUL.
    for (auto& record : m_NameSpaceBuffer) record.name[sizeof record.name - 1] = '\0';
    m_nNameSpaceCount = filled;
    return true;
}

bool CProxyLibrary::Bind() {
    if (!m_pBindData || m_nNameSpaceCount == 0) return false;
    std::vector<NamespaceRecord*> records(m_nNameSpaceCount);
    for (uint32_t i = 0; i < m_nNameSpaceCount; ++i) {
        m_NameSpaceBuffer[i].bindIndex = i;
        records[i] = &m_NameSpaceBuffer[i];
    }
    std::vector<uint8_t> results(m_nNameSpaceCount, 0);  // the library may fill it; nobody reads it
    if (!LibraryBool(m_pBindData(m_nNameSpaceCount, records.data(), results.data()))) return false;
    // The values are asked for only after the binding succeeded.
    m_pRequestAllData();
    return true;
}

bool CProxyLibrary::Read() {
    // Zeroed first, so a refused or failed read leaves no records of the previous one to be taken
    // as new.
    m_nReadCount = 0;
    if (!m_pOnDataRead || m_nNameSpaceCount == 0) return false;
    bool ok = LibraryBool(m_pOnDataRead(&m_nReadCount, m_ReadBuffer.data(), &m_pErrorText));
    if (!ok) {
        ShowError("read data failure");
        m_nReadCount = 0;
    }
    // The buffer has room for the namespace only, whatever the library says.
    m_nReadCount = std::min(m_nReadCount, m_nNameSpaceCount);
    ReportError();
    return ok;
}

bool CProxyLibrary::Write(uint32_t count) {
    if (!m_pOnDataWrite || m_nNameSpaceCount == 0) return false;
    // The write buffer has one record per tag: with 10 tags, a count of 12 writes 10.
    count = std::min(count, m_nNameSpaceCount);
    bool ok = LibraryBool(m_pOnDataWrite(count, m_WriteBuffer.data(), &m_pErrorText));
    if (!ok) ShowError("write data failure");
    ReportError();
    return ok;
}

void CProxyLibrary::Close() {
    // The flag limits this to one CloseProxy for each Init, however often Close and Unload run.
    if (m_bProxyOpen && m_pCloseProxy) m_pCloseProxy();
    m_bProxyOpen = false;
}

}  // namespace plc
