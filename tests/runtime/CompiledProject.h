#pragma once
// Object-file sets for the loader's tests: a project's sources compiled by the
// command-line driver into a temporary Bin folder, the files of such a set in
// memory (to damage them one at a time), and a file source that serves them.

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
#include "runtime/ObjectFileLoader.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"
#include "tools/plcc/PlccDriver.h"

namespace plc::test {

using ObjectFiles = std::map<std::string, std::vector<uint8_t>>;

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

// Serves a set of files from memory.
class MemoryObjectFileSource : public IObjectFileSource {
public:
    explicit MemoryObjectFileSource(ObjectFiles files) : m_files(std::move(files)) {}
    Result Read(const std::string& fileName, uint64_t limit, std::vector<uint8_t>& bytes) override {
        auto it = m_files.find(fileName);
        if (it == m_files.end()) return Result::Missing;
        if (it->second.size() > limit) return Result::Damaged;
        bytes = it->second;
        return Result::Read;
    }

private:
    ObjectFiles m_files;
};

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

}  // namespace plc::test
