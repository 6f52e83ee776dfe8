/*
 * Checks which peer addresses the runtime accepts and how repeated log lines are limited. A policy
 * starts from the loopback addresses and the machine's own ones, and is widened by a list of
 * numeric hosts, given directly or read from a settings file. The log limiter runs on a fake
 * clock, so its window can be stepped to the exact millisecond.
 */
#include "runtime/control/PeerPolicy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "runtime/control/RateLimitedLog.h"
#include "runtime/control/VmSettings.h"
#include "support/TempFolder.h"

namespace plc {
namespace {

// Dereferences the result unchecked, so the host must be a valid numeric address.
SocketAddress Addr(const std::string& host, uint16_t port = 0) { return *SocketAddress::FromNumeric(host, port); }

TEST(PeerPolicyTest, MachineItselfIsAlwaysAllowed) {
    CPeerPolicy policy({Addr("10.1.2.3", 80), Addr("fd00::5")});
    for (const char* host : {"127.0.0.1", "::1", "::ffff:127.0.0.1", "10.1.2.3", "fd00::5"}) {
        SCOPED_TRACE(host);
        // The own address was given with port 80 and is asked for with 40000: only the host
        // counts.
        EXPECT_TRUE(policy.IsAllowed(Addr(host, 40000)));  // any port
    }
    for (const char* host : {"127.0.0.2", "10.1.2.4", "::2", "fd00::6", "0.0.0.0"}) {
        SCOPED_TRACE(host);
        EXPECT_FALSE(policy.IsAllowed(Addr(host)));
    }
}

TEST(PeerPolicyTest, OwnInterfaceAddressesAreAllowedByDefault) {
    std::vector<SocketAddress> own = CPeerPolicy::LocalInterfaceAddresses();
    CPeerPolicy policy;
    for (const SocketAddress& a : own) EXPECT_TRUE(policy.IsAllowed(a)) << a.ToString();
}

TEST(PeerPolicyTest, AllowedHostsAddsNumericAddressesOnly) {
    // An explicit empty list keeps this machine's interfaces out, so the count of allowed
    // addresses below is predictable.
    CPeerPolicy policy(std::vector<SocketAddress>{});
    // Blanks are trimmed, the empty entry is skipped without a complaint, and the repeated host is
    // neither rejected nor added twice. Names, bad numbers and prefixes come back in list order.
    std::vector<std::string> rejected =
        policy.AllowHosts(" 192.168.1.20 ,fe80::1,, host.example , 300.1.1.1,10.0.0.0/8,192.168.1.20");
    EXPECT_EQ(rejected, (std::vector<std::string>{"host.example", "300.1.1.1", "10.0.0.0/8"}));
    EXPECT_TRUE(policy.IsAllowed(Addr("192.168.1.20", 1234)));
    EXPECT_TRUE(policy.IsAllowed(Addr("fe80::1")));
    EXPECT_FALSE(policy.IsAllowed(Addr("192.168.1.21")));
    EXPECT_EQ(policy.Allowed().size(), 4u);  // the loopbacks and two hosts, each once
    EXPECT_TRUE(policy.AllowHosts("").empty());
}

TEST(PeerPolicyTest, SettingsFileNamesTheFurtherHosts) {
    test::TempFolder folder("plc-peers");
    const std::filesystem::path& dir = folder.Path();
    ASSERT_FALSE(dir.empty());
    CIniFile settings(dir / kVmSettingsFile);
    ASSERT_TRUE(settings.WriteString(kVmSettingsSection, kAllowedHostsKey, "127.0.0.2, nonsense"));
    std::vector<std::string> logged;
    CPeerPolicy policy = LoadPeerPolicy(settings, [&](const std::string& l) { logged.push_back(l); });
    EXPECT_TRUE(policy.IsAllowed(Addr("127.0.0.2")));
    // One line for the one bad entry; the good one is not logged.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("\"nonsense\""), std::string::npos);

    // A missing file gives the default policy, and no log function is needed for it.
    CPeerPolicy none = LoadPeerPolicy(CIniFile(dir / "missing.ini"), nullptr);
    EXPECT_FALSE(none.IsAllowed(Addr("127.0.0.2")));
    EXPECT_TRUE(none.IsAllowed(Addr("127.0.0.1")));
}

TEST(RateLimitedLogTest, HoldsBackBeyondTheBurstAndTellsTheCountLater) {
    FakeClock clock;
    std::vector<std::string> lines;
    // At most 3 lines per window of 1000 ms.
    CRateLimitedLog log(clock, [&](const std::string& l) { lines.push_back(l); }, 3, 1000);
    for (int i = 0; i < 10; ++i) log.Write("line " + std::to_string(i));
    EXPECT_EQ(lines, (std::vector<std::string>{"line 0", "line 1", "line 2"}));
    // 10 written - 3 passed = 7 held back.
    EXPECT_EQ(log.Suppressed(), 7u);

    clock.Advance(999);
    // At 999 ms the window is still open, so this becomes the eighth held line.
    log.Write("still held");
    EXPECT_EQ(lines.size(), 3u);
    clock.Advance(1);
    // At 1000 ms a new window starts: the held count is told first, then this line, and the count
    // returns to 0.
    log.Write("next window");
    EXPECT_EQ(lines, (std::vector<std::string>{"line 0", "line 1", "line 2", "8 similar lines were held back",
                                               "next window"}));
    EXPECT_EQ(log.Suppressed(), 0u);
}

}  // namespace
}  // namespace plc
