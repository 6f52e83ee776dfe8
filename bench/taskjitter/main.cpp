// The task-timing benchmark: one task runs a small compiled program at a
// 1 ms and at a 10 ms cycle, and every cycle's start is compared with the
// deadline it was due at. Beside it, in the same run, a bare loop waits for
// deadline after deadline with the same clock wait and no task around it.
// Both report the deviation of the start times (median, 99th percentile and
// maximum, in microseconds); the task also how often an overrun moved its
// grid (the first cycle, which prepares the program's types, may).
//
//   bench_taskjitter [--cycles N]     (at least 2000 per run; default 2000)

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compiler/CompilerErrors.h"
#include "compiler/CompilerState.h"
#include "platform/Clock.h"
#include "runtime/load/ObjectFileLoader.h"
#include "runtime/exec/ProgramInstance.h"
#include "runtime/tasks/Resource.h"
#include "runtime/tasks/Task.h"
#include "runtime/tasks/TaskList.h"
#include "tools/plcc/PlccDriver.h"

namespace fs = std::filesystem;

namespace {

using Nanos = std::chrono::nanoseconds;

int64_t NowNs() {
    return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Stats {
    double medianUs = 0, p99Us = 0, maxUs = 0;
    size_t count = 0;
    size_t moved = 0;  // starts whose deadline was not the last one plus a cycle
};

// One start: when it came and the deadline (whole milliseconds) it was due at.
struct Start {
    int64_t ns = 0;
    uint64_t dueMs = 0;
};

// The first start comes at once, wherever in its millisecond it falls, and
// is left out.
Stats Deviations(const std::vector<Start>& starts, uint32_t cycleMs) {
    Stats s;
    if (starts.size() < 2) return s;
    std::vector<double> us;
    for (size_t k = 1; k < starts.size(); ++k) {
        us.push_back(static_cast<double>(starts[k].ns - static_cast<int64_t>(starts[k].dueMs) * 1000000) / 1000.0);
        if (starts[k].dueMs != starts[k - 1].dueMs + cycleMs) ++s.moved;
    }
    std::sort(us.begin(), us.end());
    s.count = us.size();
    s.medianUs = us[us.size() / 2];
    s.p99Us = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    s.maxUs = us.back();
    return s;
}

// The same waits without a task: deadline after deadline on the clock.
std::vector<Start> BareLoop(uint32_t cycleMs, size_t cycles) {
    plc::IClock& clock = plc::SystemClock();
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    std::vector<Start> starts;
    starts.reserve(cycles);
    uint64_t due = clock.NowMs();
    for (size_t k = 0; k < cycles; ++k) {
        clock.WaitUntil(cv, lock, due, [] { return false; });
        starts.push_back({NowNs(), due});
        due += cycleMs;
    }
    return starts;
}

class Program {
public:
    bool Build(const fs::path& folder) {
        fs::create_directories(folder / "src");
        const fs::path lib = folder / "src" / "empty.lib";
        const fs::path globals = folder / "src" / "globals.st";
        const fs::path body = folder / "src" / "Work.st";
        std::ofstream(lib) << "";
        std::ofstream(globals) << "VAR_GLOBAL\n    Count : DINT;\n    Level : REAL;\nEND_VAR\n";
        std::ofstream(body) << "VAR\n    i : INT;\n    sum : REAL;\nEND_VAR\n"
                               "sum := 0.0;\n"
                               "FOR i := 1 TO 20 DO\n    sum := sum + Level * 0.5;\nEND_FOR;\n"
                               "Count := Count + 1;\n";
        plc::PlccOptions options;
        options.outputDir = (folder / "Bin").string();
        options.systemLibrary = lib.string();
        options.globalsFile = globals.string();
        options.programs.emplace_back("Work", body.string());
        plc::CompilerState::Instance().Reset();
        plc::CPlccDriver driver(options);
        const bool compiled = driver.Compile() && driver.WriteOutput();
        plc::CompilerState::Instance().Reset();
        if (!compiled) return false;
        m_loader = std::make_unique<plc::CObjectFileLoader>(folder / "Bin");
        return m_loader->LoadAll();
    }
    plc::CObjectFileLoader& Loader() { return *m_loader; }

private:
    std::unique_ptr<plc::CObjectFileLoader> m_loader;
};

// One task with the program at this cycle, until cycles starts were seen.
std::vector<Start> TaskRun(plc::CObjectFileLoader& loader, uint32_t cycleMs, size_t cycles) {
    plc::CResource resource(&loader);
    resource.CreateGlobals(*loader.GetSymbolTable(plc::CObjectFileLoader::slotGlobals));
    plc::CTask* task = resource.CreateTask("Bench", static_cast<int32_t>(cycleMs), 3);
    plc::CProgramInstance* program = resource.CreateProgram("Work", loader.FindProgramNode("Work"));
    if (!task || !program || !resource.AssignProgram(program, task)) return {};

    std::vector<Start> starts(cycles);
    std::atomic<size_t> seen{0};
    program->SetPreCycleHook([&](const std::string&) {
        const size_t k = seen.load(std::memory_order_relaxed);
        if (k < cycles) starts[k] = {NowNs(), task->CycleDue()};
        seen.store(k + 1, std::memory_order_release);
    });
    plc::CTaskList list;
    list.AddTask(task);
    list.StartAll();
    while (seen.load(std::memory_order_acquire) < cycles) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    list.StopAll();
    return starts;
}

std::string Machine() {
    std::string model;
    std::ifstream cpu("/proc/cpuinfo");
    for (std::string line; std::getline(cpu, line);)
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " threads";
}

void Print(const char* what, uint32_t cycleMs, const Stats& s) {
    std::printf("%-10s %5u ms %7zu cycles   median %8.1f us   p99 %8.1f us   max %9.1f us   grid moved %zu\n",
                what, cycleMs, s.count, s.medianUs, s.p99Us, s.maxUs, s.moved);
}

}  // namespace

int main(int argc, char** argv) {
    size_t cycles = 2001;  // 2000 measured after the first
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cycles") == 0 && i + 1 < argc) {
            cycles = std::max<size_t>(2000, std::strtoul(argv[++i], nullptr, 10)) + 1;
        } else {
            std::fprintf(stderr, "usage: bench_taskjitter [--cycles N]\n");
            return 2;
        }
    }
    char pattern[] = "/tmp/plc-taskjitter-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path folder = pattern;
    Program program;
    if (!program.Build(folder)) {
        std::fprintf(stderr, "the benchmark program did not compile or load\n");
        fs::remove_all(folder);
        return 1;
    }
    std::printf("start-time deviation from the deadline (%s)\n", Machine().c_str());
    for (uint32_t cycleMs : {1u, 10u}) {
        Print("bare loop", cycleMs, Deviations(BareLoop(cycleMs, cycles), cycleMs));
        Print("task", cycleMs, Deviations(TaskRun(program.Loader(), cycleMs, cycles), cycleMs));
    }
    fs::remove_all(folder);
    return 0;
}
