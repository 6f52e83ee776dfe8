#pragma once
// What the runtime's windows read from the target and ask of it: the target
// controller's run-state flags, its two menu commands and its online flag,
// and the application's core-present flag. Plain C++, so the controller (or
// the application, adapting it) implements it without Qt.

namespace plc::tarvo {

struct TargetFlags {
    bool running = false;
    bool paused = false;
    bool stopped = true;
    bool error = false;
    bool online = false;
};

class ITargetState {
public:
    virtual ~ITargetState() = default;
    virtual TargetFlags Flags() const = 0;
    // The application's flag: the outside core is known to run.
    virtual bool IsCorePresent() const = 0;
    // The controller's Start and Stop, as the menu runs them.
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual void SetOnline(bool online) = 0;
};

}  // namespace plc::tarvo
