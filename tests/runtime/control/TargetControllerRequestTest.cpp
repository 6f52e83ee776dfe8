// The request dispatcher: replies, payload checks, breakpoints, single step,
// the tag namespace, the state query, project selection and file download.

#include <unistd.h>

#include "TargetControllerFixture.h"
#include "platform/IniFile.h"

namespace plc::test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> b;
    for (int v : values) b.push_back(static_cast<uint8_t>(v));
    return b;
}

// Lays a file payload out by hand as name length, name, closing byte, content size and content.
// Both lengths are written as given and need not match what follows, so a row can break one field
// at a time; a negative nul leaves the closing byte out.
std::vector<uint8_t> FileData(int32_t nameLength, const std::string& name, int nul, int32_t size,
                              const std::vector<uint8_t>& content) {
    WireWriter w;
    w.I32(nameLength);
    w.Bytes(name.data(), name.size());
    if (nul >= 0) w.U8(static_cast<uint8_t>(nul));
    w.I32(size);
    w.Bytes(content.data(), content.size());
    return w.Take();
}

CommMessage FileMessage(const std::string& name, const std::vector<uint8_t>& content) {
    FileRequest f;
    f.name = name;
    f.content = content;
    return CommMessage(REQ_FILE, f.Encode());
}

// Every regular file below folder, relative to it, '/'-separated.
std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).generic_string());
    // Directory iteration has no fixed order; sorting makes two listings comparable with ==.
    std::sort(files.begin(), files.end());
    return files;
}

using DispatcherTest = TargetControllerFixture;

// ---- payload checks ----

struct MalformedRow {
    const char* what;
    uint16_t code;
    std::vector<uint8_t> data;
};

class MalformedRequest : public TargetControllerFixture, public ::testing::WithParamInterface<MalformedRow> {};

TEST_P(MalformedRequest, IsRefusedAndChangesNothing) {
    // With a project selected, a refused file row fails on its payload and not for want of a
    // project. The listing is taken afterwards because selecting a project writes the settings
    // file.
    SelectProject();
    const auto before = FilesBelow(programFolder.Path());
    CommMessage reply = Request(CommMessage(GetParam().code, GetParam().data));
    EXPECT_EQ(reply.code, RPL_REFUSED);
    EXPECT_TRUE(reply.data.empty());
    EXPECT_EQ(controller->GetBreakpoints().Size(), 0u);
    EXPECT_EQ(controller->StateLetter(), 'C');
    EXPECT_EQ(FilesBelow(programFolder.Path()), before);
    // The row that names project q without its NUL must leave p selected, unlike a well-formed but
    // unacceptable name, which clears the selection.
    EXPECT_EQ(controller->SelectedProject(), "p");
}

// The rows miss the accepted layout by little: a breakpoint takes 13 bytes and gets 12, a name
// length of 40 is followed by only 3 + 1 + 4 = 8 bytes, a size of 10 by 3 content bytes and a size
// of 1 by 2. The index names the tests because googletest allows no blanks or punctuation in such
// names.
INSTANTIATE_TEST_SUITE_P(
    Payloads, MalformedRequest,
    ::testing::Values(
        MalformedRow{"breakpoint of 12 bytes", REQ_BREAKPOINT, std::vector<uint8_t>(12, 0)},
        MalformedRow{"breakpoint without data", REQ_BREAKPOINT, {}},
        MalformedRow{"step name without NUL", REQ_SINGLE_STEP, Bytes({'M', 'a', 'i', 'n'})},
        MalformedRow{"step without data", REQ_SINGLE_STEP, {}},
        MalformedRow{"command without its letter", REQ_COMMAND, {}},
        MalformedRow{"project name without NUL", REQ_PROJECT, Bytes({'q'})},
        MalformedRow{"file: only part of the name length", REQ_FILE, Bytes({1, 0, 0})},
        MalformedRow{"file: name longer than the data", REQ_FILE, FileData(40, "a.o", 0, 0, {})},
        MalformedRow{"file: negative name length", REQ_FILE, FileData(-3, "a.o", 0, 0, {})},
        MalformedRow{"file: no NUL behind the name", REQ_FILE, FileData(3, "a.o", 'x', 0, {})},
        MalformedRow{"file: content shorter than its size", REQ_FILE, FileData(3, "a.o", 0, 10, {1, 2, 3})},
        MalformedRow{"file: bytes behind the content", REQ_FILE, FileData(3, "a.o", 0, 1, {1, 2})},
        MalformedRow{"file: negative size", REQ_FILE, FileData(3, "a.o", 0, -1, {})},
        MalformedRow{"file: size missing", REQ_FILE, Bytes({3, 0, 0, 0, 'a', '.', 'o', 0})}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// A code without a handler is no error: the reply is the empty one, not RPL_REFUSED, whatever the
// data holds.
TEST_F(DispatcherTest, UnusedAndUnknownRequestsGetTheEmptyReply) {
    for (uint16_t code : {uint16_t{REQ_UNUSED}, uint16_t{0}, uint16_t{9}, uint16_t{200}}) {
        CommMessage reply = Request(CommMessage(code, Bytes({1, 2, 3})));
        EXPECT_TRUE(reply.IsEmpty()) << code;
    }
}

TEST_F(DispatcherTest, StateRequestAnswersTheLetterAsFourBytes) {
    EXPECT_EQ(Request(CommMessage(REQ_TARGET_STATE)).data, Bytes({'C', 0, 0, 0}));
    CommMessage reply = Request(CommandRequest('W'));
    reply = Request(CommMessage(REQ_TARGET_STATE));
    EXPECT_EQ(reply.code, RPL_TARGET_STATE);
    EXPECT_EQ(reply.data, Bytes({'W', 0, 0, 0}));
}

// ---- breakpoints ----

CommMessage BreakpointMessage(uint8_t op, int32_t a, int32_t b, int32_t c) {
    BreakpointRequest r;
    r.operation = op;
    r.position = {a, b, c};
    return CommMessage(REQ_BREAKPOINT, r.Encode());
}

TEST_F(DispatcherTest, BreakpointRequestsSetClearAndClearAll) {
    EXPECT_TRUE(Request(BreakpointMessage(BP_SET, 3, 7, 12)).IsEmpty());
    Request(BreakpointMessage(BP_SET, 4, 7, 12));
    Request(BreakpointMessage(BP_SET, 3, 7, 12));
    Request(BreakpointMessage(9, 5, 5, 5));  // an operation of no meaning
    Request(BreakpointMessage(BP_CLEAR, 3, 7, 12));
    // After the three sets the list is 3, 4, 3 by first number. Operation 9 adds nothing, and one
    // clear removes only the first match, so 4 and the later 3 remain in the order they were set.
    EXPECT_EQ(controller->GetBreakpoints().Snapshot(),
              (std::vector<BreakpointNode>{{4, 7, 12}, {3, 7, 12}}));
    EXPECT_TRUE(Request(BreakpointMessage(BP_CLEAR_ALL, 0, 0, 0)).IsEmpty());
    EXPECT_EQ(controller->GetBreakpoints().Size(), 0u);
}

TEST_F(DispatcherTest, BreakpointPayloadIsTakenUpToItsThirteenBytes) {
    std::vector<uint8_t> data = BreakpointMessage(BP_SET, -1, 2, 3).data;
    // A fourteenth byte is ignored, whereas one byte too few is refused. The -1 shows that
    // positions are read as signed.
    data.push_back(0xEE);
    EXPECT_TRUE(Request(CommMessage(REQ_BREAKPOINT, data)).IsEmpty());
    EXPECT_EQ(controller->GetBreakpoints().Snapshot(), (std::vector<BreakpointNode>{{-1, 2, 3}}));
}

// ---- single step ----

TEST_F(DispatcherTest, SingleStepRecordsTheProgramsTaskAndStepsOnlyWhileDebugging) {
    bridge.programs = {"Main", "Aux"};
    // Main sits in the second task, so a step that just took the first task of the file would
    // report Fast.
    WriteProject({Task("Fast", {"Aux"}), Task("Slow", {"Main"})});
    SelectProject();

    EXPECT_EQ(Request(TextRequest(REQ_SINGLE_STEP, "Main")).code, RPL_REFUSED) << "not debugging";
    EXPECT_EQ(controller->StepTask(), "") << "nothing loaded yet";
    ASSERT_TRUE(Commands("D"));
    // Loading may redraw the lamps as well, so the count is taken after D and only the step's own
    // redraw is checked.
    const int redraws = shell.redraws;

    EXPECT_TRUE(Request(TextRequest(REQ_SINGLE_STEP, "Main")).IsEmpty());
    EXPECT_EQ(controller->StepTask(), "Slow");
    EXPECT_EQ(shell.redraws, redraws + 1);
    // A name no program bears steps all tasks and keeps the step task.
    EXPECT_TRUE(Request(TextRequest(REQ_SINGLE_STEP, "Nobody")).IsEmpty());
    EXPECT_EQ(controller->StepTask(), "Slow");
    // Two calls for the two accepted steps: the one refused before D never reached the bridge.
    EXPECT_EQ(bridge.CountCalls("StepAll"), 2u);
    EXPECT_FALSE(controller->Flags().stopped) << "a step leaves the stopped state";
}

TEST_F(DispatcherTest, AStepBeforeTheOneBeforeEndedIsRefusedAndKeepsTheStepTask) {
    bridge.programs = {"Main", "Aux"};
    WriteProject({Task("Fast", {"Aux"}), Task("Slow", {"Main"})});
    SelectProject();
    ASSERT_TRUE(Commands("D"));
    EXPECT_TRUE(Request(TextRequest(REQ_SINGLE_STEP, "Main")).IsEmpty());
    EXPECT_EQ(bridge.lastStepTask, "Slow");

    bridge.refuseStep = true;  // the step of Main has not ended yet
    // Aux belongs to Fast. The controller may record that only once the bridge has accepted the
    // step; recorded earlier, StepTask would name a task that is not the one stepping.
    EXPECT_EQ(Request(TextRequest(REQ_SINGLE_STEP, "Aux")).code, RPL_REFUSED);
    EXPECT_EQ(controller->StepTask(), "Slow") << "the step under way stays the one reported";
    bridge.refuseStep = false;
    EXPECT_TRUE(Request(TextRequest(REQ_SINGLE_STEP, "Aux")).IsEmpty());
    EXPECT_EQ(bridge.lastStepTask, "Fast");
    EXPECT_EQ(controller->StepTask(), "Fast");
}

// ---- tag namespace ----

NamespaceRecord Space(const std::string& name, uint32_t type, uint32_t access) {
    // Zeroing the record pads a short name with NULs. A name of 32 bytes or more fills the field
    // and leaves no NUL, so a reader must stop at the field's end.
    NamespaceRecord r{};
    std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name));
    r.dataType = type;
    r.access = access;
    return r;
}

TEST_F(DispatcherTest, TagNamespaceHasOneRecordPerTagWithNamesBoundedToTheirField) {
    const std::string full(32, 'N');                        // fills the field, no NUL
    const std::string split = std::string(31, 'a') + "表";  // a character across the field's end
    // The field holds 32 bytes: of the third name it keeps the 31 letters and only the first byte
    // of the last character. The reply must drop that byte, since it is no character by itself.
    tags.nameSpace = {Space("Level", 0, 1), Space(full, 1, 3), Space(split, 2, 2)};

    CommMessage reply = Request(CommMessage(REQ_TAG_NAMESPACE));
    EXPECT_EQ(reply.code, RPL_TAG_NAMESPACE);
    ASSERT_EQ(reply.data.size(), 3 * IoTagRecord::kSize);
    auto records = DecodeIoTags(reply.data);
    EXPECT_EQ(records[0].Name(), "Level");
    EXPECT_EQ(records[0].type, 0);
    EXPECT_EQ(records[0].access, 1);
    EXPECT_EQ(records[1].Name(), full);
    EXPECT_EQ(records[1].type, 1) << "a full name field leaves the type byte alone";
    EXPECT_EQ(records[1].access, 3);
    EXPECT_EQ(records[2].Name(), std::string(31, 'a')) << "a character is never cut in half";
    EXPECT_EQ(records[2].type, 2);
    EXPECT_EQ(records[2].access, 2);
}

// A closed tag cache and no tag access at all (a null setup.tags) look the same to the caller: the
// normal reply code with no records, not a refusal.
TEST_F(DispatcherTest, TagNamespaceWithoutDataLinkHasNoRecords) {
    tags.open = false;
    CommMessage reply = Request(CommMessage(REQ_TAG_NAMESPACE));
    EXPECT_EQ(reply.code, RPL_TAG_NAMESPACE);
    EXPECT_TRUE(reply.data.empty());

    MakeController(false);
    reply = Request(CommMessage(REQ_TAG_NAMESPACE));
    EXPECT_EQ(reply.code, RPL_TAG_NAMESPACE);
    EXPECT_TRUE(reply.data.empty());
}

// ---- request 5 ----

TEST_F(DispatcherTest, ProjectRequestCreatesTheFolderWithBinAndRecordsTheName) {
    CommMessage reply = SelectProject("Mixer");
    EXPECT_EQ(reply.code, RPL_PROJECT);
    // The one data byte tells whether the project has a task file: 0 for none, 255 when there is
    // one.
    EXPECT_EQ(reply.data, std::vector<uint8_t>{0});
    EXPECT_TRUE(fs::is_directory(ProjectDir("Mixer") / "Bin"));
    EXPECT_EQ(controller->Settings().GetString("VM_PRO_CFG", "PROGRAM"), "Mixer");
    EXPECT_EQ(controller->SelectedProject(), "Mixer");
}

TEST_F(DispatcherTest, ProjectRequestAnswersByTheTaskFileInAnyCase) {
    for (const char* file : {"Mixer_TCI.cif", "Mixer_tci.cif", "Mixer_Tci.CIF"}) {
        // Each round starts from an empty folder; a file left from the round before would answer
        // 255 for the wrong spelling.
        fs::remove_all(ProjectDir("Mixer"));
        fs::create_directories(ProjectDir("Mixer"));
        WriteBytes(ProjectDir("Mixer") / file, OneTaskFileBytes());
        EXPECT_EQ(SelectProject("Mixer").data, std::vector<uint8_t>{255}) << file;
        EXPECT_FALSE(fs::exists(ProjectDir("Mixer") / "Bin")) << "an existing folder is left alone";
    }
    WriteBytes(ProjectDir("Other") / "Mixer_TCI.cif", {});
    EXPECT_EQ(SelectProject("Other").data, std::vector<uint8_t>{0}) << "the file must carry the project's name";
}

// A downloaded task configuration that waits for the next load counts as
// the project's.
TEST_F(DispatcherTest, ProjectRequestCountsADownloadedTaskFileThatWaitsForTheLoad) {
    EXPECT_EQ(SelectProject("Mixer").data, std::vector<uint8_t>{0});
    EXPECT_TRUE(Request(FileMessage("Mixer_TCI.cif", OneTaskFileBytes())).IsEmpty());
    // The download lies in the staging folder beside the project, so the 255 below can come only
    // from looking there too.
    EXPECT_FALSE(fs::exists(ProjectDir("Mixer") / "Mixer_TCI.cif"));
    EXPECT_EQ(SelectProject("Mixer").data, std::vector<uint8_t>{255});
}

TEST_F(DispatcherTest, ProjectFolderThatCannotBeMadeGetsTheEmptyReply) {
    if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
    // Without write permission the folder Mixer cannot be created. The rights are given back
    // before the checks, so that the temporary folder can be cleared at the end.
    fs::permissions(controller->ProjectsFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    CommMessage reply = SelectProject("Mixer");
    fs::permissions(controller->ProjectsFolder(), fs::perms::owner_all);
    EXPECT_TRUE(reply.IsEmpty());
    EXPECT_EQ(controller->Settings().GetString("VM_PRO_CFG", "PROGRAM"), "Mixer");
}

struct NameRow {
    const char* what;
    std::string name;
    bool accepted;
};

std::ostream& operator<<(std::ostream& os, const NameRow& r) { return os << r.what; }

class ProjectNameTable : public TargetControllerFixture, public ::testing::WithParamInterface<NameRow> {};

TEST_P(ProjectNameTable, OnlyAPlainFolderNameSelectsAProject) {
    // Project p is the known state to compare with: a refused name leaves the files and the
    // recorded PROGRAM as they are, but clears the selection.
    SelectProject("p");
    const auto before = FilesBelow(programFolder.Path());
    CommMessage reply = SelectProject(GetParam().name);
    if (GetParam().accepted) {
        EXPECT_EQ(reply.code, RPL_PROJECT);
        EXPECT_TRUE(fs::is_directory(ProjectDir(GetParam().name) / "Bin"));
        EXPECT_EQ(controller->Settings().GetString("VM_PRO_CFG", "PROGRAM"), GetParam().name);
        return;
    }
    EXPECT_TRUE(reply.IsEmpty());
    EXPECT_EQ(FilesBelow(programFolder.Path()), before);
    EXPECT_EQ(controller->Settings().GetString("VM_PRO_CFG", "PROGRAM"), "p");
    // Written as it stands, the name "p\nAutoRun=1" would put a second key into the settings file;
    // the fallback text shows that no such key arose.
    EXPECT_EQ(controller->Settings().GetString("VM_PRO_CFG", "AutoRun", "none"), "none");
    // Nothing is selected: a download that follows is not stored anywhere.
    EXPECT_EQ(controller->SelectedProject(), "");
    EXPECT_EQ(Request(FileMessage("x_TCI.cif", {1})).code, RPL_REFUSED);
}

// The limit is 49 bytes, not characters. In GBK 0x5C may be the second byte of a character, so a
// name has to be checked character by character; 0x95 opens a pair and cannot stand alone, and
// 0x80 opens none. The literal is split before "a" because a hex escape takes in every hex digit
// that follows, and a is one.
INSTANTIATE_TEST_SUITE_P(
    Names, ProjectNameTable,
    ::testing::Values(NameRow{"plain", "Mixer", true}, NameRow{"GBK", "搅拌机", true},
                      NameRow{"a trail byte 0x5C is no separator", "\x95\x5C" "a", true},
                      NameRow{"49 bytes", std::string(49, 'n'), true},
                      NameRow{"dots inside", "v1.2", true}, NameRow{"empty", "", false},
                      NameRow{"50 bytes", std::string(50, 'n'), false}, NameRow{"dot", ".", false},
                      NameRow{"dot dot", "..", false}, NameRow{"backslash", "a\\b", false},
                      NameRow{"slash", "a/b", false}, NameRow{"parent by slash", "../x", false},
                      NameRow{"drive", "C:x", false}, NameRow{"tab", "a\tb", false},
                      NameRow{"an extra settings line", "p\nAutoRun=1", false},
                      NameRow{"DEL", "a\x7F", false}, NameRow{"a lead byte alone", "a\x95", false},
                      NameRow{"no GBK byte", "a\x80", false}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// ---- request 6 ----

struct FileRow {
    const char* what;
    std::string name;
    const char* storedAs;  // relative to the project's folder; none: refused
};

std::ostream& operator<<(std::ostream& os, const FileRow& r) { return os << r.what; }

class FileStoreTable : public TargetControllerFixture, public ::testing::WithParamInterface<FileRow> {};

TEST_P(FileStoreTable, StoresOnlyInsideTheProjectsFolder) {
    SelectProject("p");
    const std::vector<uint8_t> content = {'o', 'b', 'j', 0, 1};
    CommMessage reply = Request(FileMessage(GetParam().name, content));
    if (GetParam().storedAs) {
        EXPECT_TRUE(reply.IsEmpty());
        // Staged beside the project until the next load takes the download.
        EXPECT_EQ(ReadBytes(StagedDir("p") / GetParam().storedAs), content);
        // The staging folder is called p:download. Names with a colon, such as C:x, are refused as
        // project names, so it cannot coincide with a project's folder.
        EXPECT_FALSE(fs::exists(ProjectDir("p") / GetParam().storedAs));
        EXPECT_EQ(FilesBelow(programFolder.Path()).size(), 2u) << "the settings file and the stored file";
    } else {
        EXPECT_EQ(reply.code, RPL_REFUSED);
        EXPECT_TRUE(reply.data.empty());
        // The settings file written by SelectProject is all there is: a refusal leaves no partial
        // or temporary file.
        EXPECT_EQ(FilesBelow(programFolder.Path()), std::vector<std::string>{"Project/VMcfg.ini"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileStoreTable,
    ::testing::Values(FileRow{"task file", "p_TCI.cif", "p_TCI.cif"}, FileRow{"IO-tag file", "p.cxt", "p.cxt"},
                      FileRow{"object file", "Bin\\x.o", "Bin/x.o"}, FileRow{"slash", "Bin/x.o", "Bin/x.o"},
                      FileRow{"Bin in any case", "BIN\\x.o", "Bin/x.o"},
                      FileRow{"a trail byte 0x5C is no separator", "\x95\x5C.o", "\x95\x5C.o"},
                      FileRow{"GBK object", "Bin\\主程序.code.o", "Bin/主程序.code.o"},
                      FileRow{"empty", "", nullptr}, FileRow{"parent", "..\\x", nullptr},
                      FileRow{"out of Bin", "Bin\\..\\..\\x", nullptr}, FileRow{"drive", "C:\\x", nullptr},
                      FileRow{"leading backslash", "\\x", nullptr}, FileRow{"absolute", "/x", nullptr},
                      FileRow{"parents by slash", "a/../../x", nullptr}, FileRow{"other folder", "a\\x", nullptr},
                      FileRow{"Bin alone", "Bin\\", nullptr}, FileRow{"deeper", "Bin\\sub\\x.o", nullptr},
                      FileRow{"dot dot", "..", nullptr}, FileRow{"dot", ".", nullptr},
                      FileRow{"tab", "x\ty.o", nullptr}, FileRow{"newline", "x\n.o", nullptr},
                      FileRow{"colon", "x:y.o", nullptr}, FileRow{"the Bin folder itself", "Bin", nullptr},
                      FileRow{"a lead byte alone", "x\x95", nullptr}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

TEST_F(DispatcherTest, FileBeforeAnyProjectIsRefused) {
    // The settings file lies directly in the projects folder, where a file stored under an empty
    // project name would end up; this name would then overwrite it.
    EXPECT_EQ(Request(FileMessage("VMcfg.ini", {'x'})).code, RPL_REFUSED);
    EXPECT_EQ(Request(FileMessage("p_TCI.cif", {'x'})).code, RPL_REFUSED);
    EXPECT_EQ(FilesBelow(programFolder.Path()), std::vector<std::string>{});
}

TEST_F(DispatcherTest, FileReplacesTheOldOneWhole) {
    SelectProject("p");
    // The longer file comes first, so bytes of it left behind the two new ones would show.
    Request(FileMessage("Bin\\a.o", std::vector<uint8_t>(1000, 7)));
    EXPECT_TRUE(Request(FileMessage("Bin\\a.o", {1, 2})).IsEmpty());
    EXPECT_EQ(ReadBytes(StagedDir("p") / "Bin" / "a.o"), Bytes({1, 2}));
    EXPECT_TRUE(Request(FileMessage("Bin\\empty.o", {})).IsEmpty());
    EXPECT_TRUE(fs::exists(StagedDir("p") / "Bin" / "empty.o"));
    EXPECT_EQ(fs::file_size(StagedDir("p") / "Bin" / "empty.o"), 0u);
}

TEST_F(DispatcherTest, ObjectFileGoesIntoTheExistingBinFolderOfAnyCaseOrANewOne) {
    fs::create_directories(ProjectDir("p") / "bin");
    SelectProject("p");
    EXPECT_TRUE(Request(FileMessage("Bin\\a.o", {1})).IsEmpty());
    EXPECT_TRUE(fs::exists(StagedDir("p") / "bin" / "a.o"));
    EXPECT_FALSE(fs::exists(StagedDir("p") / "Bin"));

    // Selecting q leaves the existing folder without a Bin, so the one checked here is made by the
    // file request, in the staging folder.
    fs::create_directories(ProjectDir("q"));
    SelectProject("q");
    EXPECT_TRUE(Request(FileMessage("Bin\\a.o", {1})).IsEmpty()) << "a folder without Bin gets one";
    EXPECT_TRUE(fs::exists(StagedDir("q") / "Bin" / "a.o"));
}

TEST_F(DispatcherTest, FileForAProjectWhoseFolderVanishedIsRefused) {
    SelectProject("p");
    fs::remove_all(ProjectDir("p"));
    EXPECT_EQ(Request(FileMessage("p.cxt", {1})).code, RPL_REFUSED);
    // A refused file must not bring the folder back by creating the missing parents of its path.
    EXPECT_FALSE(fs::exists(ProjectDir("p")));
}

}  // namespace
}  // namespace plc::test
