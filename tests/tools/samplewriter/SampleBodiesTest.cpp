// The sample's FBD and ladder bodies as the editors read them back: their
// generated texts, their files stable through a load and a store, and the
// whole sample compiling with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "compiler/CompilerErrors.h"
#include "compiler/CompilerState.h"
#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDDoc.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDNet.h"
#include "editors/fbd/FBDVar.h"
#include "editors/ladder/LadderEditorDoc.h"
#include "platform/Gbk.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"
#include "tools/plcc/PlccDriver.h"
#include "tools/projectfiles/ProjectDescription.h"
#include "tools/samplewriter/SampleFbd.h"
#include "tools/samplewriter/SampleLadder.h"
#include "tools/simcore/TagFile.h"

namespace plc {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

fs::path Examples() { return fs::path(PLC_SOURCE_DIR) / "examples"; }

class SampleBodiesTest : public ::testing::Test {
protected:
    test::TempFolder folder{"plc-sample-bodies"};
};

TEST_F(SampleBodiesTest, AlarmClampsTheTemperatureIntoTheAlarmLevel) {
    const fs::path path = folder.Path() / "Alarm_PD.fbd";
    ASSERT_TRUE(sample::WriteAlarmBody(path.string()));
    CFBDDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.string()));
    EXPECT_EQ(doc.GetSourceText(), "VAR\r\nEND_VAR\r\nAlarmLevel := Clamp(Temperature,0.0,100.0);\r\n");
    // One block, four variables, a segment per connection.
    int vars = 0, lines = 0, blocks = 0;
    for (const auto& element : doc.GetElements()) {
        vars += element->GetType() == kFBDTypeVar;
        lines += element->GetType() == kFBDTypeLine;
        blocks += element->GetType() == kFBDTypeBlock;
    }
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(vars, 4);
    EXPECT_EQ(lines, 4);
    // Every segment is horizontal and joins the two pins it names.
    for (const auto& element : doc.GetElements()) {
        const CFBDLine* line = AsLine(element.get());
        if (!line) continue;
        const FBDPin& start = line->GetStartPin();
        ASSERT_EQ(line->GetBranches().size(), 1u);
        const FBDPin& end = line->GetBranches()[0];
        ASSERT_NE(start.pFar, nullptr);
        ASSERT_NE(end.pFar, nullptr);
        EXPECT_TRUE(line->IsHorizontal());
        EXPECT_EQ(line->GetPosition(), start.pFar->GetPinPoint(2, start.farNumber));
        EXPECT_EQ(line->GetEnd(), end.pFar->GetPinPoint(1, end.farNumber));
    }
    EXPECT_TRUE(IsNetConsistent(doc.GetElements()));
    // A store of what was read gives the same bytes.
    const fs::path again = folder.Path() / "again.fbd";
    ASSERT_TRUE(doc.OnSaveDocument(again.string()));
    EXPECT_EQ(ReadFile(again), ReadFile(path));
}

TEST_F(SampleBodiesTest, AlarmMarksTheAssignmentOfItsOutputVariable) {
    CFBDDoc doc;
    sample::BuildAlarmDiagram(doc);
    doc.SetNodeInfo(6, 3);
    const CFBDVar* level = nullptr;
    for (const auto& element : doc.GetElements())
        if (const CFBDVar* var = AsVar(element.get()); var && var->GetName() == "AlarmLevel") level = var;
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(doc.GetDebugSourceText(), "VAR\r\nEND_VAR\r\n@EBP,6,1,3," + std::to_string(level->GetDebugId()) +
                                            "\tAlarmLevel := Clamp(Temperature,0.0,100.0);\r\n");
}

TEST_F(SampleBodiesTest, PumpRunsThePumpWhileTheButtonIsPressedAndTheDoorClosed) {
    const fs::path path = folder.Path() / "Pump_PD.lad";
    ASSERT_TRUE(sample::WritePumpBody(path.string()));
    CLadderEditorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.string()));
    ASSERT_EQ(doc.GetRungs().size(), 1u);
    const std::string text = doc.GetSourceText();
    EXPECT_NE(text.find("PumpOn := StartButton AND DoorClosed;\r\n"), std::string::npos) << text;
    // The side file holds the same text, without position markers.
    const std::string side = ReadFile(folder.Path() / "Pump_PD.ST");
    EXPECT_EQ(side, text);
    EXPECT_EQ(side.find("@EBP"), std::string::npos);
    doc.SetNodeInfo(6, 4);
    EXPECT_NE(doc.GetDebugSourceText().find("@EBP,6,1,4,"), std::string::npos) << doc.GetDebugSourceText();
    const fs::path again = folder.Path() / "again.lad";
    ASSERT_TRUE(doc.OnSaveDocument(again.string()));
    EXPECT_EQ(ReadFile(again), ReadFile(path));
}

// The sample with its four programs compiles as the whole-project compile
// takes them: Heater and Blink from examples/, Alarm and Pump from the texts
// their bodies generate.
TEST_F(SampleBodiesTest, TheWholeSampleCompilesWithTheGeneratedBodies) {
    CFBDDoc alarm;
    sample::BuildAlarmDiagram(alarm);
    CLadderEditorDoc pump;
    sample::BuildPumpRungs(pump);
    WriteFile(folder.Path() / "Alarm.st", alarm.GetSourceText());
    WriteFile(folder.Path() / "Pump.st", pump.GetSourceText());

    CompilerState::Instance().Reset();
    test::RecordingSink sink;
    SetOutputSink(&sink);
    PlccOptions options;
    options.systemLibrary = (fs::path(PLC_SOURCE_DIR) / "resources" / "library" / "stStdLib.lib").string();
    options.typeFiles = {(Examples() / "DataTypes.st").string()};
    options.globalsFile = (Examples() / "Globals.st").string();
    options.libraryFiles = {(Examples() / "Clamp.st").string(), (Examples() / "Debounce.st").string()};
    options.programs = {{"Heater", (Examples() / "Heater.st").string()},
                        {"Blink", (Examples() / "Blink.il").string()},
                        {"Alarm", (folder.Path() / "Alarm.st").string()},
                        {"Pump", (folder.Path() / "Pump.st").string()}};
    CPlccDriver driver(options);
    const bool compiled = driver.Compile();
    const std::string errors = sink.Tab(kTabError);
    SetOutputSink(nullptr);
    CompilerState::Instance().Reset();
    EXPECT_TRUE(compiled) << GbkToUtf8Lossy(errors);
    EXPECT_EQ(errors, "");
}

// What plcc gets for the two programs from the program is what their bodies generate.
TEST_F(SampleBodiesTest, TheProgramWritesTheTextsOfTheFbdAndLadderPrograms) {
    const fs::path texts = folder.Path() / "texts";
    const std::string command = std::string(PLC_BIN_DIR) + "/samplewriter --program-texts " + texts.string() + " > " +
                                (folder.Path() / "out.log").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(folder.Path() / "out.log");
    EXPECT_EQ(ReadFile(texts / "Alarm.st"), sample::AlarmSourceText());
    EXPECT_EQ(ReadFile(texts / "Pump.st"), sample::PumpSourceText());
    EXPECT_NE(ReadFile(texts / "Pump.st").find("PumpOn := StartButton AND DoorClosed;"), std::string::npos);
    // Both at once is no command line.
    EXPECT_NE(std::system((std::string(PLC_BIN_DIR) + "/samplewriter -o " + folder.Path().string() +
                           " --program-texts " + texts.string() + " > /dev/null 2>&1")
                              .c_str()),
              0);
}

// Every IO tag of the sample is one the simulated core serves, of the same
// type and direction, and a global of the same name and type takes it.
TEST(SampleProjectTest, EveryTagIsServedByTheCoreAndDeclaredAsAGlobal) {
    std::string error;
    const auto project = ParseProjectDescription(ReadFile(Examples() / "Sample.project"), &error);
    ASSERT_TRUE(project) << error;
    const auto tags = simcore::LoadTagFile(fs::path(PLC_SOURCE_DIR) / "tools" / "simcore" / "sample-tags.txt", &error);
    ASSERT_TRUE(tags) << error;
    const std::string globals = ReadFile(Examples() / "Globals.st");
    ASSERT_GE(project->tags.size(), 5u);
    for (const IoTagRecord& record : project->tags) {
        const std::string name = record.Name();
        const simcore::SimTag* served = nullptr;
        for (const simcore::SimTag& tag : *tags)
            if (tag.name == name) served = &tag;
        ASSERT_NE(served, nullptr) << name;
        EXPECT_EQ(served->type, record.type) << name;
        EXPECT_EQ(served->access, record.access) << name;
        const std::string type = simcore::TypeName(record.type);
        EXPECT_TRUE(std::regex_search(globals, std::regex("\\n\\s*" + name + "\\s*:\\s*" + type + "\\b")))
            << name << " : " << type;
    }
}

}  // namespace
}  // namespace plc
