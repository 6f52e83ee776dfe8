#pragma once
// The runtime's settings file "VMcfg.ini" in the projects folder and the keys
// of its section "VM_PRO_CFG".

namespace plc {

inline constexpr char kVmSettingsFile[] = "VMcfg.ini";
inline constexpr char kVmSettingsSection[] = "VM_PRO_CFG";

inline constexpr char kAutoRunKey[] = "AutoRun";      // integer, 0: start the tasks at start-up when 1
inline constexpr char kFrameHideKey[] = "FrameHide";  // integer, 0: keep the window hidden when 1
inline constexpr char kProgramKey[] = "PROGRAM";      // text: the project that the last request 5 selected
// Text: comma-separated numeric addresses of further hosts that may talk to
// the runtime, beside the machine itself.
inline constexpr char kAllowedHostsKey[] = "AllowedHosts";

}  // namespace plc
