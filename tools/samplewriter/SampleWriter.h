#pragma once
// Writes a workbench project the way a user builds it in the project pane:
// the project model's new-project, insert-POU and insert-task operations
// answered by a script instead of dialogs, each part's source file written
// as its editor would save it. WriteSampleProject builds the tank heater
// sample of examples/ with it: the data types TankState and History, the
// function Clamp, the function block Debounce, the programs Heater (ST) and
// Blink (IL) without their hand-written position markers, the tasks Control
// and Lamp and the two IO tags of Sample.project.
//
// Folders and names are GBK; folders end in '/'.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/IoTagFile.h"

namespace plc {

class CWkspTreeDoc;

namespace sample {

// The text with every position marker ("@EBP,...<tab>" at a line's start)
// taken out, as an editor holds it.
std::string StripPositionMarkers(std::string_view text);

// A program's source split into its declarations (everything up to the last
// line that ends a variable block, comments before it included) and its body.
std::pair<std::string, std::string> SplitProgramSource(std::string_view text);

class CSampleWriter {
public:
    // programDir: the workbench's program folder (the system library's place).
    explicit CSampleWriter(std::string programDir);
    ~CSampleWriter();
    CSampleWriter(const CSampleWriter&) = delete;
    CSampleWriter& operator=(const CSampleWriter&) = delete;

    // Makes the folder baseFolder + name + '/' (which must not exist) and
    // the project's default tree in it.
    bool NewProject(const std::string& baseFolder, const std::string& name);

    // Inserts under the folder of the kind and writes the source file's text.
    bool AddStructType(const std::string& name, const std::string& text);
    bool AddArrayType(const std::string& name, const std::string& arrayType, const std::string& text);
    bool AddFunction(const std::string& name, const std::string& text);
    bool AddFunctionBlock(const std::string& name, const std::string& text);
    // language: 1 text (ST or IL), 3 FBD, 4 ladder. The declaration part gets
    // declarations; a text body gets body. The paths of the declaration and
    // body files are returned in *parts (FBD and ladder bodies are left to
    // the caller, who writes them in their own format).
    bool AddProgram(const std::string& name, int32_t language, const std::string& declarations,
                    const std::string& body, std::pair<std::string, std::string>* parts = nullptr);
    // A task running its programs in this order.
    bool AddTask(const std::string& name, int32_t intervalMs, int32_t priority, int32_t stack,
                 const std::vector<std::string>& programs);
    // The global variables' text.
    bool SetGlobals(const std::string& text);
    // The IO-tag file of the mapping node.
    bool SetIoTags(const std::vector<IoTagRecord>& tags);
    // Saves the project; its file's path.
    std::optional<std::string> Finish();

    CWkspTreeDoc& Document();
    const std::string& Error() const { return m_strError; }

private:
    class Script;
    bool Fail(const std::string& why);
    bool SelectFolder(const char* label, int32_t type);
    bool WriteText(const std::string& path, const std::string& text);

    std::string m_strError;
    std::unique_ptr<Script> m_pScript;
    std::unique_ptr<CWkspTreeDoc> m_pDoc;
};

// The sample of examplesDir as the project "Sample" in baseFolder; the
// project file's path, or nothing with the reason in *error.
std::optional<std::string> WriteSampleProject(const std::string& baseFolder, const std::string& examplesDir,
                                              const std::string& programDir, std::string* error);

}  // namespace sample
}  // namespace plc
