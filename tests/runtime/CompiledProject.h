#pragma once
// Object-file sets for the loader's tests: a project's sources compiled by the
// command-line driver into a temporary Bin folder, the files of such a set in
// memory (to damage them one at a time).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/CompilerErrors.h"
#include "compiler/CompilerState.h"
#include "platform/Gbk.h"
#include "runtime/load/ObjectFileLoader.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"
#include "tools/plcc/PlccDriver.h"

namespace plc::test {

using ObjectFiles = CMemoryObjectFileSource::Files;

// The files of a folder.
inline ObjectFiles ReadObjectFiles(const std::filesystem::path& folder) {
    ObjectFiles files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// A project's sources in a temporary folder, compiled as plcc compiles them:
// the data types, the system library, the globals, the libraries, then each
// program (its sections and body; the driver wraps it).
class CompiledProject {
public:
    struct Sources {
        std::string types;
        std::string globals;
        std::vector<std::string> libraries;
        std::vector<std::pair<std::string, std::string>> programs;  // name, text
        bool systemLibrary = false;  // the 78 built-in declarations, else an empty library
    };

    // Compiles; the compiler's error lines are in Errors() when it fails.
    bool Compile(const Sources& sources) {
        namespace fs = std::filesystem;
        const fs::path src = m_temp.Path() / "src";
        fs::create_directories(src);
        PlccOptions options;
        options.outputDir = BinDir().string();
        options.systemLibrary = sources.systemLibrary ? (fs::path(PLC_BIN_DIR) / "library" / "stStdLib.lib").string()
                                                      : Write(src / "empty.lib", "");
        if (!sources.types.empty()) options.typeFiles.push_back(Write(src / "types.st", sources.types));
        if (!sources.globals.empty()) options.globalsFile = Write(src / "globals.st", sources.globals);
        for (size_t i = 0; i < sources.libraries.size(); ++i)
            options.libraryFiles.push_back(Write(src / ("lib" + std::to_string(i) + ".st"), sources.libraries[i]));
        for (const auto& [name, text] : sources.programs)
            options.programs.emplace_back(name, Write(src / (name + ".st"), text));

        CompilerState::Instance().Reset();
        SetOutputSink(&m_sink);
        CPlccDriver driver(options);
        bool ok = driver.Compile() && driver.WriteOutput();
        CompilerState::Instance().Reset();
        return ok;
    }

    std::filesystem::path BinDir() const { return m_temp.Path() / "Bin"; }
    ObjectFiles Files() const { return ReadObjectFiles(BinDir()); }
    // The error lines, readable on a terminal.
    std::string Errors() const { return GbkToUtf8Lossy(m_sink.Tab(kTabError)); }

private:
    static std::string Write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    TempFolder m_temp{"plc-loader"};
    RecordingSink m_sink;
};

// Globals, a structure, arrays, a subrange, a function, a function block and
// two programs.
inline CompiledProject::Sources SampleProjectSources() {
    CompiledProject::Sources s;
    s.types =
        "TYPE\n"
        "    Point : STRUCT\n"
        "        x : INT := 3;\n"
        "        y : REAL := 0.5;\n"
        "    END_STRUCT;\n"
        "    Row : ARRAY[1..3] OF INT;\n"
        "    Flags : ARRAY[2..4] OF BOOL;\n"
        "    Points : ARRAY[1..2] OF Point;\n"
        "    Grid : ARRAY[1..2, 1..3] OF INT;\n"
        "END_TYPE\n";
    s.globals =
        "VAR_GLOBAL\n"
        "    b : INT := 2;\n"
        "    c : REAL := 0.1;\n"
        "    a : BOOL := TRUE;\n"
        "    Temps : Row;\n"
        "    Pos : Point;\n"
        "    Start : TIME := T#1s;\n"
        "    Mask : WORD := 255;\n"
        "END_VAR\n";
    s.libraries = {
        "FUNCTION Scale : REAL\n"
        "VAR_INPUT\n"
        "    value : INT;\n"
        "    factor : REAL;\n"
        "END_VAR\n"
        "VAR\n"
        "    tmp : REAL;\n"
        "END_VAR\n"
        "    tmp := value * factor;\n"
        "    Scale := tmp;\n"
        "END_FUNCTION\n",
        "FUNCTION_BLOCK Counter\n"
        "VAR_INPUT\n"
        "    up : BOOL;\n"
        "    limit : INT := 10;\n"
        "END_VAR\n"
        "VAR_OUTPUT\n"
        "    done : BOOL;\n"
        "END_VAR\n"
        "VAR\n"
        "    count : INT;\n"
        "END_VAR\n"
        "    IF up THEN\n"
        "        count := count + 1;\n"
        "    END_IF;\n"
        "    done := count >= limit;\n"
        "END_FUNCTION_BLOCK\n",
    };
    s.programs = {
        {"Main",
         "VAR\n"
         "    a : INT := 7;\n"
         "    r : REAL := 0.1;\n"
         "    flags : Flags;\n"
         "    p : Point;\n"
         "    w : WORD := 255;\n"
         "    cnt : Counter;\n"
         "    pts : Points;\n"
         "    level : 0..100 := 50;\n"
         "    grid : Grid;\n"
         "    d : DINT := -3;\n"
         "END_VAR\n"
         "VAR_TEMP\n"
         "    i : INT;\n"
         "END_VAR\n"
         "cnt(up := TRUE, limit := 5);\n"
         "FOR i := 1 TO 3 DO\n"
         "    Temps[i] := i;\n"
         "END_FOR;\n"
         "CASE a OF\n"
         "    1, 2..4: d := 1;\n"
         "    7: d := 2;\n"
         "ELSE\n"
         "    d := 3;\n"
         "END_CASE;\n"
         "r := Scale(a, 0.5);\n"},
        {"Second",
         "VAR\n"
         "    x : INT;\n"
         "END_VAR\n"
         "x := x + b;\n"},
    };
    return s;
}

// The sample project compiled once per test program.
inline const ObjectFiles& SampleProjectFiles() {
    static const ObjectFiles files = [] {
        CompiledProject compiled;
        if (!compiled.Compile(SampleProjectSources())) ADD_FAILURE() << compiled.Errors();
        return compiled.Files();
    }();
    return files;
}

}  // namespace plc::test
