#pragma once
// The message window as the project document writes to it: four tabs (0
// "编译", 1 "调试", 2 "信息", 3 "错误"). The workbench's window model is one;
// its queued form takes appends from a worker thread.

#include <string>

namespace plc {

class IOutputPane {
public:
    virtual ~IOutputPane() = default;
    virtual bool AppendText(int tab, const std::string& text) = 0;
    virtual void SelectTab(int tab) = 0;
    virtual void ClearAll() = 0;
};

}  // namespace plc
