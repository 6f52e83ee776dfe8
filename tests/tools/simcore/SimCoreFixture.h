#pragma once
// A simulated core of its own for each test: a temporary scope, a tag file,
// the core started from the program folder and stopped (and reaped) at the end.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/Presence.h"
#include "runtime/datalink/DataInterface.h"
#include "support/TestScope.h"
#include "tools/simcore/CoreProtocol.h"

namespace plc::test {

inline const std::filesystem::path kProgramDir = PLC_BIN_DIR;
inline const std::filesystem::path kLodexLibrary = kProgramDir / kDataInterfaceLibrary;

inline constexpr const char* kTestTags =
    "# the core of the tests\n"
    "Temp      REAL   read   21.5\n"
    "Door      BOOL   read   TRUE\n"
    "Recipe    STRING read   标准配方\n"
    "Heater    REAL   write\n"
    "Pump      BOOL   write\n"
    "Status    STRING write\n"
    "Setpoint  REAL   both   60\n"
    "Hidden    REAL   none\n";

class SimCoreFixture : public ::testing::Test {
protected:
    void SetUp() override { StartCore(kTestTags); }

    void TearDown() override { StopCore(); }

    void StartCore(const std::string& tags) {
        std::ofstream(scope.Root() / "tags.txt", std::ios::binary) << tags;
        ASSERT_TRUE(core.Spawn({(kProgramDir / "simcore").string(), "--tags", (scope.Root() / "tags.txt").string()},
                               scope.Root() / "core.log"));
        ASSERT_TRUE(WaitUntil([] { return FindPresence(simcore::kControlPresence) && FindPresence("THubletForm"); }))
            << CoreLog();
    }

    void StopCore() {
        if (!core.Running()) return;
        const Fields reply = Ctl({"quit"});
        if (core.WaitExit(10000) != 0)
            ADD_FAILURE() << "the core did not end orderly (quit: " << ::testing::PrintToString(reply) << ")\n"
                          << CoreLog();
        core.Kill();
    }

    // A control command; the reply, or {"no reply", why}.
    Fields Ctl(const Fields& request) {
        std::string error;
        auto reply = PresenceRequest(simcore::kControlPresence, request, 5000, &error);
        return reply ? *reply : Fields{"no reply", error};
    }

    // The core's value of a tag and how often the runtime wrote it.
    std::pair<std::string, std::string> CoreValue(const std::string& tag) {
        Fields reply = Ctl({"get", tag});
        if (reply.size() != 3) return {"?", "?"};
        return {reply[1], reply[2]};
    }

    std::string Stats() {
        Fields reply = Ctl({"stats"});
        return reply.size() == 2 && reply[0] == "ok" ? reply[1] : "?";
    }

    // One counter of the stats ("read", "write", ...); -1 when missing.
    int Served(const std::string& what) {
        std::string stats = " " + Stats() + " ";
        size_t at = stats.find(" " + what + " ");
        return at == std::string::npos ? -1 : std::atoi(stats.c_str() + at + what.size() + 2);
    }

    std::string CoreLog() {
        std::ifstream in(scope.Root() / "core.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempRuntimeScope scope;
    ChildProcess core;
};

}  // namespace plc::test
