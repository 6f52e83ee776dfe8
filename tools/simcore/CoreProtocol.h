#pragma once
// What the simulated core and its data-interface library agree on: the names
// the core registers, and the requests on its control endpoint. A request
// and its reply are field lists (platform/PresenceEndpoint.h); a reply starts
// with "ok", or with "fail" (a library call fails, the text follows) or
// "error" (a control command was refused, the reason follows).
//
// Library requests: "init"; "namespace" -> ok, count, then per tag name, type,
// access, item id; "bind", count, item ids...; "requestall"; "read" -> ok,
// count, then per record item id, type, time stamp, value; "write", count,
// records as for read; "close". Values: REAL as a decimal number, BOOL "0" or
// "1", STRING the text itself.
//
// Control commands (simcore ctl, or the core's standard input): see Usage in
// SimCore.cpp.

namespace plc::simcore {

// The presence that carries the core's endpoint.
inline constexpr const char* kControlPresence = "SimCore";
// The presences that stand for the core's windows.
inline constexpr const char* kTitlePresence = "数据采集";
inline constexpr const char* kClassPresence = "THubletForm";
inline constexpr const char* kExitEventName = "ZelvanePelagoNotifyExitEvent";
inline constexpr const char* kInterfaceEventName = "Pelago_Data_Interface";

inline constexpr int kRequestTimeoutMs = 3000;

}  // namespace plc::simcore
