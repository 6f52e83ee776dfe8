/*
 * Drives the project model through the operations its dialogs normally serve: a step stores the
 * answers in the Script, calls the model, then looks in the tree for the new node to learn whether
 * the call worked and where the source file lies. WriteSampleProject reads and parses every
 * example first, then inserts types, function, function block and programs, sets the globals, and
 * adds the tasks and IO tags before saving. The first failure stays in m_strError and makes Finish
 * refuse to save, so the steps' single results may be ignored.
 */
#include "tools/samplewriter/SampleWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "tools/projectfiles/ProjectDescription.h"
#include "tools/samplewriter/SampleFbd.h"
#include "tools/samplewriter/SampleLadder.h"
#include "workspace/DocumentServices.h"
#include "workspace/MessageBoxService.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/WorkspaceDialogs.h"

namespace plc::sample {
namespace {

constexpr size_t kMaxSourceBytes = 16 * 1024 * 1024;

// When the conversion yields nothing the GBK bytes are used unchanged, so a caller has a path to
// try in every case and sees trouble in the file operation itself.
std::string Native(const std::string& gbk) { return ToNativePath(gbk).value_or(gbk); }

// The bytes are taken over unconverted, carriage returns included. An empty string is still a
// result, distinct from nullopt.
std::optional<std::string> ReadText(const std::string& gbkPath) {
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(Native(gbkPath), kMaxSourceBytes);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Cuts at '\n' only, so a '\r' stays at the end of its line. A final newline adds no empty line:
// "a\n\nb\n" gives "a", "" and "b", and empty text gives no lines.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        // After a last line without newline, start becomes size + 1, which also ends the loop.
        start = end + 1;
    }
    return lines;
}

// Taking off '\r' as well lets keyword comparisons work on files with CRLF line ends.
std::string Trim(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

// "@EBP,5\tx := 1;" becomes "x := 1;". Each line gets a '\n', the last one too even if the input
// had none there.
std::string StripPositionMarkers(std::string_view text) {
    std::string out;
    for (const std::string& line : Lines(text)) {
        std::string_view rest = line;
        if (rest.starts_with("@EBP,")) {
            const size_t tab = rest.find('\t');
            // A marker without a tab leaves an empty line, so the number of lines does not change.
            rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
        }
        out.append(rest);
        out += '\n';
    }
    return out;
}

std::pair<std::string, std::string> SplitProgramSource(std::string_view text) {
    const std::vector<std::string> lines = Lines(text);
    // lines.size() stands for "no END_VAR found"; the whole text then goes to the body. The match
    // is exact and case-sensitive once blanks are trimmed.
    size_t last = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (Trim(lines[i]) == "END_VAR") last = i;
    std::string declarations, body;
    for (size_t i = 0; i < lines.size(); ++i) ((last != lines.size() && i <= last) ? declarations : body) += lines[i] + "\n";
    return {declarations, body};
}

// The dialogs' answers and the editor documents' saving, as the writer
// scripts them.
class CSampleWriter::Script : public IWorkspaceDialogs, public IDocumentServices, public IMessageBoxService {
public:
    // The answers must be set before the model operation that asks for them. They are not cleared
    // afterwards; a later step overwrites those it needs. An unset one is returned as nullopt.
    std::optional<NewProjectChoice> project;
    std::optional<InsertPouChoice> pou;
    std::optional<std::string> arrayType;
    std::optional<std::string> definition;
    std::optional<TaskChoice> task;
    // The name RunSelectProgramDialog looks for among the programs it is offered.
    std::string program;
    // Texts of the boxes shown so far, in order; Fail quotes the last one.
    std::vector<std::string> boxes;

    // IWorkspaceDialogs
    std::optional<NewProjectChoice> RunNewProjectDialog(NewProjectMode) override {
        // The project folder is made as part of the answer, and a folder that cannot be made
        // counts as no choice. The name is appended directly, so baseFolder has to end in '/'.
        if (!project || !MakeDirectory(Native(project->baseFolder + project->name))) return std::nullopt;
        return project;
    }
    std::optional<InsertPouChoice> RunInsertPouDialog(int) override { return pou; }
    std::optional<std::string> RunArrayWizard(const std::string&) override { return arrayType; }
    std::optional<std::string> RunDefinitionDialog(bool, const std::string&) override { return definition; }
    std::optional<TaskChoice> RunInsertTaskDialog() override { return task; }
    std::optional<ProgramChoice> RunSelectProgramDialog(const std::vector<ProgramChoice>& offered) override {
        // A program that is not offered gives nullopt.
        for (const ProgramChoice& p : offered)
            if (p.name == program) return p;
        return std::nullopt;
    }

    // IDocumentServices: a source file is saved as its editor saves it.
    bool CreatePouDocument(const std::string& path, const std::string&, const std::string& text, int, int, int,
                           bool) override {
        // Binary mode keeps '\n' as given on every platform, and trunc replaces whatever the file
        // held before.
        std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
        out << text;
        return static_cast<bool>(out);
    }
    void SaveModifiedDocuments() override {}
    // CreatePouDocument puts text on disk at once, so no unsaved text can exist here.
    bool SaveAllModified() override { return true; }
    void CloseAllDocuments() override {}
    int CloseDocumentByPath(const std::string&) override { return 0; }
    std::optional<std::string> GetPouSourceText(const std::string& path, int, int, bool) override {
        return ReadText(path);
    }
    void BroadcastOnlineState(bool, bool) override {}
    void ShowDocumentMenu(bool) override {}
    void RefreshVariableWorksheet() override {}
    void AddToRecentFiles(const std::string&) override {}

    // IMessageBoxService: every box the project model shows is a failure here.
    MessageBoxAnswer Ask(const MessageBoxRequest& request) override {
        // The box is recorded and answered with Ok whatever it asks, so the run goes on without a
        // user.
        boxes.push_back(request.text);
        return MessageBoxAnswer::Ok;
    }
};

// One Script object serves as dialogs, document services and message boxes. m_pScript is declared
// before m_pDoc, so it exists when its pointer is handed over and is destroyed after the document
// that was given it.
CSampleWriter::CSampleWriter(std::string programDir)
    : m_pScript(std::make_unique<Script>()),
      m_pDoc(std::make_unique<CWkspTreeDoc>(std::move(programDir), m_pScript.get(), m_pScript.get(), m_pScript.get())) {}

// Defined here because the unique_ptr members need Script and CWkspTreeDoc as complete types,
// which the header only declares.
CSampleWriter::~CSampleWriter() = default;

CWkspTreeDoc& CSampleWriter::Document() { return *m_pDoc; }

// Keeps the first reason only, since later failures tend to follow from it, and adds the latest
// box text in brackets. Returns false so that callers can return its result directly.
bool CSampleWriter::Fail(const std::string& why) {
    if (m_strError.empty()) {
        m_strError = why;
        if (!m_pScript->boxes.empty()) m_strError += " (" + m_pScript->boxes.back() + ")";
    }
    return false;
}

// The empty string, the zeros and the false are arguments the Script's CreatePouDocument ignores.
bool CSampleWriter::WriteText(const std::string& path, const std::string& text) {
    if (!m_pScript->CreatePouDocument(path, {}, text, 0, 0, 0, false)) return Fail("cannot write " + path);
    return true;
}

bool CSampleWriter::NewProject(const std::string& baseFolder, const std::string& name) {
    // Checked before the model is called, so an existing "Sample" in the base folder is refused
    // untouched.
    if (FileExists(Native(baseFolder + name))) return Fail(baseFolder + name + " exists already");
    m_pScript->project = NewProjectChoice{baseFolder, name};
    m_pDoc->NewProject();
    // The model's NewProject result is read from m_bProjectOpen.
    if (!m_pDoc->m_bProjectOpen) return Fail("the project " + name + " could not be made in " + baseFolder);
    return true;
}

// AddPouNode and InsertTask are given no parent node, so the matching folder is selected before
// either is called. Label and type must both match.
bool CSampleWriter::SelectFolder(const char* label, int32_t type) {
    HTREEITEM folder = m_pDoc->FindNodeByName(kNoItem, label, type);
    if (folder == kNoItem || !m_pDoc->m_pTree->SelectItem(folder)) return Fail(std::string("no folder ") + label);
    return true;
}

namespace {

// The file of the node of that name and type; empty when there is none.
std::string NodeFile(CWkspTreeDoc& doc, const std::string& name, int32_t type) {
    HTREEITEM item = doc.FindNodeByName(kNoItem, name, type);
    const CProjNode* node = item ? doc.GetNode(item) : nullptr;
    // m_strFile is appended without a separator, so m_strProjectDir has to end in one.
    return node ? doc.m_strProjectDir + node->m_strFile : std::string();
}

}  // namespace

bool CSampleWriter::AddStructType(const std::string& name, const std::string& text) {
    if (!SelectFolder(kLabelDataTypes, NODE_DATATYPE_FOLDER)) return false;
    // The flag in the middle is false for a structure and true for an array; AddArrayType differs
    // in this and in the wizard's answer.
    m_pScript->pou = InsertPouChoice{name, false, 1};
    // The argument tells the kind of part: 0 here for a data type, 1 for a program, 2 for a
    // function block, 3 for a function.
    m_pDoc->AddPouNode(0);
    const std::string file = NodeFile(*m_pDoc, name, NODE_STRUCT_TYPE);
    if (file.empty()) return Fail("the structure " + name + " was not inserted");
    // Replaces what the insertion left in the file with the caller's complete text.
    return WriteText(file, text);
}

bool CSampleWriter::AddArrayType(const std::string& name, const std::string& arrayType, const std::string& text) {
    if (!SelectFolder(kLabelDataTypes, NODE_DATATYPE_FOLDER)) return false;
    m_pScript->pou = InsertPouChoice{name, true, 1};
    // The answer to the array wizard, without the semicolon; text is the full declaration that
    // goes into the file afterwards.
    m_pScript->arrayType = arrayType;
    m_pDoc->AddPouNode(0);
    const std::string file = NodeFile(*m_pDoc, name, NODE_ARRAY_TYPE);
    if (file.empty()) return Fail("the array " + name + " was not inserted");
    return WriteText(file, text);
}

bool CSampleWriter::AddFunction(const std::string& name, const std::string& text) {
    if (!SelectFolder(kLabelFunctions, NODE_FUNCTION_FOLDER)) return false;
    m_pScript->pou = InsertPouChoice{name, false, 1};
    // The source goes in as the definition dialog's answer, so no WriteText follows and NodeFile
    // only tests that the node exists.
    m_pScript->definition = text;
    m_pDoc->AddPouNode(3);
    if (NodeFile(*m_pDoc, name, NODE_FUNCTION).empty()) return Fail("the function " + name + " was not inserted");
    return true;
}

bool CSampleWriter::AddFunctionBlock(const std::string& name, const std::string& text) {
    if (!SelectFolder(kLabelFunctionBlocks, NODE_FB_FOLDER)) return false;
    m_pScript->pou = InsertPouChoice{name, false, 1};
    // As in AddFunction, the whole source is the definition dialog's answer.
    m_pScript->definition = text;
    m_pDoc->AddPouNode(2);
    if (NodeFile(*m_pDoc, name, NODE_FB).empty()) return Fail("the function block " + name + " was not inserted");
    return true;
}

bool CSampleWriter::AddProgram(const std::string& name, int32_t language, const std::string& declarations,
                               const std::string& body, std::pair<std::string, std::string>* parts) {
    if (!SelectFolder(kLabelPrograms, NODE_PROGRAM_FOLDER)) return false;
    m_pScript->pou = InsertPouChoice{name, false, language};
    m_pDoc->AddPouNode(1);
    HTREEITEM program = m_pDoc->FindNodeByName(kNoItem, name, NODE_PROGRAM);
    if (!program) return Fail("the program " + name + " was not inserted");
    std::string declFile, bodyFile;
    // A program's source lies in two child nodes. The low byte of m_nParam1 is 'V' for the
    // declarations; a child with another value is taken as the body.
    for (HTREEITEM item : m_pDoc->m_pTree->GetChildren(program)) {
        const CProjNode* part = m_pDoc->GetNode(item);
        if (!part) continue;
        ((part->m_nParam1 & 0xFF) == 'V' ? declFile : bodyFile) = m_pDoc->m_strProjectDir + part->m_strFile;
    }
    if (declFile.empty() || bodyFile.empty()) return Fail("the program " + name + " lacks a part");
    // Handed out before the writing, so the paths are set even when WriteText fails.
    if (parts) *parts = {declFile, bodyFile};
    if (!WriteText(declFile, declarations)) return false;
    // For 3 and 4 the body file is left as inserted and the result is true; other languages, such
    // as 1, get the body text.
    return language == 3 || language == 4 || WriteText(bodyFile, body);
}

bool CSampleWriter::AddTask(const std::string& name, int32_t intervalMs, int32_t priority, int32_t stack,
                            const std::vector<std::string>& programs) {
    // Needed because InsertTask is answered with programs[0]; the remaining programs follow one by
    // one in the loop.
    if (programs.empty()) return Fail("the task " + name + " has no program");
    if (!SelectFolder(kLabelTasks, NODE_TASK_FOLDER)) return false;
    m_pScript->task = TaskChoice{name, intervalMs, priority, stack};
    m_pScript->program = programs[0];
    m_pDoc->InsertTask();
    HTREEITEM task = m_pDoc->FindNodeByName(kNoItem, name, NODE_TASK);
    if (!task) return Fail("the task " + name + " was not inserted");
    for (size_t i = 1; i < programs.size(); ++i) {
        // AddProgramToTask is given no target, so the task is selected again in each round.
        if (!m_pDoc->m_pTree->SelectItem(task)) return Fail("the task " + name + " cannot be selected");
        m_pScript->program = programs[i];
        // Success is judged by the child count: a task with one child must have exactly two after
        // the call.
        const size_t before = m_pDoc->m_pTree->GetChildren(task).size();
        m_pDoc->AddProgramToTask();
        if (m_pDoc->m_pTree->GetChildren(task).size() != before + 1)
            return Fail("the program " + programs[i] + " was not added to the task " + name);
    }
    return true;
}

// Replaces the whole text of a node that belongs to the default tree, so NewProject has to come
// first.
bool CSampleWriter::SetGlobals(const std::string& text) {
    const std::string file = NodeFile(*m_pDoc, kLabelGlobals, NODE_GLOBALS);
    if (file.empty()) return Fail("the project has no global variables");
    return WriteText(file, text);
}

// Replaces the complete tag list; tags from an earlier call are not merged.
bool CSampleWriter::SetIoTags(const std::vector<IoTagRecord>& tags) {
    const std::string file = NodeFile(*m_pDoc, kLabelIoMapping, NODE_IO_MAPPING);
    if (file.empty()) return Fail("the project has no IO-tag mapping");
    if (!WriteFileAtomic(Native(file), EncodeIoTags(tags))) return Fail("cannot write " + file);
    return true;
}

std::optional<std::string> CSampleWriter::Finish() {
    // A project with any failed step is not saved by this call.
    if (!m_strError.empty()) return std::nullopt;
    if (!m_pDoc->SaveProject()) {
        Fail("the project file could not be saved");
        return std::nullopt;
    }
    return m_pDoc->GetPathName();
}

namespace {

// The data types of a TYPE block, one declaration each: name, its text
// (struct lines included) and whether it is an array.
struct TypeDeclaration {
    std::string name;
    // The original lines with their indentation, without TYPE and END_TYPE, which the caller puts
    // round them again.
    std::string text;
    bool isArray = false;
    std::string arrayType;  // "ARRAY[..] OF ..." without the semicolon
};

// Works line by line, so a declaration must start on a line of its own. "A : ARRAY[0..9] OF INT;"
// gives the name "A" and the arrayType "ARRAY[0..9] OF INT".
std::vector<TypeDeclaration> SplitTypes(std::string_view text) {
    std::vector<TypeDeclaration> types;
    bool inType = false, inStruct = false;
    for (const std::string& line : Lines(text)) {
        const std::string t = Trim(line);
        if (t == "TYPE") {
            inType = true;
            continue;
        }
        if (t == "END_TYPE") {
            inType = false;
            continue;
        }
        if (!inType || t.empty()) continue;
        // Tested before the colon search, because member lines hold colons too and would start new
        // types. types.back() exists, since inStruct is set just before its type is pushed.
        if (inStruct) {
            types.back().text += line + "\n";
            if (t.starts_with("END_STRUCT")) inStruct = false;
            continue;
        }
        const size_t colon = t.find(':');
        if (colon == std::string::npos) continue;
        TypeDeclaration d;
        d.name = Trim(std::string_view(t).substr(0, colon));
        d.text = line + "\n";
        std::string rest = Trim(std::string_view(t).substr(colon + 1));
        if (rest.starts_with("STRUCT")) {
            inStruct = true;
        } else if (rest.starts_with("ARRAY")) {
            d.isArray = true;
            // Only a semicolon at the very end is dropped; the Trim below then removes a blank
            // that stood before it.
            if (rest.ends_with(";")) rest.pop_back();
            d.arrayType = Trim(rest);
        }
        types.push_back(std::move(d));
    }
    return types;
}

}  // namespace

std::optional<std::string> WriteSampleProject(const std::string& baseFolder, const std::string& examplesDir,
                                              const std::string& programDir, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string dir = examplesDir;
    // "examples" becomes "examples/". An empty path stays empty, since a lone '/' would mean the
    // root.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::string base = baseFolder;
    if (!base.empty() && base.back() != '/') base += '/';
    std::map<std::string, std::string> sources;
    // All sources are read, and the description parsed, before anything is created, so a missing
    // or malformed example leaves no half-made project.
    for (const char* file : {"DataTypes.st", "Globals.st", "Clamp.st", "Debounce.st", "Heater.st", "Blink.il",
                             "Sample.project"}) {
        std::optional<std::string> text = ReadText(dir + file);
        if (!text) return fail("cannot read " + dir + file);
        sources[file] = *text;
    }
    std::string parseError;
    std::optional<ProjectDescription> description = ParseProjectDescription(sources["Sample.project"], &parseError);
    if (!description) return fail(dir + "Sample.project: " + parseError);

    std::error_code ec;
    // The overload with ec does not throw, and its error is not looked at here.
    std::filesystem::create_directories(Native(base), ec);
    CSampleWriter writer(programDir);
    writer.NewProject(base, "Sample");
    for (const TypeDeclaration& type : SplitTypes(sources["DataTypes.st"])) {
        // Each type gets a source file of its own, so each needs its own TYPE block.
        const std::string text = "TYPE\n" + type.text + "END_TYPE\n";
        if (type.isArray) writer.AddArrayType(type.name, type.arrayType, text);
        else writer.AddStructType(type.name, text);
    }
    writer.AddFunction("Clamp", sources["Clamp.st"]);
    writer.AddFunctionBlock("Debounce", sources["Debounce.st"]);
    for (const auto& [name, file] : {std::pair<std::string, std::string>{"Heater", "Heater.st"}, {"Blink", "Blink.il"}}) {
        // Markers have to go first: a line such as "@EBP,5\tEND_VAR" would not be recognised as
        // the end of the declarations.
        auto [declarations, body] = SplitProgramSource(StripPositionMarkers(sources[file]));
        writer.AddProgram(name, 1, declarations, body);
    }
    // The FBD and ladder bodies in their editors' own formats.
    for (const auto& [name, language, write] :
         {std::tuple<std::string, int32_t, bool (*)(const std::string&)>{"Alarm", 3, &WriteAlarmBody},
          {"Pump", 4, &WritePumpBody}}) {
        std::pair<std::string, std::string> parts;
        // If AddProgram fails, the body is skipped and Finish reports the reason. A failed write
        // is unknown to the writer, so it is returned at once.
        if (writer.AddProgram(name, language, "VAR\nEND_VAR\n", "", &parts) && !write(Native(parts.second)))
            return fail("cannot write " + parts.second);
    }
    writer.SetGlobals(sources["Globals.st"]);
    // Tasks come after the programs, because a task's program is picked by name from those the
    // model offers.
    for (const TaskBlock& block : description->tasks) {
        std::vector<std::string> programs;
        for (const TaskProgramRecord& p : block.programs) programs.push_back(p.Name());
        writer.AddTask(block.task.Name(), static_cast<int32_t>(block.task.interval),
                       static_cast<int32_t>(block.task.priority), static_cast<int32_t>(block.task.stack), programs);
    }
    writer.SetIoTags(description->tags);
    std::optional<std::string> project = writer.Finish();
    if (!project) return fail(writer.Error());
    return project;
}

}  // namespace plc::sample
