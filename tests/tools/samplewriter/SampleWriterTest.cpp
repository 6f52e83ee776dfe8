// The sample project as the sample writer writes it: it opens in a fresh
// project document with the tree a user would have built, its sources carry
// no hand-written markers, its task and IO-tag files hold Sample.project's
// tasks and tags, and it compiles into Bin through the real compile service.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/IdCounters.h"
#include "editors/fbd/FBDDoc.h"
#include "editors/ladder/LadderEditorDoc.h"
#include "link/IoTagFile.h"
#include "link/TaskConfigFile.h"
#include "platform/FileSystem.h"
#include "support/FakeDocumentServices.h"
#include "support/RecordingMessageBoxService.h"
#include "support/RecordingOutputPane.h"
#include "support/TempFolder.h"
#include "tools/projectfiles/ProjectDescription.h"
#include "tools/samplewriter/SampleWriter.h"
#include "workspace/CompileService.h"
#include "workspace/WkspTreeDoc.h"

namespace plc::test {
namespace {

namespace fs = std::filesystem;
using sample::SplitProgramSource;
using sample::StripPositionMarkers;

// Reads in binary mode, so comparisons see the bytes as they lie on disk. A file that cannot be
// opened gives an empty string, not an error; a check that some text is absent would then pass on
// its own, so the tests pair it with a check that other text is present in the same file.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A marker runs from @EBP at the start of a line through the tab behind it: "@EBP,6,1,1,2\tb :=
// 2;" becomes "b := 2;". The third row has the same characters inside a string literal in
// mid-line, where they stay. The last two rows fix the line end: a last line without a newline
// gets one, even when stripping leaves that line empty.
TEST(SampleSourceTest, MarkersAreStrippedOnlyAtTheStartOfALine) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"@EBP,6,1,1,25\tTank.cycles := Tank.cycles + 1;\n", "Tank.cycles := Tank.cycles + 1;\n"},
        {"a := 1;\n@EBP,6,1,1,2\tb := 2;\nc := 3;\n", "a := 1;\nb := 2;\nc := 3;\n"},
        {"x := '@EBP,6,1,1,2\t';\n", "x := '@EBP,6,1,1,2\t';\n"},
        {"@EBP,6,1,1,2", "\n"},  // a marker with nothing behind it
        {"no markers", "no markers\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(StripPositionMarkers(r.in), r.out) << r.in;
}

// The cut falls behind the line of the last END_VAR, here the one of VAR_TEMP, and blanks around
// the keyword do not hide it. Whatever stands before the first block, such as the comment, stays
// with the declarations, so both halves joined give the source again. Without any block the
// declarations are empty and the whole text is body.
TEST(SampleSourceTest, DeclarationsEndAtTheLastVariableBlock) {
    auto [decl, body] = SplitProgramSource("(* c *)\nVAR\n a : INT;\nEND_VAR\nVAR_TEMP\n i : INT;\n  END_VAR  \nLD a\nST a\n");
    EXPECT_EQ(decl, "(* c *)\nVAR\n a : INT;\nEND_VAR\nVAR_TEMP\n i : INT;\n  END_VAR  \n");
    EXPECT_EQ(body, "LD a\nST a\n");
    auto [none, all] = SplitProgramSource("a := 1;\n");
    EXPECT_EQ(none, "");
    EXPECT_EQ(all, "a := 1;\n");
}

// Gives each test its own temporary folder with two parts: a program folder that holds the system
// library, and the place where projects are written. The example sources are read straight from
// the source tree.
class SampleWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Creates the program folder along with its library folder; copy_file makes no folders and
        // would throw without this.
        fs::create_directories(programDir / "library");
        fs::copy_file(fs::path(PLC_SOURCE_DIR) / "resources" / "library" / "stStdLib.lib",
                      programDir / "library" / "stStdLib.lib");
    }
    // Runs the writer in this process and returns the path of the project file, or nothing with
    // the reason in error. The fixture does not create base, so on a first write the writer has to
    // make it.
    std::optional<std::string> Write(std::string* error) {
        return sample::WriteSampleProject(base.string(), examples, programDir.string(), error);
    }
    // The labels of the children of the node of that name and type.
    static std::vector<std::string> Children(CWkspTreeDoc& doc, const char* label, int32_t type) {
        std::vector<std::string> names;
        // A missing node yields a single entry such as "(no Control)", so the caller's comparison
        // fails with the label in its message.
        HTREEITEM folder = doc.FindNodeByName(kNoItem, label, type);
        if (!folder) return {"(no " + std::string(label) + ")"};
        for (HTREEITEM item : doc.m_pTree->GetChildren(folder)) names.push_back(doc.GetNode(item)->m_strName);
        return names;
    }

    // Must stay the first member: base and programDir are initialised from it, and members are
    // initialised in the order of their declaration.
    TempFolder dir{"samplewriter"};
    fs::path base = dir.Path() / "projects";
    fs::path programDir = dir.Path() / "bin";
    std::string examples = std::string(PLC_SOURCE_DIR) + "/examples";
};

TEST_F(SampleWriterTest, TheProjectOpensWithTheSamplesTreeAndFiles) {
    std::string error;
    std::optional<std::string> project = Write(&error);
    ASSERT_TRUE(project) << error;
    EXPECT_EQ(*project, (base / "Sample" / "Sample.qvp").string());

    FakeDocumentServices services;
    RecordingMessageBoxService boxes;
    CWkspTreeDoc doc(programDir.string(), nullptr, &services, &boxes);
    ASSERT_TRUE(doc.OpenProject(*project));
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_EQ(Children(doc, kLabelDataTypes, NODE_DATATYPE_FOLDER), (std::vector<std::string>{"History", "TankState"}));
    EXPECT_EQ(Children(doc, kLabelFunctions, NODE_FUNCTION_FOLDER), std::vector<std::string>{"Clamp"});
    EXPECT_EQ(Children(doc, kLabelFunctionBlocks, NODE_FB_FOLDER),
              (std::vector<std::string>{"Debounce", kLabelSystemLibrary}));
    EXPECT_EQ(Children(doc, kLabelPrograms, NODE_PROGRAM_FOLDER),
              (std::vector<std::string>{"Alarm", "Blink", "Heater", "Pump"}));
    EXPECT_EQ(Children(doc, kLabelTasks, NODE_TASK_FOLDER), (std::vector<std::string>{"Control", "Lamp"}));
    // A task's programs stand in the order of their names, the order they run in.
    EXPECT_EQ(Children(doc, "Control", NODE_TASK), (std::vector<std::string>{"Alarm", "Heater", "Pump"}));
    // Program IDs in the order of insertion; the language of each body.
    const struct {
        const char* name;
        int32_t id, language;
    } programs[] = {{"Heater", 0, 1}, {"Blink", 1, 1}, {"Alarm", 2, 3}, {"Pump", 3, 4}};
    // IDs and tree order differ on purpose here: Alarm stands first in the tree but has ID 2,
    // since Heater and Blink went in before it. Blink's instruction list shares language 1 with
    // Heater's structured text, and its body is a .st file too.
    for (const auto& p : programs) {
        const CProjNode* node = doc.GetNode(doc.FindNodeByName(kNoItem, p.name, NODE_PROGRAM));
        ASSERT_NE(node, nullptr) << p.name;
        EXPECT_EQ(node->m_nParam2, p.id) << p.name;
        EXPECT_EQ(node->m_nParam1, p.language) << p.name;
    }
    // The FBD and ladder bodies are the editors' files; the ladder's text
    // lies beside its body.
    EXPECT_EQ(Read(base / "Sample" / "Alarm_PD.fbd").substr(0, 3), "FBD");
    EXPECT_TRUE(fs::is_regular_file(base / "Sample" / "Pump_PD.lad"));
    EXPECT_NE(Read(base / "Sample" / "Pump_PD.ST").find("PumpOn := StartButton AND DoorClosed;"), std::string::npos);

    const fs::path folder = base / "Sample";
    const std::string heaterBody = Read(folder / "Heater_PD.st");
    EXPECT_EQ(heaterBody.find("@EBP"), std::string::npos);
    EXPECT_NE(heaterBody.find("Tank.cycles := Tank.cycles + 1;"), std::string::npos);
    // The declaration part may hold no statement of the body, and VAR_TEMP in it shows that the
    // split came after the last variable block, not the first.
    EXPECT_EQ(Read(folder / "Heater_PV.st").find("demand :="), std::string::npos);
    EXPECT_NE(Read(folder / "Heater_PV.st").find("VAR_TEMP"), std::string::npos);
    EXPECT_NE(Read(folder / "Blink_PD.st").find("LD ticks + 1"), std::string::npos);
    // Globals and functions are copied whole; only programs are split into a declaration and a
    // body file.
    EXPECT_EQ(Read(folder / "Sample_GV.st"), Read(examples + "/Globals.st"));
    EXPECT_EQ(Read(folder / "Clamp_F.st"), Read(examples + "/Clamp.st"));

    // The task file is the tree's; the runtime reads the tags by their codec.
    std::optional<std::vector<uint8_t>> tasks = ReadWholeFile((folder / TaskConfigFileName("Sample")).string(), 1 << 20);
    ASSERT_TRUE(tasks);
    // The expected file is built record by record and encoded with the codec, then compared as
    // bytes, so a difference in any encoded field or in the order of tasks or programs fails.
    std::vector<uint8_t> expected;
    {
        TaskBlock control, lamp;
        control.task.SetName("Control");
        control.task.interval = 100;
        control.task.priority = 2;
        control.task.stack = kStackMedium;  // the description's tasks all take it
        for (const auto& [name, id] : {std::pair<const char*, uint32_t>{"Alarm", 2}, {"Heater", 0}, {"Pump", 3}}) {
            TaskProgramRecord program;
            program.SetName(name);
            program.id = id;  // the project model's IDs, counted from 0
            control.programs.push_back(program);
        }
        lamp.task.SetName("Lamp");
        lamp.task.interval = 50;
        lamp.task.priority = 3;
        lamp.task.stack = kStackMedium;
        TaskProgramRecord blink;
        blink.SetName("Blink");
        blink.id = 1;
        lamp.programs.push_back(blink);
        expected = EncodeTaskConfig({control, lamp});
    }
    EXPECT_EQ(*tasks, expected);
    // The IO tags are Sample.project's, in its order.
    std::vector<IoTagRecord> tags;
    std::string error2;
    ASSERT_TRUE(ReadIoTagFile(folder / "Sample.cxt", tags, &error2)) << error2;
    auto description = ParseProjectDescription(Read(examples + "/Sample.project"), &error2);
    ASSERT_TRUE(description) << error2;
    ASSERT_EQ(tags.size(), description->tags.size());
    ASSERT_GE(tags.size(), 2u);
    for (size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(tags[i].Name(), description->tags[i].Name());
        EXPECT_EQ(tags[i].access, description->tags[i].access);
        EXPECT_EQ(tags[i].type, description->tags[i].type);
    }
    // The loop compares two parsed lists with each other; these literal names and directions tie
    // them to the sample itself.
    EXPECT_EQ(tags[0].Name(), "Temperature");
    EXPECT_EQ(tags[0].access, kIoAccessRead);
    EXPECT_EQ(tags[1].Name(), "HeaterPower");
    EXPECT_EQ(tags[1].access, kIoAccessWrite);
    EXPECT_EQ(tags[4].Name(), "PumpOn");
    EXPECT_EQ(tags[4].access, kIoAccessWrite);
}

// Writes the project, loads the fake services with each file's text, opens the project and
// compiles it through the real service.
TEST_F(SampleWriterTest, TheProjectCompilesIntoBin) {
    std::string error;
    std::optional<std::string> project = Write(&error);
    ASSERT_TRUE(project) << error;
    // The editors would give each source file's text: a text file as it is
    // on disk, a diagram or a ladder body as its document generates it.
    FakeDocumentServices parts;
    for (const auto& entry : fs::directory_iterator(base / "Sample")) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        if (entry.path().extension() == ".fbd") {
            CFBDDoc body;
            ASSERT_TRUE(body.OnOpenDocument(path));
            // The node type and ID go into the position markers of the debug text, so they must be
            // set before that text is generated. The ID is the one the project tree gives the
            // program.
            body.SetNodeInfo(NODE_PROGRAM_PART, 2);  // Alarm's ID
            parts.sourceTexts[path] = body.GetDebugSourceText();
        } else if (entry.path().extension() == ".lad") {
            CLadderEditorDoc body;
            ASSERT_TRUE(body.OnOpenDocument(path));
            body.SetNodeInfo(NODE_PROGRAM_PART, 3);  // Pump's ID
            parts.sourceTexts[path] = body.GetDebugSourceText();
        } else {
            parts.sourceTexts[path] = Read(entry.path());
        }
    }
    RecordingMessageBoxService boxes;
    RecordingOutputPane pane;
    CIdCounters counters;
    CCompileService service(&counters);
    CWkspTreeDoc doc(programDir.string(), nullptr, &parts, &boxes);
    ASSERT_TRUE(doc.OpenProject(*project));
    // The service and the pane are attached after the project is open and before CompileAll, which
    // works through both.
    doc.SetCompileService(&service);
    doc.SetOutputPane(&pane);
    EXPECT_TRUE(doc.CompileAll()) << pane.Tab(0) << pane.Tab(3);
    EXPECT_TRUE(pane.Tab(0).ends_with("\n编译成功！\n")) << pane.Tab(0);
    // Functions come first, then function blocks, then programs. The programs are compiled in the
    // order of their names, not of their IDs, which would put Heater first.
    EXPECT_NE(pane.Tab(0).find(
                  "正在编译功能...\nClamp\n正在编译功能块...\nDebounce\n正在编译程序...\nAlarm\nBlink\nHeater\nPump\n"),
              std::string::npos)
        << pane.Tab(0);
    // A Bin folder that does not exist makes is_empty throw, which fails the test as well.
    EXPECT_FALSE(fs::is_empty(base / "Sample" / "Bin"));
}

// The folder alone is enough for a refusal, even with no project file in it. The writer must
// report the reason, leave the user's file as it was and add no project file.
TEST_F(SampleWriterTest, AnExistingProjectFolderIsNeverWrittenInto) {
    fs::create_directories(base / "Sample");
    std::ofstream(base / "Sample" / "keep.txt") << "mine";
    std::string error;
    EXPECT_FALSE(Write(&error));
    EXPECT_NE(error.find("exists"), std::string::npos) << error;
    EXPECT_EQ(Read(base / "Sample" / "keep.txt"), "mine");
    EXPECT_FALSE(fs::exists(base / "Sample" / "Sample.qvp"));
}

// Runs the built program instead of calling the writer, so the command line, the exit status and
// the printed output are covered too.
TEST_F(SampleWriterTest, TheProgramWritesTheSameProject) {
    const std::string command = std::string(PLC_BIN_DIR) + "/samplewriter -o " + base.string() + " --program-dir " +
                                programDir.string() + " > " + (dir.Path() / "out.log").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << Read(dir.Path() / "out.log");
    EXPECT_TRUE(fs::is_regular_file(base / "Sample" / "Sample.qvp"));
    // Has to be checked before the second run, whose redirection empties the log.
    EXPECT_NE(Read(dir.Path() / "out.log").find("Sample.qvp"), std::string::npos);
    // A second run refuses and leaves the first project alone.
    const auto written = Read(base / "Sample" / "Sample.qvp");
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_EQ(Read(base / "Sample" / "Sample.qvp"), written);
}

}  // namespace
}  // namespace plc::test
