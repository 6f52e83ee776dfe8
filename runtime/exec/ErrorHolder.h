#pragma once
// The runtime's current error entry: one process-wide holder, reachable
// through ErrorHolder() from its making to its destruction. The root object
// makes and deletes it. It starts with entry 0 ("未发现错误。").

#include <cstdint>
#include <mutex>
#include <string>

namespace plc {

class CTarvoApp;

class CErrorHolder {
public:
    // Becomes the process's holder unless another one is alive already.
    explicit CErrorHolder(CTarvoApp* root = nullptr);
    ~CErrorHolder();
    CErrorHolder(const CErrorHolder&) = delete;
    CErrorHolder& operator=(const CErrorHolder&) = delete;

    CTarvoApp* Root() const { return m_pRoot; }

    // The current entry: its code, its reserved word and its text (GBK).
    uint32_t Code() const;
    uint32_t Reserved() const;
    std::string Text() const;

    // Makes the entry of code current; a code outside the table makes 83
    // ("未知错误。") current. Safe from any thread.
    void SetCurrent(int32_t code);

private:
    CTarvoApp* m_pRoot;
    mutable std::mutex m_mutex;
    uint32_t m_nCode = 0;
    uint32_t m_nReserved = 0;
    std::string m_strText;
};

// The process's holder; none before it is made and after it is destroyed.
CErrorHolder* ErrorHolder();

}  // namespace plc
