#pragma once
// What a program instance asks of the target controller after a cycle:
// whether it runs or debugs. The post-cycle hook follows it: at most every
// 500 ms while running, after every cycle while debugging.

namespace plc {

class IControllerState {
public:
    virtual ~IControllerState() = default;
    virtual bool IsRunning() const = 0;
    virtual bool IsDebugging() const = 0;
};

}  // namespace plc
