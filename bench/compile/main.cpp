// The compile benchmark: generates a project of many POUs (at least 50,000
// lines by default), compiles it in process as plcc does, writes its object
// files, and reports lines per second and the peak resident memory. The
// project is compiled twice: once with its names generated in sorted order,
// which makes every name tree a list, and once shuffled; the two rates show
// whether name lookups degrade on sorted names.
//
//   bench_compile [--lines N] [--keep FOLDER]

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "compiler/CompilerErrors.h"
#include "compiler/CompilerState.h"
#include "platform/DirectoryContents.h"
#include "tools/plcc/PlccDriver.h"

namespace fs = std::filesystem;

namespace {

// Keeps the error lines, so that a failed compile can say why.
class ErrorSink : public plc::IOutputSink {
public:
    void Append(int tab, const std::string& text) override {
        // The cap is tested before the append, so the kept text can run past 2,000 characters by
        // one message; after that, further errors are dropped. Text for other tabs is not kept.
        if (tab == plc::kTabError && errors.size() < 2000) errors += text;
    }
    std::string errors;
};

// What Measure hands to the driver and divides by for the rate. The line count is what was really
// generated, not the target asked for: the newlines of each file plus two for each program.
struct Project {
    plc::PlccOptions options;
    size_t lines = 0;
    size_t pous = 0;
};

// An instance serves one Generate call. The files and counts gather in m_project as they are
// written, so a second call would add to the lists of the first.
class Generator {
public:
    Generator(const fs::path& folder, bool shuffled, size_t targetLines)
        : m_folder(folder), m_shuffled(shuffled), m_target(targetLines) {}

    Project Generate() {
        fs::create_directories(m_folder);
        // Shares of the lines: programs half, functions and function blocks
        // two fifths, the rest data types and globals.
        size_t programs = std::max<size_t>(4, m_target / 2 / kProgramLines);
        // For 50,000 lines the divisions give 156 programs, 250 functions, 192 blocks, 357 types
        // and 2,500 globals. The lower bounds matter for small targets: the bodies index these
        // lists modulo their size, so none of them may be empty.
        size_t functions = std::max<size_t>(4, m_target / 5 / kFunctionLines);
        size_t blocks = std::max<size_t>(4, m_target / 5 / kBlockLines);
        size_t types = std::max<size_t>(4, m_target / 20 / 7);
        size_t globals = std::max<size_t>(kGlobalsUsed, m_target / 20);

        // The name lists come before the texts, because a block names functions and globals, and a
        // program names types, blocks, functions and globals. The shuffles draw from one random
        // engine in turn, so reordering these calls changes the shuffled project.
        m_types = Names("T", types);
        m_globals = Names("G", globals);
        m_functions = Names("F", functions);
        m_blocks = Names("B", blocks);
        m_programs = Names("P", programs * 2);  // as many as the lines need, taken in order

        std::string text = "TYPE\n";
        for (const std::string& t : m_types)
            text += "    " + t + " : STRUCT\n        a : INT;\n        b : REAL;\n        c : BOOL;\n"
                    "        d : DINT;\n    END_STRUCT;\n";
        // Row keeps a fixed name outside the generated ones, because each generated block declares
        // a local of this type.
        text += "    Row : ARRAY[0..15] OF INT;\nEND_TYPE\n";
        m_project.options.typeFiles.push_back(Write("types.st", text));

        text = "VAR_GLOBAL\n";
        // Indexes 2, 5, 8 and so on become REAL and the others INT; Global relies on this pattern
        // when it picks a name.
        for (size_t i = 0; i < m_globals.size(); ++i)
            text += "    " + m_globals[i] + " : " + (i % 3 == 2 ? "REAL" : "INT") + ";\n";
        text += "END_VAR\n";
        m_project.options.globalsFile = Write("globals.st", text);

        WriteLibraries("functions", m_functions, [&](const std::string& name, size_t i) { return Function(name, i); });
        WriteLibraries("blocks", m_blocks, [&](const std::string& name, size_t i) { return Block(name, i); });
        size_t written = 0;
        // The planned number of programs is a minimum; more follow until the counted lines reach
        // the target or the names run out. By default the files before this loop hold 25,287 lines
        // and a program counts 158, so 156 programs reach 49,935 and a 157th brings the total to
        // 50,093.
        for (; written < m_programs.size() && (written < programs || m_project.lines < m_target); ++written) {
            std::string file = Write(m_programs[written] + ".st", Program(written));
            m_project.options.programs.emplace_back(m_programs[written], file);
            m_project.lines += 2;  // the PROGRAM and END_PROGRAM lines of the wrapper
        }
        m_project.pous = functions + blocks + written;
        return m_project;
    }

private:
    // The function and block sizes only steer how the target is split; the reported total comes
    // from counting the text itself. The program size also ends the loop that fills a program's
    // body.
    static constexpr size_t kFunctionLines = 40;
    static constexpr size_t kBlockLines = 52;
    static constexpr size_t kProgramLines = 160;
    static constexpr size_t kGlobalsUsed = 64;
    // By default 250 functions make five files, functions0.st to functions4.st, and 192 blocks
    // make four, the last with 42 blocks.
    static constexpr size_t kPerLibraryFile = 50;

    // The zero padding makes text order equal number order, F000009 before F000010, so an
    // unshuffled list is already sorted. This holds while the numbers fit in six digits.
    std::vector<std::string> Names(const std::string& prefix, size_t count) {
        std::vector<std::string> names;
        for (size_t i = 0; i < count; ++i) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%s%06zu", prefix.c_str(), i);
            names.push_back(buf);
        }
        if (m_shuffled) std::shuffle(names.begin(), names.end(), m_random);
        return names;
    }

    // Generated files must go through here, since this is where their lines are counted. The
    // temporary stream closes at the end of its statement, so the file is finished before the
    // driver opens it.
    std::string Write(const std::string& name, const std::string& text) {
        fs::path path = m_folder / name;
        std::ofstream(path, std::ios::binary) << text;
        m_project.lines += static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
        return path.string();
    }

    template <class Make>
    void WriteLibraries(const std::string& stem, const std::vector<std::string>& names, Make make) {
        for (size_t first = 0; first < names.size(); first += kPerLibraryFile) {
            std::string text;
            // The index passed on runs through the whole list and does not restart in each file,
            // so the constants and references derived from it keep varying across files.
            for (size_t i = first; i < std::min(names.size(), first + kPerLibraryFile); ++i) text += make(names[i], i);
            m_project.options.libraryFiles.push_back(Write(stem + std::to_string(first / kPerLibraryFile) + ".st", text));
        }
    }

    // Yields v0 to v11, the twelve INT variables that Program declares; n = 14 gives v2. The
    // modulus and that declaration loop must change together.
    static std::string Local(size_t n) {
        std::string name("v");
        name += std::to_string(n % 12);
        return name;
    }

    // Steps of 3 land on indexes 0, 3, 6 and so on until the modulo wraps, which avoids the REAL
    // globals at 2, 5 and 8.
    const std::string& Global(size_t i) const { return m_globals[(i * 3) % m_globals.size()]; }  // an INT

    // 40 lines: inputs, locals, a loop, conditions, calls of the built-ins.
    std::string Function(const std::string& name, size_t i) {
        // The parameters are INT, INT, REAL in that order, and the calls written by Block and
        // Program pass their arguments to match.
        std::string s = "FUNCTION " + name + " : INT\nVAR_INPUT\n    a : INT;\n    b : INT;\n    r : REAL;\nEND_VAR\n"
                        "VAR\n    t : INT;\n    u : INT;\n    k : INT;\nEND_VAR\n";
        s += "    t := a + b;\n    u := a * 2 - b;\n";
        for (int n = 0; n < 6; ++n) {
            s += "    IF t > " + std::to_string(n * 10) + " THEN\n        t := t - " + std::to_string(n + 1) +
                 ";\n    ELSE\n        u := u + MOD_FUN(t, 7);\n    END_IF;\n";
        }
        s += "    FOR k := 1 TO 4 DO\n        t := t + k;\n    END_FOR;\n";
        s += "    " + name + " := t + u + REAL_TO_INT_FUN(r) + " + std::to_string(i % 100) + ";\nEND_FUNCTION\n";
        return s;
    }

    // 52 lines: inputs, outputs, state, a CASE and a WHILE.
    std::string Block(const std::string& name, size_t i) {
        std::string s = "FUNCTION_BLOCK " + name + "\nVAR_INPUT\n    enable : BOOL;\n    step : INT;\nEND_VAR\n"
                        "VAR_OUTPUT\n    count : INT;\n    busy : BOOL;\nEND_VAR\nVAR\n    state : INT;\n"
                        "    level : REAL;\n    row : Row;\nEND_VAR\n";
        s += "    IF enable THEN\n        count := count + step;\n    ELSE\n        count := 0;\n    END_IF;\n";
        s += "    CASE state OF\n";
        for (int n = 0; n < 6; ++n)
            s += "        " + std::to_string(n) + ": state := " + std::to_string((n + 1) % 6) + ";\n";
        s += "    ELSE\n        state := 0;\n    END_CASE;\n";
        s += "    WHILE level < 10.0 DO\n        level := level + 2.5;\n    END_WHILE;\n";
        for (int n = 0; n < 8; ++n)
            s += "    row[" + std::to_string(n) + "] := count + " + std::to_string(n) + ";\n";
        s += "    busy := count > " + std::to_string(i % 50) + " AND enable;\n";
        s += "    level := SQRT_FUN(count) + ABS_FUN(level);\n";
        s += "    " + Global(i) + " := " + Global(i + 1) + " + 1;\n";
        // Block i calls function i, wrapping round when there are fewer functions than blocks, so
        // the blocks cannot compile without the function libraries.
        s += "    count := count + " + m_functions[i % m_functions.size()] + "(step, state, level);\n";
        s += "END_FUNCTION_BLOCK\n";
        return s;
    }

    // 160 lines: the part's variables and a body of calls, assignments and
    // conditions over globals, functions and block instances.
    std::string Program(size_t i) {
        // The text starts at VAR because the PROGRAM and END_PROGRAM lines are not part of the
        // file; Generate adds them to the count.
        std::string s = "VAR\n";
        // Neighbouring blocks from the list, wrapping at its end. With at least four blocks the
        // four instances have different types.
        for (int n = 0; n < 4; ++n) s += "    fb" + std::to_string(n) + " : " + m_blocks[(i + n) % m_blocks.size()] + ";\n";
        for (int n = 0; n < 12; ++n) s += "    v" + std::to_string(n) + " : INT;\n";
        s += "    x : REAL;\n    on : BOOL;\n    s : " + m_types[i % m_types.size()] + ";\nEND_VAR\n";
        for (int n = 0; n < 4; ++n)
            s += "fb" + std::to_string(n) + "(enable := on, step := v" + std::to_string(n) + ");\n";
        // One VAR line, four instances, twelve integers, three more variables, END_VAR and four
        // calls. Adding a declaration above means raising this number.
        size_t lines = 25;  // the declarations and the block calls
        // Room for five lines is required because the longest case writes five. A round of the
        // five cases adds 11 lines, so the count goes from 25 to 146 in eleven rounds and stops at
        // 156 after four more statements.
        for (size_t n = 0; lines + 5 <= kProgramLines; ++n) {
            // The two names always differ, since an offset of 5 is not a multiple of 12.
            std::string v = Local(n), w = Local(n + 5);
            switch (n % 5) {
            case 0:
                s += v + " := " + m_functions[(i * 7 + n) % m_functions.size()] + "(" + w + ", " +
                     std::to_string(n) + ", x);\n";
                lines += 1;
                break;
            case 1:
                s += "IF " + v + " > " + w + " THEN\n    " + v + " := " + v + " - 1;\nELSE\n    " + w + " := " +
                     Global(i + n) + ";\nEND_IF;\n";
                lines += 5;
                break;
            case 2:
                // The number is glued to ".5" to form a REAL literal: n = 2 writes 2.5 and n = 7
                // writes 7.5.
                s += "x := x + " + std::to_string(n) + ".5 * INT_TO_REAL_FUN(" + v + ");\n";
                s += "s.a := " + v + ";\n";
                lines += 2;
                break;
            case 3:
                s += v + " := fb" + std::to_string(n % 4) + ".count + " + w + ";\n";
                s += "on := fb" + std::to_string(n % 4) + ".busy OR " + v + " > 10;\n";
                lines += 2;
                break;
            default:
                s += Global(i + n) + " := " + v + " + " + w + ";\n";
                lines += 1;
                break;
            }
        }
        return s;
    }

    fs::path m_folder;
    bool m_shuffled;
    size_t m_target;
    // The fixed seed makes the shuffled project the same on every run, so its figures can be
    // compared between builds.
    std::mt19937 m_random{12345};
    Project m_project;
    std::vector<std::string> m_types, m_globals, m_functions, m_blocks, m_programs;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The peak covers the whole process so far, including generating the sources, and never falls, so
// it cannot be split between the two projects. Linux gives it in kilobytes, which main divides by
// 1024.
long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Compiles and writes one generated project; false when it did not compile.
bool Measure(const char* label, const fs::path& folder, bool shuffled, size_t lines, const std::string& systemLibrary) {
    // Generation is finished before the clock starts. Sources and output get separate folders, so
    // the file count below does not pick up the sources.
    Project project = Generator(folder / "src", shuffled, lines).Generate();
    project.options.outputDir = (folder / "Bin").string();
    project.options.systemLibrary = systemLibrary;

    ErrorSink sink;
    // The sink is a local, so it has to be unregistered before this function returns; that happens
    // ahead of both return statements.
    plc::SetOutputSink(&sink);
    // Building the driver counts as compile time.
    auto start = std::chrono::steady_clock::now();
    plc::CPlccDriver driver(project.options);
    bool compiled = driver.Compile();
    auto compiledAt = std::chrono::steady_clock::now();
    // Nothing is written after a failed compile. A failed write also leaves this false and ends in
    // the same message.
    bool written = compiled && driver.WriteOutput();
    auto writtenAt = std::chrono::steady_clock::now();
    plc::SetOutputSink(nullptr);
    if (!written) {
        std::fprintf(stderr, "%s: the generated project did not compile (error %d):\n%s\n", label, plc::ErrorWord(),
                     sink.errors.c_str());
        return false;
    }
    size_t files = 0;
    uintmax_t bytes = 0;
    for (const auto& e : fs::directory_iterator(folder / "Bin")) {
        ++files;
        bytes += e.file_size();
    }
    double compileSeconds = Seconds(compiledAt - start);
    std::printf("%-9s %7zu lines, %5zu POUs: compile %.3f s = %9.0f lines/s; write %.3f s, %zu files, %.1f MB\n",
                label, project.lines, project.pous, compileSeconds, static_cast<double>(project.lines) / compileSeconds,
                Seconds(writtenAt - compiledAt), files, static_cast<double>(bytes) / 1e6);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    size_t lines = 50000;
    std::string keep;
    // Options are read in pairs, so a last option without its value is ignored. A count that is
    // not a number becomes 0, and the project then shrinks to the generator's lower bounds.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--lines") lines = std::strtoul(argv[i + 1], nullptr, 10);
        else if (option == "--keep") keep = argv[i + 1];
    }
    // The process id keeps parallel runs apart. A folder given with --keep is used as it stands
    // and is not deleted at the end.
    fs::path root = keep.empty() ? fs::temp_directory_path() / ("plc-bench-compile-" + std::to_string(::getpid())) : fs::path(keep);
    fs::create_directories(root);
    std::string systemLibrary = (fs::path(argv[0]).parent_path() / "library" / "stStdLib.lib").string();
    if (!fs::exists(systemLibrary)) systemLibrary.clear();  // the program folder's, found by the driver

    std::printf("compile benchmark: a generated project of at least %zu lines\n", lines);
    // The shuffled project is skipped when the sorted one fails.
    bool ok = Measure("sorted", root / "sorted", false, lines, systemLibrary) &&
              Measure("shuffled", root / "shuffled", true, lines, systemLibrary);
    std::printf("peak resident memory: %.1f MB\n", static_cast<double>(PeakRssKb()) / 1024.0);
    if (keep.empty()) {
        // With an error code the removal does not throw, so leftover temporary files cannot turn a
        // finished benchmark into a failure.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    return ok ? 0 : 1;
}
