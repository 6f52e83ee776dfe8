// samplewriter: writes the tank heater sample of examples/ as a workbench
// project "Sample" (FOLDER/Sample/Sample.qvp with its sources, task file and
// IO-tag file), built with the project model's own operations.
//
//   samplewriter -o FOLDER [--examples DIR] [--program-dir DIR]
//   samplewriter --program-texts DIR
//
// FOLDER is made when missing; FOLDER/Sample must not exist. DIR defaults
// to the source tree's examples/; the program folder (where the workbench
// finds library/stStdLib.lib) defaults to this program's folder.
//
// --program-texts writes into DIR (made when missing) the structured text
// that the FBD program Alarm and the ladder program Pump give the compiler,
// "Alarm.st" and "Pump.st", for plcc's --program.

#include <cstdio>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/NativePath.h"
#include "platform/ProgramDir.h"
#include "tools/samplewriter/SampleFbd.h"
#include "tools/samplewriter/SampleLadder.h"
#include "tools/samplewriter/SampleWriter.h"

using namespace plc;

namespace {

constexpr char kUsage[] =
    "usage: samplewriter -o FOLDER [--examples DIR] [--program-dir DIR]\n"
    "       samplewriter --program-texts DIR\n"
    "writes the sample project into FOLDER/Sample (which must not exist),\n"
    "or the texts of its FBD and ladder programs into DIR\n";

int Fail(const std::string& gbkText) {
    PrintGbk(stderr, "samplewriter: " + gbkText + "\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string folder, texts, examples = SAMPLEWRITER_EXAMPLES, programDir = ProgramDir().string();
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            PrintGbk(stdout, kUsage);
            return 0;
        } else if (args[i] == "-o" && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == "--program-texts" && i + 1 < args.size()) {
            texts = args[++i];
        } else if (args[i] == "--examples" && i + 1 < args.size()) {
            examples = args[++i];
        } else if (args[i] == "--program-dir" && i + 1 < args.size()) {
            programDir = args[++i];
        } else {
            PrintGbk(stderr, kUsage);
            return 2;
        }
    }
    if (folder.empty() == texts.empty()) {
        PrintGbk(stderr, kUsage);
        return 2;
    }
    std::error_code ec;
    if (!texts.empty()) {
        std::filesystem::create_directories(texts, ec);
        for (const auto& [file, text] : {std::pair<const char*, std::string>{"Alarm.st", sample::AlarmSourceText()},
                                         {"Pump.st", sample::PumpSourceText()}}) {
            const std::string path = (std::filesystem::path(texts) / file).string();
            if (!WriteFileAtomic(path, std::vector<uint8_t>(text.begin(), text.end())))
                return Fail("cannot write " + path);
        }
        return 0;
    }
    std::filesystem::create_directories(folder, ec);
    folder = std::filesystem::absolute(folder, ec).string();
    auto gbk = [](const std::string& native) { return FromNativePath(native); };
    if (!gbk(folder) || !gbk(examples) || !gbk(programDir)) return Fail("a path is not valid in the system's text");
    std::string error;
    std::optional<std::string> project = sample::WriteSampleProject(*gbk(folder), *gbk(examples), *gbk(programDir), &error);
    if (!project) return Fail(error);
    PrintGbk(stdout, "samplewriter: " + *project + "\n");
    return 0;
}
