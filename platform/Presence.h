#pragma once
// The presence registry: what window titles and classes were on Windows. A
// process registers a name for as long as it lives (the registration ends
// with the object, or with the process however it dies), and any process of
// the same runtime scope finds it by its exact name (bytes compared, GBK
// names included).
//
// An exclusive registration fails while any live holder of the name exists
// and keeps others out while it lives, so a program can claim a name in one
// atomic step. Only an exclusive registration may carry an endpoint.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PresenceEndpoint.h"
#include "platform/RuntimeScope.h"

namespace plc {

class CPresence {
public:
    CPresence() = default;
    ~CPresence();
    CPresence(const CPresence&) = delete;
    CPresence& operator=(const CPresence&) = delete;

    bool Register(std::string_view name, bool exclusive, std::string* error = nullptr);
    // An exclusive registration whose endpoint listens before anyone can find
    // the name, so whoever finds it can send requests at once; they are
    // served (the handler may run before this returns) until Release.
    bool RegisterWithEndpoint(std::string_view name, EndpointHandler handler, std::string* error = nullptr);
    // Serves requests on this exclusive registration's endpoint from now on
    // until Release. Before this, the name is found but requests to it fail.
    bool ServeEndpoint(EndpointHandler handler, std::string* error = nullptr);
    void Release();
    bool IsRegistered() const { return m_lock.IsOpen(); }
    const std::string& Name() const { return m_name; }

private:
    bool Claim(std::string_view name, bool exclusive, EndpointHandler* handler, std::string* error);

    std::string m_name;
    bool m_exclusive = false;
    std::filesystem::path m_lockPath;
    std::filesystem::path m_socketPath;
    CHolderLock m_lock;
    std::unique_ptr<CPresenceEndpoint> m_endpoint;
};

// True when a live process holds a registration of exactly this name.
bool FindPresence(std::string_view name);

// Where the endpoint of the named presence listens (held or not); empty for
// a name that cannot be registered.
std::filesystem::path PresenceEndpointPath(std::string_view name, std::string* error = nullptr);

// One request to the endpoint of the named presence (see EndpointRequest);
// nothing when the presence is not found or carries no endpoint.
std::optional<Fields> PresenceRequest(std::string_view name, const Fields& request, int timeoutMs,
                                      std::string* error = nullptr);

}  // namespace plc
