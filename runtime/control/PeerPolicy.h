#pragma once
// Who may talk to the runtime. The machine itself always may: 127.0.0.1, ::1
// and the addresses of its own network interfaces. Further hosts are named
// in the settings file (key "AllowedHosts" of section "VM_PRO_CFG", numeric
// addresses separated by commas). Every other peer's connection is closed
// unanswered.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Socket.h"

namespace plc {

class CIniFile;

class CPeerPolicy {
public:
    // The addresses of the machine's network interfaces (IPv4 and IPv6), as
    // the system lists them now.
    static std::vector<SocketAddress> LocalInterfaceAddresses();

    // The machine itself: 127.0.0.1, ::1 and localAddresses.
    explicit CPeerPolicy(const std::vector<SocketAddress>& localAddresses = LocalInterfaceAddresses());

    // Allows the hosts of an "AllowedHosts" value. Blanks around an entry and
    // empty entries are passed over; the entries that are no numeric address
    // are answered (and not allowed).
    std::vector<std::string> AllowHosts(std::string_view list);

    // True when the peer's host is allowed (its port does not matter).
    bool IsAllowed(const SocketAddress& peer) const;

    const std::vector<SocketAddress>& Allowed() const { return m_allowed; }

private:
    void Add(const SocketAddress& address);

    std::vector<SocketAddress> m_allowed;
};

// The policy of the runtime's settings file: the machine itself and the
// hosts of "AllowedHosts"; an entry that is no address is told to log.
CPeerPolicy LoadPeerPolicy(const CIniFile& settings, const std::function<void(const std::string&)>& log);

}  // namespace plc
