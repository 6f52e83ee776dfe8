/*
 * Builds a list of hosts, stored with port 0 and without duplicates, and checks peers against it.
 * The constructor enters the machine's own addresses, then AllowHosts adds those from the settings
 * text. Interface addresses are read when the policy is built, so one that the machine gains later
 * is not in it.
 */
#include "runtime/control/PeerPolicy.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>

#include "platform/IniFile.h"
#include "runtime/control/VmSettings.h"

namespace plc {
namespace {

// The result is a view into the argument's text and lives no longer than that text.
std::string_view TrimBlanks(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace

std::vector<SocketAddress> CPeerPolicy::LocalInterfaceAddresses() {
    std::vector<SocketAddress> out;
    ifaddrs* list = nullptr;
    // On failure the list is empty, and a policy built from it starts with the loopback addresses
    // alone.
    if (::getifaddrs(&list) != 0) return out;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        // The system may list an interface without an address, which has no family to read.
        if (i->ifa_addr == nullptr) continue;
        const int family = i->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        SocketAddress a = SocketAddress::FromSockaddr(i->ifa_addr, length);
        if (a.IsValid()) out.push_back(a.WithPort(0));
    }
    ::freeifaddrs(list);
    return out;
}

CPeerPolicy::CPeerPolicy(const std::vector<SocketAddress>& localAddresses) {
    for (const char* loopback : {"127.0.0.1", "::1"})
        if (auto a = SocketAddress::FromNumeric(loopback, 0)) Add(*a);
    for (const SocketAddress& a : localAddresses) Add(a);
}

std::vector<std::string> CPeerPolicy::AllowHosts(std::string_view list) {
    std::vector<std::string> rejected;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view entry = TrimBlanks(list.substr(0, comma));
        // Without a comma the rest becomes empty and the loop ends; npos + 1 would wrap to 0 and
        // repeat the same entry forever. "x, ,y" gives the entries "x" and "y".
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        if (entry.empty()) continue;
        if (auto a = SocketAddress::FromNumeric(std::string(entry), 0))
            Add(*a);
        else
            rejected.emplace_back(entry);
    }
    return rejected;
}

bool CPeerPolicy::IsAllowed(const SocketAddress& peer) const {
    return std::any_of(m_allowed.begin(), m_allowed.end(), [&](const SocketAddress& a) { return a.SameHost(peer); });
}

void CPeerPolicy::Add(const SocketAddress& address) {
    // The lookup ignores ports, so a configured host that is also a local interface is held once.
    if (!IsAllowed(address)) m_allowed.push_back(address.WithPort(0));
}

CPeerPolicy LoadPeerPolicy(const CIniFile& settings, const std::function<void(const std::string&)>& log) {
    CPeerPolicy policy;
    // A rejected entry does not stop the others from being added, and an empty log function only
    // silences the report.
    for (const std::string& bad : policy.AllowHosts(settings.GetString(kVmSettingsSection, kAllowedHostsKey)))
        if (log) log(std::string(kAllowedHostsKey) + ": \"" + bad + "\" is no numeric address; not allowed");
    return policy;
}

}  // namespace plc
