/*
 * Registers names by holding flocks on files, so that a registration ends with its process, and
 * lets others look a name up and send it requests. Both ways of registering meet in Claim, which
 * takes the lock, starts an endpoint if a handler was given, and only then fills in the members.
 * An open m_lock is what marks the object as registered, so failing paths must close it. Release
 * undoes this in reverse, and FindPresence clears files that no live holder owns.
 */
#include "platform/Presence.h"

#include <system_error>

// Layout: "<scope>/presence/<hex name>.lock" carries a shared flock per
// registration (an exclusive one for an exclusive registration);
// "<hex name>.sock" is the endpoint of an exclusive holder. Registering,
// finding and removing run under the folder lock of "<scope>/presence".

namespace plc {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

struct PresencePaths {
    std::filesystem::path folder, lock, socket;
};

// Derives both file paths from the name without looking at them, so a result says nothing about
// whether the name is held. Failure means an unusable name or no scope folder.
std::optional<PresencePaths> PathsOf(std::string_view name, std::string* error) {
    std::string fileName = ScopeFileName(name);
    if (fileName.empty()) {
        SetError(error, "presence name empty or longer than " + std::to_string(kMaxScopeNameBytes) + " bytes");
        return std::nullopt;
    }
    auto folder = RuntimeScopeSubdir("presence", error);
    if (folder.empty()) return std::nullopt;
    return PresencePaths{folder, folder / (fileName + ".lock"), folder / (fileName + ".sock")};
}

void RemoveFiles(const PresencePaths& paths) {
    std::error_code ec;
    std::filesystem::remove(paths.socket, ec);
    std::filesystem::remove(paths.lock, ec);
}

}  // namespace

CPresence::~CPresence() { Release(); }

bool CPresence::Register(std::string_view name, bool exclusive, std::string* error) {
    return Claim(name, exclusive, nullptr, error);
}

bool CPresence::RegisterWithEndpoint(std::string_view name, EndpointHandler handler, std::string* error) {
    return Claim(name, true, &handler, error);
}

// A null handler means no endpoint; otherwise the handler is moved out of the caller's variable. A
// registration already held is given up first, even if the new claim then fails.
bool CPresence::Claim(std::string_view name, bool exclusive, EndpointHandler* handler, std::string* error) {
    Release();
    auto paths = PathsOf(name, error);
    if (!paths) return false;
    CScopeFolderLock guard(paths->folder);
    if (!guard.Locked()) {
        SetError(error, "cannot lock " + paths->folder.string());
        return false;
    }
    if (!m_lock.Open(paths->lock)) {
        SetError(error, "cannot open " + paths->lock.string());
        return false;
    }
    // A shared claim gets along with other shared ones, while an exclusive claim needs the name to
    // itself. The attempt does not wait, so a conflict is reported at once.
    if (!m_lock.TryLock(exclusive)) {
        m_lock.Close();
        SetError(error, exclusive ? "the name is held by a live process"
                                  : "the name is claimed exclusively by a live process");
        return false;
    }
    if (exclusive) {
        std::error_code ec;
        std::filesystem::remove(paths->socket, ec);  // a killed holder's endpoint
    }
    if (handler) {
        // Still under the folder lock: the name is found only once the
        // endpoint listens.
        auto endpoint = std::make_unique<CPresenceEndpoint>();
        if (!endpoint->Start(paths->socket, std::move(*handler), error)) {
            // The exclusive lock and the folder lock are both still held, so no other registration
            // can be using the lock file removed here.
            m_lock.Unlock();
            m_lock.Close();
            std::error_code ec;
            std::filesystem::remove(paths->lock, ec);
            return false;
        }
        m_endpoint = std::move(endpoint);
    }
    m_name = std::string(name);
    m_exclusive = exclusive;
    m_lockPath = paths->lock;
    m_socketPath = paths->socket;
    return true;
}

bool CPresence::ServeEndpoint(EndpointHandler handler, std::string* error) {
    if (!IsRegistered() || !m_exclusive) {
        SetError(error, "only an exclusive registration carries an endpoint");
        return false;
    }
    auto endpoint = std::make_unique<CPresenceEndpoint>();
    if (!endpoint->Start(m_socketPath, std::move(handler), error)) return false;
    m_endpoint = std::move(endpoint);
    return true;
}

void CPresence::Release() {
    // Joins the serving thread before the folder lock is taken, so a handler that needs that lock,
    // for example through FindPresence, can still finish. For the same reason Release must not be
    // called from the handler itself: the thread would wait for its own end.
    m_endpoint.reset();
    if (!m_lock.IsOpen()) return;
    CScopeFolderLock guard(m_lockPath.parent_path());
    m_lock.Unlock();
    // The exclusive try succeeds only when no other shared registration is left; otherwise the
    // files stay for the remaining holders.
    if (guard.Locked() && m_lock.TryLock(true)) {
        RemoveFiles({m_lockPath.parent_path(), m_lockPath, m_socketPath});
    }
    m_lock.Close();
    m_name.clear();
    m_exclusive = false;
}

bool FindPresence(std::string_view name) {
    auto paths = PathsOf(name, nullptr);
    if (!paths) return false;
    CScopeFolderLock guard(paths->folder);
    if (!guard.Locked()) return false;
    // The answer holds only while the folder lock does; the holder may leave right after the
    // return.
    if (IsHolderLockHeld(paths->lock)) return true;
    RemoveFiles(*paths);  // what a killed holder left behind
    return false;
}

std::filesystem::path PresenceEndpointPath(std::string_view name, std::string* error) {
    auto paths = PathsOf(name, error);
    return paths ? paths->socket : std::filesystem::path();
}

std::optional<Fields> PresenceRequest(std::string_view name, const Fields& request, int timeoutMs,
                                      std::string* error) {
    if (!FindPresence(name)) {
        SetError(error, "no such presence");
        return std::nullopt;
    }
    auto paths = PathsOf(name, error);
    if (!paths) return std::nullopt;
    // The folder lock is free again by now, so the holder may have gone since the check; the
    // request then fails with an error from EndpointRequest.
    return EndpointRequest(paths->socket, request, timeoutMs, error);
}

}  // namespace plc
