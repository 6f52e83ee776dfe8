#pragma once
// What other programs ask of a running runtime through the endpoint of its
// presence "运行目标机": the close request of its status view (a parameter;
// 123456 asks the runtime to close), an application command (1000 closes
// the main window under its closing rules) and its state. Requests and
// replies are field lists (platform/PresenceEndpoint.h); a reply starts with
// "ok" or "error" and the reason.
//
//   close-request PARAM  -> ok, "1" when the runtime closed, "0" otherwise
//   command ID           -> ok, "1" when the command ran, "0" when it was
//                           disabled or unknown; then "1" when the runtime
//                           closed, "0" otherwise
//   state                -> ok, the state letter, then "key=value" fields:
//                           running, paused, stopped, debugging, online,
//                           core, window (1 while the main window is shown)
//
// Plain C++ over the platform, so small programs use it without Qt.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Presence.h"

namespace plc {

inline constexpr char kTarvoPresence[] = "运行目标机";

inline constexpr char kRemoteCloseRequest[] = "close-request";
inline constexpr char kRemoteCommand[] = "command";
inline constexpr char kRemoteState[] = "state";

// The longest a request waits for the runtime's answer: closing stops the
// target, which ends every task thread first.
inline constexpr int kRemoteRequestTimeoutMs = 20000;

// One request to the running runtime; nothing (with the reason in *error)
// when no runtime of this session answers.
inline std::optional<Fields> TarvoRequest(const Fields& request, std::string* error = nullptr,
                                          int timeoutMs = kRemoteRequestTimeoutMs) {
    return PresenceRequest(kTarvoPresence, request, timeoutMs, error);
}

// The value of a "key=value" field of a state reply; nothing when absent.
inline std::optional<std::string> StateField(const Fields& reply, std::string_view key) {
    for (size_t i = 2; i < reply.size(); ++i) {
        std::string_view field = reply[i];
        if (field.size() > key.size() && field.substr(0, key.size()) == key && field[key.size()] == '=')
            return std::string(field.substr(key.size() + 1));
    }
    return std::nullopt;
}

}  // namespace plc
