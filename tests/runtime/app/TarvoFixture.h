#pragma once
// The runtime as a program of its own: every test gets a temporary scope
// (HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR), a program folder of its own with
// Tarvo and the core's library in it (so its "Project/" folder is the
// test's), a port of its own, and the simulated core when it asks for one.
// Everything started is stopped and reaped at the end.

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Gbk.h"
#include "platform/Presence.h"
#include "platform/Socket.h"
#include "link/TarvoRemote.h"
#include "support/RuntimePortLock.h"
#include "support/TestScope.h"
#include "tools/simcore/CoreProtocol.h"

namespace plc::test {

namespace fs = std::filesystem;

inline const fs::path kBuildBin = PLC_BIN_DIR;

inline std::string ReadFileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A loopback port that nothing listens on right now.
inline uint16_t FreePort() {
    // Below the kernel's ephemeral range (32768 and up), so no outgoing
    // connection of another test takes the port between this check and the
    // runtime's listen; picked at random so parallel tests rarely meet.
    static std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> range(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<uint16_t>(range(pick));
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (free) return port;
    }
    return 0;
}

// Whether something accepts connections on the loopback port.
inline bool IsListening(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

class TarvoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scope.Root().empty());
        fs::create_directories(programDir);
        for (const char* file : {"Tarvo", "libLodex20.so"}) {
            std::error_code ec;
            // A hard link keeps the executable's own path in the test's folder.
            fs::create_hard_link(kBuildBin / file, programDir / file, ec);
            if (ec) fs::copy_file(kBuildBin / file, programDir / file, ec);
            ASSERT_FALSE(ec) << file << ": " << ec.message();
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Qt's font database keeps fontconfig's caches until the process ends.
        // Qt's core library keeps a few allocations of its own until exit too.
        std::ofstream(scope.Root() / "lsan.supp") << "leak:libfontconfig.so\nleak:libQt6Core.so\n";
        ::setenv("LSAN_OPTIONS", ("suppressions=" + (scope.Root() / "lsan.supp").string()).c_str(), 1);
        port = FreePort();
        ASSERT_NE(port, 0);
    }

    void TearDown() override {
        if (tarvo.Running()) {
            tarvo.Kill();
            ADD_FAILURE() << "Tarvo was still running at the end\n" << TarvoLog();
        }
        StopCore();
    }

    // The settings file "Project/VMcfg.ini" of the program folder.
    void WriteSettings(const std::string& lines) {
        fs::create_directories(programDir / "Project");
        std::ofstream(programDir / "Project" / "VMcfg.ini", std::ios::binary) << "[VM_PRO_CFG]\n" << lines;
    }

    // The simulated core with the sample namespace, or that of the tag file.
    void StartCore(const fs::path& tags = kBuildBin / "sample-tags.txt") {
        ASSERT_TRUE(core.Spawn({(kBuildBin / "simcore").string(), "--tags", tags.string()}, scope.Root() / "core.log"));
        ASSERT_TRUE(WaitUntil([] { return FindPresence(simcore::kControlPresence) && FindPresence("THubletForm"); }))
            << ReadFileText(scope.Root() / "core.log");
    }

    void StopCore() {
        if (!core.Running()) return;
        const Fields reply = Ctl({"quit"});
        if (core.WaitExit(10000) != 0)
            ADD_FAILURE() << "the core did not end orderly (quit: " << ::testing::PrintToString(reply) << ")\n"
                          << ReadFileText(scope.Root() / "core.log");
        core.Kill();
    }

    // A control command of the core; its reply, or {"no reply", why}.
    Fields Ctl(const Fields& request) {
        std::string error;
        auto reply = PresenceRequest(simcore::kControlPresence, request, 5000, &error);
        return reply ? *reply : Fields{"no reply", error};
    }

    // The core's value of a tag; "?" when it does not answer.
    std::string CoreValue(const std::string& tag) {
        Fields reply = Ctl({"get", tag});
        return reply.size() == 3 ? reply[1] : "?";
    }

    bool SpawnTarvo(ChildProcess& process, const std::string& log) {
        return process.Spawn({(programDir / "Tarvo").string(), "--port", std::to_string(port)}, scope.Root() / log);
    }

    // Starts the runtime and waits until it serves (its endpoint answers).
    void StartTarvo() {
        ASSERT_TRUE(SpawnTarvo(tarvo, "tarvo.log"));
        ASSERT_TRUE(WaitUntil([this] { return !State().empty() || !tarvo.Running(); }, 30000)) << TarvoLog();
        ASSERT_FALSE(State().empty()) << "Tarvo does not serve\n" << TarvoLog();
    }

    // The runtime's state reply ("ok", letter, key=value...); empty when it
    // does not answer.
    Fields State() {
        auto reply = TarvoRequest({kRemoteState}, nullptr, 5000);
        return reply && !reply->empty() && (*reply)[0] == "ok" ? *reply : Fields{};
    }
    std::string StateOf(const std::string& key) { return StateField(State(), key).value_or("?"); }

    // A request to the runtime's endpoint; {"no reply"} when nothing answers.
    Fields Remote(const Fields& request) {
        auto reply = TarvoRequest(request, nullptr);
        return reply ? *reply : Fields{"no reply"};
    }

    // The runtime's standard output and error, in UTF-8.
    std::string TarvoLog(const std::string& log = "tarvo.log") { return ReadFileText(scope.Root() / log); }

    // Runs a program of the build to its end, up to timeoutMs; its exit
    // status (-1 when it had to be killed) and its output in *output.
    int Run(const std::vector<std::string>& argv, std::string* output = nullptr, int timeoutMs = 60000) {
        ChildProcess process;
        const fs::path log = scope.Root() / ("run-" + std::to_string(++m_runs) + ".log");
        std::vector<std::string> args = argv;
        args[0] = (kBuildBin / args[0]).string();
        if (!process.Spawn(args, log)) return -1;
        int status = process.WaitExit(timeoutMs);
        process.Kill();
        if (output) *output = ReadFileText(log);
        return status;
    }

    // The runtime's ending: its exit status within timeoutMs, -1 when it
    // still runs.
    int WaitTarvoExit(int timeoutMs) { return tarvo.WaitExit(timeoutMs); }

    // The sample project of examples/ (with the texts of its FBD and ladder
    // programs from the sample writer), compiled with plcc into folder/Bin,
    // with its task and IO-tag files "Sample_TCI.cif" and "Sample.cxt" in folder.
    // heater: the text of the program Heater in place of the sample's, when given.
    void PrepareSample(const fs::path& folder, const std::string& heater = {}) {
        const std::string e = (fs::path(PLC_SOURCE_DIR) / "examples").string();
        fs::create_directories(folder);
        std::string heaterFile = e + "/Heater.st";
        if (!heater.empty()) {
            heaterFile = (folder / "Heater.st").string();
            std::ofstream(heaterFile, std::ios::binary) << heater;
        }
        std::string output;
        // The FBD program Alarm and the ladder program Pump as their bodies' texts.
        ASSERT_EQ(Run({"samplewriter", "--program-texts", folder.string()}, &output), 0) << output;
        ASSERT_EQ(Run({"plcc", "-o", (folder / "Bin").string(), "--types", e + "/DataTypes.st", "--globals",
                       e + "/Globals.st", "--library", e + "/Clamp.st", "--library", e + "/Debounce.st", "--program",
                       "Heater=" + heaterFile, "--program", "Blink=" + e + "/Blink.il", "--program",
                       "Alarm=" + (folder / "Alarm.st").string(), "--program", "Pump=" + (folder / "Pump.st").string()},
                      &output),
                  0)
            << output;
        ASSERT_EQ(Run({"projectfiles", e + "/Sample.project", "-o", folder.string()}, &output), 0) << output;
    }

    // System message 252 from this machine, as a development system that
    // listens on listenPort announces itself: the runtime then takes user
    // requests from it. False when no reply came.
    bool AnnounceTo(uint16_t runtimePort, uint16_t listenPort = 9) {
        TcpSocket s;
        auto to = SocketAddress::FromNumeric("127.0.0.1", runtimePort);
        if (!to) return false;
        IoStatus st = s.StartConnect(*to, nullptr);
        if (st == IoStatus::kWouldBlock && (s.Wait(kIoWritable, 5000) == 0 || !s.FinishConnect())) return false;
        if (st == IoStatus::kError) return false;
        const std::vector<uint8_t> frame = {255, 0, 252, 0, 4, 0, 0, 0, uint8_t(listenPort), uint8_t(listenPort >> 8), 0, 0};
        size_t sent = 0;
        if (s.Send(frame.data(), frame.size(), sent) != IoStatus::kOk || sent != frame.size()) return false;
        if (s.Wait(kIoReadable, 5000) == 0) return false;
        uint8_t reply[8];
        size_t got = 0;
        return s.Receive(reply, sizeof reply, got) == IoStatus::kOk && got > 0;
    }

    // The sample's Heater with text replaced by another.
    static std::string EditedHeater(const std::string& text, const std::string& by) {
        std::string heater = ReadFileText(fs::path(PLC_SOURCE_DIR) / "examples" / "Heater.st");
        const size_t at = heater.find(text);
        if (at == std::string::npos) {
            ADD_FAILURE() << text << " is not in Heater.st";
            return heater;
        }
        return heater.replace(at, text.size(), by);
    }
    // plcctl's download step for a project prepared in folder.
    static std::vector<std::string> DownloadSteps(const fs::path& folder, const std::string& project = "Sample") {
        const std::string dir = folder.string();
        return {"download", "--project", project, "--tci", dir + "/" + project + "_TCI.cif", "--cxt",
                dir + "/" + project + ".cxt", "--bin", dir + "/Bin"};
    }

    // plcctl with the steps, on the runtime's port.
    int PlcCtl(std::vector<std::string> steps, std::string* output = nullptr) {
        steps.insert(steps.begin(), {"plcctl", "--port", std::to_string(port)});
        return Run(steps, output);
    }

    TempRuntimeScope scope;
    const fs::path programDir = scope.Root() / "bin";
    ChildProcess core;
    ChildProcess tarvo;
    uint16_t port = 0;

private:
    int m_runs = 0;
};

// The UTF-8 text of a u8 literal, for comparing with the programs' output.
inline std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

}  // namespace plc::test
