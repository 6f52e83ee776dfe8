// The IO-tag mapping dialog's decisions with a scripted runtime: opening,
// reconciling the mapping file, adding and deleting tags, and saving.

#include "workspace/IoTagMapModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "link/ICommClient.h"
#include "platform/FileSystem.h"
#include "support/RecordingMessageBoxService.h"
#include "support/TagNamespaceClient.h"
#include "support/TempFolder.h"

namespace plc::test {
namespace {

// Plays the runtime around the model: the client answers with a prepared reply, and the callbacks
// record what the model asks for or read their answers from the members below.
class IoTagMapModelTest : public ::testing::Test {
public:  // the failure table's steps change the fixture
    // Only the reply is prepared. No mapping file exists until a test writes one, and the tags are
    // deliberately out of order because the model has to sort them.
    void SetUp() override {
        file = dir.Path().string() + "/P1.cxt";
        client.reply = EncodeIoTags({IoTag("Temperature"), IoTag("Pump", kIoTagBool, kIoAccessWrite),
                                     IoTag("Level", kIoTagReal, kIoAccessReadWrite)});
    }
    // The callbacks capture the fixture, so changing a member later still affects a model built
    // earlier. Plain values such as hasContext are fixed when the struct is made.
    IoTagMapSeams Seams() {
        IoTagMapSeams s;
        s.hasContext = true;
        s.client = &client;
        s.isOnline = [this] { return online; };
        s.readTargetNode = [this]() -> std::optional<std::string> {
            ++targetReads;
            return targetNode;
        };
        s.sendCommand = [this](int command) {
            commands.push_back(command);
            // Imitates a user who picks a node in the dialog that the command opens.
            if (commandSetsTarget) targetNode = "PLC-1";
        };
        s.declare = [this](const std::string& name, const std::string& type) { declared.push_back(name + ":" + type); };
        s.undeclare = [this](const std::string& name) { undeclared.push_back(name); };
        s.boxes = &boxes;
        return s;
    }
    // The extra bytes go behind the last whole record, giving a file whose size is no multiple of
    // the record size.
    void WriteFile(const std::vector<IoTagRecord>& records, size_t extraBytes = 0) {
        std::vector<uint8_t> bytes = EncodeIoTags(records);
        bytes.resize(bytes.size() + extraBytes, 0x41);
        ASSERT_TRUE(WriteFileAtomic(file, bytes));
    }
    // An unreadable file gives an empty optional, which equals no byte vector, so a comparison
    // fails instead of passing by accident.
    std::optional<std::vector<uint8_t>> FileBytes() const { return ReadWholeFile(file, 1 << 20); }
    static std::vector<std::string> Names(const std::vector<IoTagRow>& rows) {
        std::vector<std::string> out;
        for (const IoTagRow& r : rows) out.push_back(r.name);
        return out;
    }
    size_t CoreRowOf(const CIoTagMapModel& m, const std::string& name) {
        for (size_t i = 0; i < m.CoreRows().size(); ++i)
            if (m.CoreRows()[i].name == name) return i;
        // Records the failure without ending the test, which then goes on with row 0.
        ADD_FAILURE() << name;
        return 0;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const MessageBoxRequest& r : boxes.asked) out.push_back(r.text);
        return out;
    }

    TempFolder dir;
    std::string file;
    TagNamespaceClient client;
    RecordingMessageBoxService boxes;
    bool online = true;
    std::optional<std::string> targetNode = std::string("PLC-1");
    bool commandSetsTarget = false;
    int targetReads = 0;
    std::vector<int> commands;
    std::vector<std::string> declared, undeclared;
};

TEST_F(IoTagMapModelTest, OpeningListsTheCoreSortedAndReconcilesTheFile) {
    // Level is stored as BOOL while the core reports REAL, and Gone is unknown to the core, so
    // both kinds of mismatch are reconciled in one opening.
    WriteFile({IoTag("Temperature"), IoTag("Gone"), IoTag("Level", kIoTagBool)});
    CIoTagMapModel m(file, Seams());
    ASSERT_TRUE(m.Open());
    EXPECT_EQ(Names(m.CoreRows()), (std::vector<std::string>{"Level", "Pump", "Temperature"}));
    const IoTagRow& pump = m.CoreRows()[1];
    EXPECT_EQ(pump.access, "可写");
    EXPECT_EQ(pump.type, "BOOL");
    EXPECT_EQ(pump.index, 1);
    // The vanished tag leaves the list and its declaration goes; the others
    // carry the core's current texts.
    EXPECT_EQ(Names(m.LocalRows()), (std::vector<std::string>{"Level", "Temperature"}));
    EXPECT_EQ(m.LocalRows()[0].type, "REAL");
    EXPECT_EQ(m.LocalRows()[0].access, "读写");
    EXPECT_EQ(undeclared, std::vector<std::string>{"Gone"});
    // Level and Temperature are already mapped, so opening must not declare them a second time.
    EXPECT_TRUE(declared.empty());
    EXPECT_TRUE(boxes.asked.empty());
    // Saving writes the core's records in list order: Gone has left the file.
    ASSERT_TRUE(m.Save());
    EXPECT_EQ(FileBytes(), EncodeIoTags({IoTag("Level", kIoTagReal, kIoAccessReadWrite), IoTag("Temperature")}));
}

TEST_F(IoTagMapModelTest, AFileNamingATagTwiceListsItOnceAndAPartRecordIsIgnored) {
    // Two records of 34 bytes and one stray byte; the stray byte must not become a third tag.
    WriteFile({IoTag("Pump"), IoTag("Pump")}, 1);  // 69 bytes
    CIoTagMapModel m(file, Seams());
    ASSERT_TRUE(m.Open());
    EXPECT_EQ(Names(m.LocalRows()), std::vector<std::string>{"Pump"});

    TempFolder other;
    const std::string one = other.Path().string() + "/one.cxt";
    std::vector<uint8_t> bytes = EncodeIoTags({IoTag("Level")});
    bytes.push_back(0);  // 35 bytes
    ASSERT_TRUE(WriteFileAtomic(one, bytes));
    CIoTagMapModel single(one, Seams());
    ASSERT_TRUE(single.Open());
    EXPECT_EQ(Names(single.LocalRows()), std::vector<std::string>{"Level"});
}

TEST_F(IoTagMapModelTest, AddingDeclaresTickedTagsOnceAndClearsEveryTick) {
    WriteFile({IoTag("Level")});
    CIoTagMapModel m(file, Seams());
    ASSERT_TRUE(m.Open());
    m.SetChecked(CoreRowOf(m, "Level"), true);  // mapped already: only the tick goes
    m.SetChecked(CoreRowOf(m, "Pump"), true);
    m.AddChecked();
    EXPECT_EQ(declared, std::vector<std::string>{"Pump:BOOL"});
    EXPECT_EQ(Names(m.LocalRows()), (std::vector<std::string>{"Level", "Pump"}));
    for (const IoTagRow& r : m.CoreRows()) EXPECT_FALSE(r.checked) << r.name;
    // Pump is mapped by now, so ticking it again adds no second declaration; the count below stays
    // at 1.
    m.SetChecked(CoreRowOf(m, "Pump"), true);
    m.AddChecked();
    EXPECT_EQ(declared.size(), 1u);
    EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(IoTagMapModelTest, DeletingAsksFirst) {
    WriteFile({IoTag("Level"), IoTag("Pump")});
    CIoTagMapModel m(file, Seams());
    ASSERT_TRUE(m.Open());
    // No row is selected: the user gets a message instead of the question, and nothing is removed.
    m.DeleteLocal(-1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"请选择要删除的标签！"});
    boxes.answers = {MessageBoxAnswer::No};
    m.DeleteLocal(1);
    EXPECT_EQ(m.LocalRows().size(), 2u);
    boxes.answers = {MessageBoxAnswer::Yes};
    // The refusal left the list as it was, so row 1 is still Pump.
    m.DeleteLocal(1);
    EXPECT_EQ(Names(m.LocalRows()), std::vector<std::string>{"Level"});
    EXPECT_EQ(undeclared, std::vector<std::string>{"Pump"});
    EXPECT_EQ(boxes.asked.back().text, "你真的要删除吗？");
    EXPECT_EQ(boxes.asked.back().buttons, MessageBoxButtons::YesNo);
}

TEST_F(IoTagMapModelTest, HostileCoreNamesAreNeverDeclared) {
    IoTagRecord full = IoTag(std::string(32, 'A'));  // the whole field, no NUL
    full.type = kIoTagBool;
    IoTagRecord semicolon = IoTag("a;b");
    IoTagRecord comment = IoTag("x(*");
    IoTagRecord gbk = IoTag("温度");
    // A good name is not enough: an unknown type, and below it an unknown access, also keep a tag
    // from being declared.
    IoTagRecord unknownType = IoTag("Odd", 7);
    IoTagRecord unknownAccess = IoTag("Odd2", kIoTagReal, 9);
    IoTagRecord keyword = IoTag("END_VAR");
    IoTagRecord digit = IoTag("1x");
    IoTagRecord empty = IoTag("");
    client.reply = EncodeIoTags({full, semicolon, comment, gbk, unknownType, unknownAccess, keyword, digit, empty});
    CIoTagMapModel m(file, Seams());
    ASSERT_TRUE(m.Open());
    // Everything is ticked, so each tag gets its own verdict and one refusal does not stop the
    // rest.
    for (size_t i = 0; i < m.CoreRows().size(); ++i) m.SetChecked(i, true);
    m.AddChecked();
    // The 32-byte name counts as exactly its 32 bytes: the type byte behind
    // it is never read into the name.
    EXPECT_EQ(declared, std::vector<std::string>{std::string(32, 'A') + ":BOOL"});
    EXPECT_EQ(Names(m.LocalRows()), std::vector<std::string>{std::string(32, 'A')});
    // Nine tags less the one accepted, with one warning for each refusal.
    EXPECT_EQ(boxes.asked.size(), 8u);
    for (const MessageBoxRequest& r : boxes.asked) {
        EXPECT_EQ(r.title, "警告");
        EXPECT_EQ(r.icon, MessageBoxIcon::Warning);
    }
    const std::vector<std::string> texts = BoxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "标签名 a;b 不能作为变量名，未映射！"), texts.end());
    // Refused tags lose their tick too.
    for (const IoTagRow& r : m.CoreRows()) EXPECT_FALSE(r.checked);
}

TEST_F(IoTagMapModelTest, AHostileNameInTheFileIsNotLookedForAmongTheGlobals) {
    // Neither tag is in the core, so both leave the list. "a;b" could never have been declared as
    // a variable, so only Old_1 is withdrawn from the globals.
    WriteFile({IoTag("a;b"), IoTag("Old_1")});
    CIoTagMapModel m(file, Seams());
    ASSERT_TRUE(m.Open());
    EXPECT_EQ(undeclared, std::vector<std::string>{"Old_1"});
}

TEST_F(IoTagMapModelTest, FailuresOnOpeningChangeNothing) {
    // Gone is missing from the reply set up below, so an opening that got as far as reconciling
    // would show up in the undeclared list.
    const std::vector<IoTagRecord> mapped = {IoTag("Level"), IoTag("Gone")};
    struct Case {
        const char* what;
        std::function<void(IoTagMapModelTest&)> arrange;
        const char* message;  // nullptr: the dialog closes silently
    };
    // 33 bytes is one short of a single 34-byte record. The case without a context changes nothing
    // here, as it needs the seams themselves changed further down.
    const Case cases[] = {
        {"no context", [](IoTagMapModelTest&) {}, nullptr},
        {"no target node", [](IoTagMapModelTest& t) { t.targetNode.reset(); }, nullptr},
        {"not online", [](IoTagMapModelTest& t) { t.online = false; }, "请开始在线后，再进行“映射IO标签”操作！"},
        {"no reply", [](IoTagMapModelTest& t) { t.client.answers = false; }, "读取Zelvane标签错误！"},
        {"empty namespace", [](IoTagMapModelTest& t) { t.client.reply.clear(); }, "读取Zelvane标签错误！"},
        {"short namespace", [](IoTagMapModelTest& t) { t.client.reply.resize(33); }, "读取Zelvane标签错误！"},
        {"unreadable file",
         [](IoTagMapModelTest& t) {
             RemoveFile(t.file);
             MakeDirectory(t.file);  // a folder where the file should be
         },
         "不能读取本地变量标签"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes whatever the previous case left, even a folder in the file's place. The state
        // below is reset for the same reason, because the cases share one fixture.
        RemoveTree(file);
        WriteFile(mapped);
        boxes.asked.clear();
        undeclared.clear();
        online = true;
        targetNode = "PLC-1";
        client.answers = true;
        client.reply = EncodeIoTags({IoTag("Level")});
        c.arrange(*this);
        IoTagMapSeams seams = Seams();
        // A plain value copied into the seams, so it has to be changed after they are built.
        if (std::string(c.what) == "no context") seams.hasContext = false;
        CIoTagMapModel m(file, seams);
        EXPECT_FALSE(m.Open());
        if (c.message) {
            ASSERT_EQ(boxes.asked.size(), 1u);
            EXPECT_EQ(boxes.asked[0].text, c.message);
            EXPECT_EQ(boxes.asked[0].title, "错误");
            EXPECT_EQ(boxes.asked[0].icon, MessageBoxIcon::Error);
        } else {
            EXPECT_TRUE(boxes.asked.empty());
        }
        EXPECT_TRUE(undeclared.empty());
        EXPECT_TRUE(declared.empty());
        // The last case leaves a folder here, which has no bytes to compare.
        if (IsDirectoryPath(file)) continue;
        EXPECT_EQ(FileBytes(), EncodeIoTags(mapped));
    }
}

TEST_F(IoTagMapModelTest, AMissingTargetNodeOpensItsDialogAndIsReadAgain) {
    targetNode.reset();
    CIoTagMapModel m(file, Seams());
    EXPECT_FALSE(m.Open());
    EXPECT_EQ(commands, std::vector<int>{32813});
    // Read once before the dialog and once after it. With still no node the model gives up, so no
    // request goes to the client.
    EXPECT_EQ(targetReads, 2);
    EXPECT_EQ(client.requests, 0);

    commands.clear();
    commandSetsTarget = true;
    CIoTagMapModel again(file, Seams());
    EXPECT_TRUE(again.Open());
    // One command is enough: the second read finds the node, and the opening goes on to the
    // request.
    EXPECT_EQ(commands, std::vector<int>{32813});
    EXPECT_EQ(client.requests, 1);
}

TEST_F(IoTagMapModelTest, OfflineAfterTheRequestDisconnects) {
    int asked = 0;
    IoTagMapSeams seams = Seams();
    // The model asks once before the request and again after it; the counter makes the first
    // answer true and later ones false.
    seams.isOnline = [&] { return asked++ == 0; };  // online before, offline after
    CIoTagMapModel m(file, seams);
    EXPECT_TRUE(m.Open());
    EXPECT_EQ(client.disconnects, 1);
    // Online both times, so the connection is kept and the count stays at 1.
    CIoTagMapModel stays(file, Seams());
    EXPECT_TRUE(stays.Open());
    EXPECT_EQ(client.disconnects, 1);
}

TEST_F(IoTagMapModelTest, NoFileStartsEmptyAndAFailedWriteKeepsTheOldFile) {
    CIoTagMapModel m(file, Seams());
    // A missing file counts as an empty mapping, unlike one that exists but cannot be read.
    ASSERT_TRUE(m.Open());
    EXPECT_TRUE(m.LocalRows().empty());
    m.SetChecked(CoreRowOf(m, "Temperature"), true);
    m.AddChecked();
    ASSERT_TRUE(m.Save());
    EXPECT_EQ(FileBytes(), EncodeIoTags({IoTag("Temperature")}));

    m.SetChecked(CoreRowOf(m, "Pump"), true);
    m.AddChecked();
    // The names are compared as strings, not as pointers. The previous hook is kept and put back
    // so that the fault ends with this save.
    FileFaultHook old = SetFileFaultHook([](const char* op, const std::string&) { return op == std::string(kFileOpWrite); });
    EXPECT_FALSE(m.Save());
    SetFileFaultHook(old);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"不能保存本地变量标签"});
    // Still the first save's content: Pump is in the model's list but did not reach the file.
    EXPECT_EQ(FileBytes(), EncodeIoTags({IoTag("Temperature")}));
}

}  // namespace
}  // namespace plc::test
