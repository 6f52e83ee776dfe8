// plcbench: loads a project compiled by plcc (its globals included) and runs
// one of its programs cycle after cycle on this thread, without a task and
// without sleeping, for a number of cycles or a time. A calibration run
// counts the statements of a cycle; the timed run counts nothing. Each form
// is calibrated on its own cycles (the second after the first's timed run),
// so a program whose branches depend on its state, as a controller whose
// sum saturates, may show two counts.
//
// The program runs in its translated form and, in the same run, on the code
// stream's interpreter (--translated or --interpreted: one of them only);
// with --lua the same program written in Lua runs as many cycles under
// lua5.4, and the ratio of the times is printed beside them. With --debug
// the timed cycles are debug cycles (running, no breakpoint set).
//
//   plcbench BIN PROGRAM [--cycles N | --seconds S] [--calibrate N]
//            [--translated | --interpreted] [--debug] [--lua SCRIPT]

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
    bool translated = true;
    bool interpreted = true;
    bool debug = false;
    std::string lua;
};

const char kUsage[] =
    "usage: plcbench BIN PROGRAM [--cycles N | --seconds S] [--calibrate N]\n"
    "                [--translated | --interpreted] [--debug] [--lua SCRIPT]\n"
    "Runs PROGRAM of the project compiled into BIN for N cycles or S seconds\n"
    "(default 2 s) and prints the time per cycle and per statement; the\n"
    "statements of a cycle are counted in a calibration run of N cycles first\n"
    "(default 1000), whose numbers are shown: each form counts its own cycles,\n"
    "so a program whose branches change with its state may count differently.\n"
    "The program runs translated and interpreted unless one is chosen;\n"
    "SCRIPT, run by lua5.4 for as many cycles as the translated run made,\n"
    "prints its nanoseconds, and the ratio is shown. --debug times debug\n"
    "cycles (running, without breakpoints) instead of normal ones.\n";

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
        } else if (arg == "--lua" && i + 1 < argc) {
            options.lua = argv[++i];
        } else if (arg == "--translated") {
            options.interpreted = false;
        } else if (arg == "--interpreted") {
            options.translated = false;
        } else if (arg == "--debug") {
            options.debug = true;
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

    std::printf("machine: %s\n", CpuModel().c_str());
    std::printf("program: %s (%s)\n", options.program.c_str(), options.bin.c_str());
    // The first cycle translates the project's bodies.
    executor.SetTranslation(true);
    instance.RunCycle();
    uint64_t cyclesRun = 1;
    const plc::CExecutor::TranslationFigures figures = executor.GetTranslationFigures();
    std::printf("translated bodies: %zu (%zu left to the interpreter), %zu operations\n", figures.translated,
                figures.refused, figures.operations);
    if (figures.codeBytes > 0)
        std::printf("translated form: %zu bytes for %zu bytes of code (ratio %.2f), translated in %.1f us\n",
                    figures.translatedBytes, figures.codeBytes,
                    static_cast<double>(figures.translatedBytes) / static_cast<double>(figures.codeBytes),
                    static_cast<double>(figures.nanoseconds) / 1000.0);
    if (figures.largestCodeBytes > 0)
        std::printf("largest body: %zu bytes of code translated in %.1f us\n", figures.largestCodeBytes,
                    static_cast<double>(figures.largestNanoseconds) / 1000.0);

    struct Result {
        double perCycle = 0;
        double statements = 0;
        uint64_t firstCounted = 0;  // the calibration's cycles, counted from 1
        uint64_t lastCounted = 0;
        uint64_t cycles = 0;
    };
    auto measure = [&](bool translated) {
        executor.SetTranslation(translated);
        Result result;
        // Calibration: the statements of a cycle.
        const uint64_t before = executor.StatementCount();
        executor.SetStatementCounting(true);
        for (uint64_t i = 0; i < options.calibrate; ++i) instance.RunCycle();
        executor.SetStatementCounting(false);
        result.statements = static_cast<double>(executor.StatementCount() - before) /
                            static_cast<double>(options.calibrate);
        result.firstCounted = cyclesRun + 1;
        cyclesRun += options.calibrate;
        result.lastCounted = cyclesRun;
        // The timed run; debug cycles run while the program's state is run.
        auto cycle = [&] {
            if (options.debug) instance.RunCycleDebug();
            else instance.RunCycle();
        };
        if (options.debug) instance.Resume();
        const Clock::time_point start = Clock::now();
        Clock::time_point end = start;
        if (options.cycles > 0) {
            for (; result.cycles < options.cycles; ++result.cycles) cycle();
            end = Clock::now();
        } else {
            const auto limit =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
            do {
                for (int i = 0; i < 1000; ++i) cycle();
                result.cycles += 1000;
                end = Clock::now();
            } while (end - start < limit);
        }
        const double ns =
            static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
        cyclesRun += result.cycles;
        result.perCycle = ns / static_cast<double>(result.cycles);
        std::printf("%s%s: %llu cycles in %.3f s, %.1f statements per cycle (cycles %llu to %llu), %.1f ns per cycle",
                    translated ? "translated" : "interpreted", options.debug ? " (debug cycles)" : "",
                    static_cast<unsigned long long>(result.cycles), ns / 1e9, result.statements,
                    static_cast<unsigned long long>(result.firstCounted),
                    static_cast<unsigned long long>(result.lastCounted), result.perCycle);
        if (result.statements > 0) std::printf(", %.2f ns per statement", result.perCycle / result.statements);
        std::printf("\n");
        return result;
    };
    Result translated;
    Result interpreted;
    if (options.translated) translated = measure(true);
    if (options.interpreted) interpreted = measure(false);
    if (options.translated && options.interpreted && translated.perCycle > 0)
        std::printf("interpreted / translated: %.2f\n", interpreted.perCycle / translated.perCycle);
    std::printf("run-time errors reported: %llu\n", static_cast<unsigned long long>(errors.Count()));

    if (!options.lua.empty()) {
        const Result& ours = options.translated ? translated : interpreted;
        const std::string command = "lua5.4 '" + options.lua + "' " + std::to_string(ours.cycles);
        FILE* pipe = popen(command.c_str(), "r");
        double luaNs = 0;
        if (!pipe || std::fscanf(pipe, "%lf", &luaNs) != 1 || luaNs <= 0) {
            if (pipe) pclose(pipe);
            std::fprintf(stderr, "plcbench: %s gave no time\n", command.c_str());
            return 1;
        }
        pclose(pipe);
        const double luaPerCycle = luaNs / static_cast<double>(ours.cycles);
        std::printf("lua5.4 %s: %.1f ns per cycle; %s / lua: %.2f\n", options.lua.c_str(), luaPerCycle,
                    options.translated ? "translated" : "interpreted", ours.perCycle / luaPerCycle);
    }
    return 0;
}
