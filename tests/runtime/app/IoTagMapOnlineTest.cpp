// The IO-tag mapping over a real runtime and the simulated core: the model
// on a real communication client goes online, reads the core's namespace
// through the runtime, reconciles a mapping file and writes it back.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "TarvoFixture.h"
#include "link/CommClient.h"
#include "platform/EventLoop.h"
#include "platform/FileSystem.h"
#include "support/RecordingMessageBoxService.h"
#include "support/TagNamespaceClient.h"
#include "workspace/IoTagMapModel.h"

namespace plc::test {
namespace {

class IoTagMapOnlineTest : public TarvoFixture {};

TEST_F(IoTagMapOnlineTest, TheCoresNamespaceArrivesWithItsTextsAndTheFileIsWrittenBackFromIt) {
    const fs::path tags = scope.Root() / "tags.txt";
    std::ofstream(tags) << "Temperature REAL read 21.5\n"
                           "Pump BOOL write FALSE\n"
                           "a;b REAL both 0\n"
                           "Level REAL both 1\n"
                           "Label STRING none\n";
    StartCore(tags);
    StartTarvo();

    PollEventLoop loop;
    CCommClient client(loop);
    ASSERT_TRUE(client.Connect("127.0.0.1:" + std::to_string(port)));
    ASSERT_EQ(client.SendCommand('O'), 1) << TarvoLog();

    // The project's file: Temperature with a stale record, and a tag the core no longer has.
    const std::string cxt = (scope.Root() / "Sample.cxt").string();
    ASSERT_TRUE(WriteFileAtomic(cxt, EncodeIoTags({IoTag("Temperature", kIoTagBool, kIoAccessNone), IoTag("Vanished")})));

    RecordingMessageBoxService boxes;
    std::vector<std::string> declared, undeclared;
    IoTagMapSeams seams;
    seams.hasContext = true;
    seams.client = &client;
    seams.isOnline = [] { return true; };
    seams.readTargetNode = [] { return std::optional<std::string>("localhost"); };
    seams.declare = [&](const std::string& n, const std::string& t) { declared.push_back(n + ":" + t); };
    seams.undeclare = [&](const std::string& n) { undeclared.push_back(n); };
    seams.boxes = &boxes;
    CIoTagMapModel model(cxt, seams);
    ASSERT_TRUE(model.Open()) << TarvoLog();

    // Every tag with its type and access texts, in byte order.
    struct Row {
        const char* name;
        const char* access;
        const char* type;
    };
    const Row expected[] = {{"Label", "无", "STRING"},     {"Level", "读写", "REAL"}, {"Pump", "可写", "BOOL"},
                            {"Temperature", "可读", "REAL"}, {"a;b", "读写", "REAL"}};
    ASSERT_EQ(model.CoreRows().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(model.CoreRows()[i].name, expected[i].name);
        EXPECT_EQ(model.CoreRows()[i].access, expected[i].access) << expected[i].name;
        EXPECT_EQ(model.CoreRows()[i].type, expected[i].type) << expected[i].name;
    }
    ASSERT_EQ(model.LocalRows().size(), 1u);
    EXPECT_EQ(model.LocalRows()[0].name, "Temperature");
    EXPECT_EQ(model.LocalRows()[0].type, "REAL");
    EXPECT_EQ(undeclared, std::vector<std::string>{"Vanished"});

    for (size_t i = 0; i < model.CoreRows().size(); ++i) model.SetChecked(i, true);
    model.AddChecked();
    EXPECT_EQ(declared, (std::vector<std::string>{"Label:STRING", "Level:REAL", "Pump:BOOL"}));
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "标签名 a;b 不能作为变量名，未映射！");
    ASSERT_TRUE(model.Save());

    // The file holds the core's own records, sorted by name, byte for byte.
    std::vector<uint8_t> reply;
    ASSERT_EQ(client.GetTagNamespace(reply), 1);
    std::map<std::string, std::vector<uint8_t>> records;
    for (size_t at = 0; at + IoTagRecord::kSize <= reply.size(); at += IoTagRecord::kSize) {
        std::vector<uint8_t> record(reply.begin() + static_cast<std::ptrdiff_t>(at),
                                    reply.begin() + static_cast<std::ptrdiff_t>(at + IoTagRecord::kSize));
        records[DecodeIoTags(record).front().Name()] = record;
    }
    std::vector<uint8_t> written;
    for (const char* name : {"Label", "Level", "Pump", "Temperature"})
        written.insert(written.end(), records[name].begin(), records[name].end());
    EXPECT_EQ(ReadWholeFile(cxt, 1 << 16), written);

    // Offline again, then the runtime may close.
    EXPECT_EQ(client.SendCommand('C'), 1);
    client.Disconnect();
    EXPECT_EQ(Remote({kRemoteCloseRequest, "123456"}), (Fields{"ok", "1"}));
    EXPECT_EQ(WaitTarvoExit(20000), 0) << TarvoLog();
}

}  // namespace
}  // namespace plc::test
