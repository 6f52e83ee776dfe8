#pragma once
// The command-line compile driver: compiles a project's sources in the order
// of a whole-project compile into one set of tables, and writes the object
// files into the output folder only when the compile found no error.
//
//   data types (each --types file), the system library, the globals, every
//   --library file (functions, then function blocks, in the order given),
//   then each --program, wrapped in memory as "PROGRAM <name>\n", its text,
//   "\n", "END_PROGRAM\n" and the end character 127.
//
// A step that fails ends the compile (the data-type and globals steps report
// their errors without ending it; the error word then fails the next step).
// The output folder is replaced as a whole: the files are written into a new
// folder beside it, which then takes its place, so a failed compile or write
// leaves the previous set untouched. An output folder that holds anything but
// object files (a source folder given by mistake) is refused before anything
// is compiled.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/SourceFile.h"  // WrapProgramText

namespace plc {

class CStCompiler;
class IObjectFileOutput;

struct PlccOptions {
    std::string outputDir;
    std::string systemLibrary;  // empty: library/stStdLib.lib in the program folder
    std::vector<std::string> typeFiles;
    std::string globalsFile;    // empty: none
    std::vector<std::string> libraryFiles;
    std::vector<std::pair<std::string, std::string>> programs;  // name, file
};

// Reads the command line (without the program name). False with a message
// for a bad one.
bool ParsePlccArguments(const std::vector<std::string>& args, PlccOptions& options, std::string& error);

extern const char* const kPlccUsage;

// Why folder cannot be the output folder: empty when it can (it is missing
// while its parent exists, or it is a folder, not a link, holding only
// regular files ending in ".o").
std::string CheckOutputFolder(const std::string& folder);


class CPlccDriver {
public:
    // output: where the object files go; none writes them to disk.
    explicit CPlccDriver(PlccOptions options, IObjectFileOutput* output = nullptr);
    ~CPlccDriver();
    CPlccDriver(const CPlccDriver&) = delete;
    CPlccDriver& operator=(const CPlccDriver&) = delete;

    // Every step, into memory. True when the error word is 0 after the last.
    bool Compile();
    // The object files of the compile into the output folder, replacing its
    // content as a whole. True when every write succeeded.
    bool WriteOutput();
    // Checks the output folder, compiles, writes; the result line on the
    // compile tab. The exit status: 0 for success, 1 for a failed compile or
    // write, 2 for a refused output folder.
    int Run();

    // The output folder after "Bin" was matched without regard to case.
    const std::string& OutputDir() const { return m_strOutputDir; }

private:
    bool CompileStep(const std::string& path, bool library);

    PlccOptions m_options;
    IObjectFileOutput* m_pOutput;
    std::string m_strOutputDir;
    std::unique_ptr<CStCompiler> m_pCompiler;
};

}  // namespace plc
