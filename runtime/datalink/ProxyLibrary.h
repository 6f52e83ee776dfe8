#pragma once
// The runtime's side of the core's data-interface library: loads it from the
// program folder, calls its functions and keeps the namespace, read and write
// buffers. Failures are shown in message boxes titled "read Zelvane demo";
// texts that the library hands back are shown under "error code" and released
// with its FreePChar. Used only on the data-link thread once open.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/SharedLibrary.h"
#include "runtime/datalink/DataInterface.h"
#include "runtime/load/MessageBoxSink.h"

namespace plc {

inline constexpr const char* kDataLinkBoxTitle = "read Zelvane demo";
inline constexpr const char* kLibraryTextBoxTitle = "error code";

// More tags than this in a namespace count as a broken answer.
inline constexpr uint32_t kMaxNameSpaceCount = 1u << 20;

// Posts the data link's English error boxes (error icon, no owner window).
void PostDataLinkError(CMessageBoxLimiter& boxes, const std::string& text);

class CProxyLibrary {
public:
    CProxyLibrary(std::filesystem::path libraryFile, std::shared_ptr<CMessageBoxLimiter> boxes);
    virtual ~CProxyLibrary();
    CProxyLibrary(const CProxyLibrary&) = delete;
    CProxyLibrary& operator=(const CProxyLibrary&) = delete;

    // Loads the library, resolves its functions and initialises it (Init).
    virtual bool Load();
    // Closes the connection, frees the library and the buffers.
    virtual void Unload();
    // Numbers the namespace records, binds them and asks for all values.
    virtual bool Bind();
    // Reads the waiting values into the read buffer (ReadCount records).
    virtual bool Read();
    // Writes the first count records of the write buffer.
    virtual bool Write(uint32_t count);
    // Shows and releases a text that the library left in the error slot.
    virtual void ReportError();
    virtual bool Init();
    virtual void Close();
    // Fetches the namespace and makes the three buffers for its size.
    virtual bool GetNameSpace();

    uint32_t NameSpaceCount() const { return m_nNameSpaceCount; }
    NamespaceRecord* NameSpaceBuffer() { return m_NameSpaceBuffer.data(); }
    uint32_t ReadCount() const { return m_nReadCount; }
    const DataRecord* ReadBuffer() const { return m_ReadBuffer.data(); }
    DataRecord* WriteBuffer() { return m_WriteBuffer.data(); }

private:
    void ShowError(const std::string& text);
    void ClearFunctions();

    std::filesystem::path m_strLibraryFile;
    char* m_pErrorText = nullptr;
    CSharedLibrary m_hModule;
    InitProxyFn m_pInitProxy = nullptr;
    CloseProxyFn m_pCloseProxy = nullptr;
    GetNameSpaceFn m_pGetNameSpace = nullptr;
    BindDataFn m_pBindData = nullptr;
    OnDataReadFn m_pOnDataRead = nullptr;
    OnDataWriteFn m_pOnDataWrite = nullptr;
    FreePCharFn m_pFreePChar = nullptr;
    RequestAllDataFn m_pRequestAllData = nullptr;
    uint32_t m_nNameSpaceCount = 0;
    uint32_t m_nReadCount = 0;
    std::vector<NamespaceRecord> m_NameSpaceBuffer;
    std::vector<DataRecord> m_ReadBuffer;
    std::vector<DataRecord> m_WriteBuffer;

    bool m_bProxyOpen = false;  // InitProxy was called and CloseProxy not yet
    std::shared_ptr<CMessageBoxLimiter> m_pBoxes;
};

}  // namespace plc
