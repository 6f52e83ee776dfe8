// plcbench: loads a project compiled by plcc (its globals included) and runs
// one of its programs cycle after cycle on this thread, without a task and
// without sleeping, for a number of cycles or a time. A calibration run
// counts the statements of a cycle; the timed run counts nothing.
//
//   plcbench BIN PROGRAM [--cycles N | --seconds S] [--calibrate N]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/load/MessageBoxSink.h"
#include "runtime/load/ObjectFileLoader.h"
#include "runtime/exec/ProgramInstance.h"
#include "runtime/tasks/Resource.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string bin;
    std::string program;
    uint64_t cycles = 0;      // 0: run for seconds
    double seconds = 2.0;
    uint64_t calibrate = 1000;
};

const char kUsage[] =
    "usage: plcbench BIN PROGRAM [--cycles N | --seconds S] [--calibrate N]\n"
    "Runs PROGRAM of the project compiled into BIN for N cycles or S seconds\n"
    "(default 2 s) and prints the time per cycle and per statement; the\n"
    "statements of a cycle are counted in a calibration run of N cycles first\n"
    "(default 1000).\n";

bool ParseCount(const char* text, uint64_t& out) {
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (!end || *end || end == text || value == 0) return false;
    out = value;
    return true;
}

bool ParseArguments(int argc, char** argv, Options& options) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--cycles" || arg == "--calibrate" || arg == "--seconds") && i + 1 < argc) {
            const char* value = argv[++i];
            if (arg == "--cycles" && !ParseCount(value, options.cycles)) return false;
            if (arg == "--calibrate" && !ParseCount(value, options.calibrate)) return false;
            if (arg == "--seconds") {
                uint64_t ms = 0;
                char* end = nullptr;
                double s = std::strtod(value, &end);
                if (!end || *end || !(s > 0) || s > 86400) return false;
                options.seconds = s;
                (void)ms;
            }
        } else if (!arg.empty() && arg[0] != '-') {
            positional.push_back(arg);
        } else {
            return false;
        }
    }
    if (positional.size() != 2) return false;
    options.bin = positional[0];
    options.program = positional[1];
    return true;
}

// Counts the run-time errors the program reports; a mix that reports errors
// measures the error path, which the summary says.
class ErrorCount : public plc::IRuntimeErrorSink {
public:
    void ReportError(int32_t) override { ++m_nCount; }
    uint64_t Count() const { return m_nCount; }

private:
    uint64_t m_nCount = 0;
};

std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) {
            size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    plc::CObjectFileLoader loader(options.bin, std::make_shared<plc::CStderrMessageBoxSink>());
    if (!loader.CreateTables() || !loader.LoadAll()) {
        std::fprintf(stderr, "plcbench: the project in %s does not load: %s\n", options.bin.c_str(),
                     loader.LastError().c_str());
        return 1;
    }
    plc::CResource resource(&loader);
    if (!resource.CreateGlobals(*loader.GetSymbolTable(plc::CObjectFileLoader::slotGlobals))) {
        std::fprintf(stderr, "plcbench: the globals cannot be created\n");
        return 1;
    }
    plc::CRuntimeNode* node = loader.FindProgramNode(options.program);
    if (!node) {
        std::fprintf(stderr, "plcbench: the project has no program %s\n", options.program.c_str());
        return 1;
    }
    ErrorCount errors;
    plc::CProgramInstance instance(options.program, node, &loader);
    instance.SetErrorObserver(&errors);
    if (!instance.Init()) {
        std::fprintf(stderr, "plcbench: the program %s cannot be set up\n", options.program.c_str());
        return 1;
    }
    instance.SetGlobals(resource.GetGlobalStack());
    plc::CExecutor& executor = *instance.GetExecutor();

    // Calibration: the statements of a cycle.
    executor.SetStatementCounting(true);
    for (uint64_t i = 0; i < options.calibrate; ++i) instance.RunCycle();
    executor.SetStatementCounting(false);
    const double statementsPerCycle =
        static_cast<double>(executor.StatementCount()) / static_cast<double>(options.calibrate);

    // The timed run.
    uint64_t cycles = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point end = start;
    if (options.cycles > 0) {
        for (; cycles < options.cycles; ++cycles) instance.RunCycle();
        end = Clock::now();
    } else {
        const auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
        do {
            for (int i = 0; i < 1000; ++i) instance.RunCycle();
            cycles += 1000;
            end = Clock::now();
        } while (end - start < limit);
    }
    const double ns = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
    const double perCycle = ns / static_cast<double>(cycles);

    std::printf("machine: %s\n", CpuModel().c_str());
    std::printf("program: %s (%s)\n", options.program.c_str(), options.bin.c_str());
    std::printf("cycles: %llu in %.3f s\n", static_cast<unsigned long long>(cycles), ns / 1e9);
    std::printf("statements per cycle: %.1f\n", statementsPerCycle);
    std::printf("ns per cycle: %.1f\n", perCycle);
    if (statementsPerCycle > 0) std::printf("ns per statement: %.2f\n", perCycle / statementsPerCycle);
    std::printf("run-time errors reported: %llu\n", static_cast<unsigned long long>(errors.Count()));
    return 0;
}
