/*
 * Turns a command line into an ordered compile and puts the finished object files in place as one
 * folder. ParsePlccArguments fills the options, the constructor settles the paths, and Run then
 * checks the output folder, compiles and writes, in that order. The steps share one compiler
 * object, made by Compile and released at the end of Run, and they report through the global error
 * word and output functions. Output goes into a temporary folder beside the target, which
 * ReplaceFolder swaps in after the tables and the configuration were written.
 */
#include "tools/plcc/PlccDriver.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "compiler/CompilerErrors.h"
#include "objfile/ObjectFile.h"
#include "compiler/ObjectFileWriter.h"
#include "compiler/SourceFile.h"
#include "compiler/StCompiler.h"
#include "platform/CaseInsensitive.h"
#include "platform/DirectoryContents.h"
#include "platform/FileIo.h"
#include "platform/Gbk.h"
#include "platform/ProgramDir.h"

namespace plc {
namespace {

// A bare name has an empty parent path, which becomes ".": "Bin" gives ".", "out/Bin" gives "out".
std::string ParentOf(const std::string& folder) {
    std::string parent = std::filesystem::path(folder).parent_path().native();
    return parent.empty() ? "." : parent;
}

// Removes a folder this run made, with whatever it holds.
void RemoveOwnFolder(const std::string& folder) {
    // rmdir removes an empty folder only, so the content has to go first.
    DeleteDirectoryContents(folder);
    ::rmdir(folder.c_str());
}

// A new empty folder beside target, named after it; empty when none can be made.
std::string MakeFolderBeside(const std::string& target, const char* purpose) {
    // Sharing the parent lets the folder later be renamed into place rather than copied. For
    // "out/Bin" and the purpose "plcc" the pattern is "out/.Bin.plcc-XXXXXX".
    std::string pattern = ParentOf(target) + "/." + std::filesystem::path(target).filename().native() + "." +
                          purpose + "-XXXXXX";
    // mkdtemp replaces the six X characters in the string's own buffer, so pattern holds the real
    // name afterwards.
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// Puts the folder fresh in the place of target (which may be missing); the
// previous target's content goes. False with everything as it was.
bool ReplaceFolder(const std::string& fresh, const std::string& target) {
    struct stat st {};
    // A plain rename is enough when nothing has the target's name. An lstat failure for another
    // reason than ENOENT gives up without touching anything.
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT && RenamePath(fresh, target);
    if (ExchangePaths(fresh, target)) {
        RemoveOwnFolder(fresh);  // now the previous content
        return true;
    }
    // errno still belongs to the failed exchange here, so no other call may come between. Errors
    // other than a missing exchange feature do not enter the two-rename path.
    if (!ExchangeUnsupported(errno)) return false;
    // A file system without exchange: the old folder aside, the new in place.
    std::string aside = MakeFolderBeside(target, "old");
    if (aside.empty()) return false;
    if (!RenamePath(target, aside)) {
        ::rmdir(aside.c_str());
        return false;
    }
    // Between the two renames nothing has the target's name. If the second one fails, the old
    // folder is moved back from aside.
    if (!RenamePath(fresh, target)) {
        RenamePath(aside, target);
        return false;
    }
    // The old content is deleted last, once the new folder has the target's name.
    RemoveOwnFolder(aside);
    return true;
}

}  // namespace

const char* const kPlccUsage =
    "usage: plcc -o BIN [--system-library FILE] [--types FILE]... [--globals FILE]\n"
    "            [--library FILE]... [--program NAME=FILE]...\n"
    "Compiles the sources in this order: data types, the system library (default\n"
    "library/stStdLib.lib beside plcc), globals, libraries (functions, then function\n"
    "blocks), programs; writes the object files into BIN when no error was found.\n";

// Reads the words as option and value pairs and stops at the first bad one. The options are reset
// at the start, so after a failure they may hold the part read so far.
bool ParsePlccArguments(const std::vector<std::string>& args, PlccOptions& options, std::string& error) {
    options = PlccOptions();
    struct Single {
        const char* name;
        std::string PlccOptions::*field;
    };
    static const Single kSingles[] = {{"-o", &PlccOptions::outputDir},
                                      {"--system-library", &PlccOptions::systemLibrary},
                                      {"--globals", &PlccOptions::globalsFile}};
    struct List {
        const char* name;
        std::vector<std::string> PlccOptions::*field;
    };
    static const List kLists[] = {{"--types", &PlccOptions::typeFiles}, {"--library", &PlccOptions::libraryFiles}};

    // Holds the single-value options seen so far. A second "--globals" is an error, while
    // "--types", "--library" and "--program" may repeat and keep their order.
    std::set<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // A last word without a partner: "-o" alone gives "-o needs a value", and "foo" gives
        // "unexpected argument foo".
        if (i + 1 >= args.size()) {
            error = option.starts_with("-") ? option + " needs a value" : "unexpected argument " + option;
            return false;
        }
        // The next word is the value whatever it looks like, so "-o --types" names an output
        // folder "--types".
        const std::string& value = args[++i];
        if (value.empty()) return error = option + " needs a value", false;
        auto single = std::find_if(std::begin(kSingles), std::end(kSingles), [&](auto& o) { return option == o.name; });
        auto list = std::find_if(std::begin(kLists), std::end(kLists), [&](auto& o) { return option == o.name; });
        if (single != std::end(kSingles)) {
            if (!given.insert(option).second) return error = option + " given twice", false;
            options.*(single->field) = value;
        } else if (list != std::end(kLists)) {
            (options.*(list->field)).push_back(value);
        } else if (option == "--program") {
            // The first '=' separates name and file, so the file may contain more of them:
            // "Main=a=b.st" gives "Main" and "a=b.st". An empty name or an empty file is refused.
            size_t eq = value.find('=');
            if (eq == 0 || eq == std::string::npos || eq + 1 == value.size())
                return error = "--program takes NAME=FILE, not " + value, false;
            // Names reach the compiler as GBK; paths stay the bytes they are.
            std::string name = value.substr(0, eq);
            // A name that cannot be converted keeps its original bytes.
            options.programs.emplace_back(Utf8ToGbk(name).value_or(name), value.substr(eq + 1));
        } else {
            return error = "unknown option " + option, false;
        }
    }
    if (!given.count("-o")) return error = "no output folder (-o BIN)", false;
    return true;
}

// ReplaceFolder deletes what the target held, so one foreign entry is enough to refuse the folder.
// A missing folder passes if its parent exists, and so does an empty one.
std::string CheckOutputFolder(const std::string& path) {
    std::optional<std::string> folder = FolderPathWithoutTrailingSlash(path);
    if (!folder) return "the output folder '" + path + "' does not name a folder of its own";
    struct stat st {};
    // lstat looks at the link itself; with stat the symbolic link test below could not succeed.
    if (::lstat(folder->c_str(), &st) != 0) {
        if (errno != ENOENT) return "the output folder '" + *folder + "' cannot be examined";
        struct stat parent {};
        // stat follows links here, so the parent may be a link to a folder although the output
        // folder itself may not.
        if (::stat(ParentOf(*folder).c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode))
            return "the folder that should hold '" + *folder + "' does not exist";
        return {};
    }
    if (S_ISLNK(st.st_mode)) return "the output folder '" + *folder + "' is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "the output folder '" + *folder + "' is not a folder";
    DIR* dir = ::opendir(folder->c_str());
    if (!dir) return "the output folder '" + *folder + "' cannot be listed";
    std::string why;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat es {};
        // The entry is examined relative to the open folder and without following links, so a link
        // named "a.o" does not count as a file.
        bool isFile = ::fstatat(::dirfd(dir), name.c_str(), &es, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(es.st_mode);
        // The length test refuses a file whose whole name is the ending, with nothing before it.
        if (!isFile || name.size() <= kObjectFileEnding.size() || !name.ends_with(kObjectFileEnding)) {
            why = "the output folder '" + *folder + "' holds '" + name + "', which is not an object file";
            break;
        }
    }
    ::closedir(dir);
    return why;
}

CPlccDriver::CPlccDriver(PlccOptions options, IObjectFileOutput* output)
    : m_options(std::move(options)), m_pOutput(output) {
    if (m_options.systemLibrary.empty())
        m_options.systemLibrary = (ProgramDir() / "library" / "stStdLib.lib").native();
    // A path that cannot be reduced to a folder name is kept as given, so that CheckOutputFolder
    // can refuse it in Run with a message.
    std::string folder = FolderPathWithoutTrailingSlash(m_options.outputDir).value_or(m_options.outputDir);
    m_strOutputDir = ResolveFixedLastComponent(folder, "Bin").native();
}

// Defined here because the header only declares CStCompiler, and unique_ptr needs the complete
// type to delete it.
CPlccDriver::~CPlccDriver() = default;

// A file step: libraries must compile without error; data types and globals
// report their errors and the next step fails on the error word.
bool CPlccDriver::CompileStep(const std::string& path, bool library) {
    return CompileSourceFile(*m_pCompiler, path, library);
}

// Starts with a new compiler on each call. The order of the steps matters because all of them feed
// the same compiler object.
bool CPlccDriver::Compile() {
    m_pCompiler = std::make_unique<CStCompiler>();
    if (!m_pCompiler->Init()) return false;

    OutputText("正在编译数据类型...\n");
    for (const std::string& file : m_options.typeFiles)
        if (!CompileStep(file, false)) return false;
    OutputText("正在编译系统库...\n");
    if (!CompileStep(m_options.systemLibrary, true)) return false;
    if (!m_options.globalsFile.empty()) {
        OutputText("正在编译全局变量...\n");
        if (!CompileStep(m_options.globalsFile, false)) return false;
    }
    OutputText("正在编译功能和功能块...\n");
    for (const std::string& file : m_options.libraryFiles) {
        OutputText("%s\n", file.c_str());
        if (!CompileStep(file, true)) return false;
    }
    OutputText("正在编译程序...\n");
    for (const auto& [name, file] : m_options.programs) {
        OutputText("%s\n", name.c_str());
        std::string body;
        if (!ReadSourceFile(file, body)) {
            ReportMissingProgramFile(file);
            return false;
        }
        // The verdict on a program comes from the error word, so NoError is asked after each one
        // and the first faulty program ends the compile.
        m_pCompiler->CompileProgram(WrapProgramFileText(name, body), false);
        if (!NoError()) return false;
    }
    // Catches an error from the globals step when no library or program follows that would have
    // failed on it.
    return NoError();
}

bool CPlccDriver::WriteOutput() {
    OutputText("正在连接...\n");
    std::string fresh = MakeFolderBeside(m_strOutputDir, "plcc");
    CObjectFileWriter writer(m_pOutput);
    // SetOutputDir is not called when the temporary folder could not be made.
    bool prepared = !fresh.empty() && writer.SetOutputDir(fresh);
    bool tables = writer.WriteTables();  // without a prepared folder these report error 5
    // Runs even if the tables failed, because both results are collected before they are tested.
    bool config = writer.WriteConfig();
    // mkdtemp creates its folder with mode 0700; 0755 lets other users read the result once it is
    // in place.
    if (prepared && tables && config) {
        ::chmod(fresh.c_str(), 0755);
        // On success nothing is left under the temporary name, so the cleanup below is skipped.
        if (ReplaceFolder(fresh, m_strOutputDir)) return true;
        ReportErrorCode(5);
        OutputError(" %s\n", m_strOutputDir.c_str());
    }
    // Each failure after the temporary folder was made ends here, which keeps half-written sets
    // from piling up beside the target.
    if (!fresh.empty()) RemoveOwnFolder(fresh);
    return false;
}

int CPlccDriver::Run() {
    std::string refused = CheckOutputFolder(m_strOutputDir);
    if (!refused.empty()) {
        std::fprintf(stderr, "plcc: %s; nothing compiled\n", refused.c_str());
        return 2;
    }
    // A failed compile skips the write. The last NoError turns an error reported during the write
    // into a failure even if WriteOutput returned true.
    bool ok = Compile() && WriteOutput() && NoError();
    OutputText(ok ? "\n编译成功！\n" : "\n\n编译失败！\n");
    m_pCompiler.reset();
    return ok ? 0 : 1;
}

}  // namespace plc
