#pragma once
// The workbench's resource scripts (menus, strings, accelerators, toolbars),
// compiled into the program from resources/workbench/*.rc.

#include <string_view>

namespace plc {

// The script of that name ("menus", "strings", "accelerators", "toolbars"),
// GBK; empty for an unknown name.
std::string_view WorkbenchResourceText(std::string_view name);

}  // namespace plc
