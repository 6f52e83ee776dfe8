// projectfiles: writes a project's task-configuration file and IO-tag file
// from its text description (ProjectDescription.h).
//
//   projectfiles DESCRIPTION -o FOLDER [--name PROJECT]
//
// PROJECT defaults to the description's file name without its extension;
// FOLDER is made when missing.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "link/RecordField.h"
#include "platform/Gbk.h"
#include "tools/projectfiles/ProjectDescription.h"

using namespace plc;

namespace {

constexpr char kUsage[] =
    "usage: projectfiles DESCRIPTION -o FOLDER [--name PROJECT]\n"
    "writes FOLDER/PROJECT_TCI.cif and FOLDER/PROJECT.cxt; PROJECT defaults to the\n"
    "description's name without its extension. Lines of the description:\n"
    "  task NAME INTERVAL_MS PRIORITY PROGRAM[:ID]...\n"
    "  tag NAME TYPE ACCESS        (TYPE REAL|BOOL|STRING, ACCESS none|read|write|both)\n";

// Upper limit passed to ReadFileBytes for the description, 1048576 bytes.
constexpr size_t kMaxDescriptionBytes = 1024 * 1024;

// Status 1 marks a failure with the project name, the description or the output; a wrong command
// line returns 2 from main instead.
int Fail(const std::string& text) {
    PrintGbk(stderr, "projectfiles: " + text + "\n");
    return 1;
}

}  // namespace

// The arguments, the project name and then the whole description are checked before anything is
// written, so a refused description leaves no new folder and no changed file.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string description, folder, name;
    // An -o or --name in last place has no value to take and falls through to the usage error, as
    // does a second description. A value is taken as it stands, even when it starts with a dash.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            PrintGbk(stdout, kUsage);
            return 0;
        } else if (args[i] == "-o" && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == "--name" && i + 1 < args.size()) {
            name = args[++i];
        } else if (description.empty() && !args[i].empty() && args[i][0] != '-') {
            description = args[i];
        } else {
            PrintGbk(stderr, kUsage);
            return 2;
        }
    }
    if (description.empty() || folder.empty()) {
        PrintGbk(stderr, kUsage);
        return 2;
    }
    // stem drops only the last extension: plant/line.v2.txt gives line.v2.
    if (name.empty()) name = std::filesystem::path(description).stem().string();
    auto gbkName = Utf8ToGbk(name);
    if (!gbkName || gbkName->empty() || gbkName->find_first_of("/\\:") != std::string::npos)
        return Fail("the project name \"" + name + "\" cannot name its files");

    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(description, kMaxDescriptionBytes, bytes, &error)) return Fail(error);
    auto project = ParseProjectDescription(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                           &error);
    if (!project) return Fail(GbkToUtf8Lossy(description) + ": " + error);

    // The error code is not looked at: a folder that already exists is no error, and one that
    // could not be made shows up as a failed write below, which brings its own reason.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!WriteProjectFiles(*project, *gbkName, folder, &error)) return Fail(error);
    size_t programs = 0;
    for (const auto& task : project->tasks) programs += task.programs.size();
    PrintGbk(stdout, "projectfiles: " + std::to_string(project->tasks.size()) + " tasks with " +
                         std::to_string(programs) + " programs and " + std::to_string(project->tags.size()) +
                         " IO tags written into " + folder + "\n");
    return 0;
}
