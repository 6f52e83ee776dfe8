#pragma once
// A target for the window tests: flags set by the test, Start and Stop that
// behave as the controller's transitions do, and a count of each call.

#include "runtime/ui/TargetState.h"

namespace plc::test {

class FakeTargetState : public tarvo::ITargetState {
public:
    tarvo::TargetFlags Flags() const override { return flags; }
    bool IsCorePresent() const override { return corePresent; }
    bool Start() override {
        ++starts;
        if (flags.running) return false;
        flags.running = true;
        flags.paused = flags.stopped = false;
        return true;
    }
    bool Stop() override {
        ++stops;
        if (!flags.running && !flags.paused) return false;
        flags.running = flags.paused = false;
        flags.stopped = true;
        return true;
    }
    void SetOnline(bool online) override { flags.online = online; }

    void SetRunning() { flags = {true, false, false, false, flags.online}; }
    void SetPaused() { flags = {false, true, false, false, flags.online}; }

    tarvo::TargetFlags flags;
    bool corePresent = true;
    int starts = 0;
    int stops = 0;
};

}  // namespace plc::test
