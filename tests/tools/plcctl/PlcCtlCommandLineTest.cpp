/*
 * Checks how plcctl's words become global options and an ordered list of steps. The parser takes
 * words that are already split, so Words cuts plain lines for most tests, while the encoding test
 * passes its words directly. A line that parses yields an options object; one that does not yields
 * nothing and leaves the reason in the error string. No connection is made in these tests.
 */
#include "tools/plcctl/PlcCtlCommandLine.h"

#include <gtest/gtest.h>

#include "platform/Gbk.h"

namespace plc {
namespace {

// Splits at blanks without any quoting. Runs of blanks give no empty words, and an empty line
// gives no words at all, which is the "no step given" case below.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The literals here are GBK, while the parser expects UTF-8 words as a terminal passes them.
std::string Utf8(const std::string& gbk) { return GbkToUtf8(gbk).value(); }

TEST(PlcCtlCommandLineTest, ReadsGlobalOptionsAndDefaults) {
    std::string error;
    auto o = ParseCtlCommandLine(Words("state"), error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->Address(), "127.0.0.1:3210");

    o = ParseCtlCommandLine(Words("--host 10.0.0.7 --port 4100 state"), error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->Address(), "10.0.0.7:4100");
    ASSERT_EQ(o->steps.size(), 1u);
    EXPECT_EQ(o->steps[0].kind, CtlStepKind::kState);

    // Help is complete without a step, unlike an empty line, which is refused.
    o = ParseCtlCommandLine(Words("--help"), error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->help);
}

TEST(PlcCtlCommandLineTest, ReadsEveryStepWithItsArguments) {
    std::string error;
    // Options after a step belong to that step, so --project appears twice: once for online and
    // once for download.
    auto o = ParseCtlCommandLine(
        Words("online --project demo download --bin out/Bin --tci demo_TCI.cif --project demo --cxt io.cxt "
              "run pause stop debug undebug watch unwatch step MAIN break set 3 -12 9 break clear 4 12 9 "
              "break clearall monitor 1.5 wait-stop 0 offline shutdown"),
        error);
    ASSERT_TRUE(o) << error;
    const std::vector<CtlStepKind> kinds = {
        CtlStepKind::kOnline,    CtlStepKind::kDownload,   CtlStepKind::kRun,           CtlStepKind::kPause,
        CtlStepKind::kStop,      CtlStepKind::kDebug,      CtlStepKind::kUndebug,       CtlStepKind::kWatch,
        CtlStepKind::kUnwatch,   CtlStepKind::kStep,       CtlStepKind::kBreakSet,      CtlStepKind::kBreakClear,
        CtlStepKind::kBreakClearAll, CtlStepKind::kMonitor, CtlStepKind::kWaitStop,     CtlStepKind::kOffline,
        CtlStepKind::kShutdown};
    ASSERT_EQ(o->steps.size(), kinds.size());
    // Compared by position, because the steps must keep the order of the line.
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(o->steps[i].kind, kinds[i]) << "step " << i;
    EXPECT_EQ(o->steps[0].project, "demo");
    const CtlStep& d = o->steps[1];
    EXPECT_EQ(d.project, "demo");
    EXPECT_EQ(d.tciFile, "demo_TCI.cif");
    EXPECT_EQ(d.cxtFile, "io.cxt");
    EXPECT_EQ(d.binDir, "out/Bin");
    EXPECT_EQ(o->steps[9].pouName, "MAIN");
    // The -12 shows that a leading minus does not turn a position number into an option.
    EXPECT_EQ(o->steps[10].position, (std::array<int32_t, 3>{3, -12, 9}));
    EXPECT_EQ(o->steps[11].position, (std::array<int32_t, 3>{4, 12, 9}));
    // Seconds may have a fraction and are kept as milliseconds: 1.5 becomes 1500. Zero is a valid
    // wait.
    EXPECT_EQ(o->steps[13].waitMs, 1500u);
    EXPECT_EQ(o->steps[14].waitMs, 0u);
}

// Words come in as UTF-8 and are stored as GBK, so the expected values are the plain literals.
TEST(PlcCtlCommandLineTest, TakesUtf8WordsAsGbk) {
    std::string error;
    auto o = ParseCtlCommandLine({"online", "--project", Utf8("演示工程"), "step", Utf8("主程序")}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->steps[0].project, "演示工程");
    EXPECT_EQ(o->steps[1].pouName, "主程序");

    // A character that GBK lacks is refused, never sent as something else.
    o = ParseCtlCommandLine({"step", "\xF0\x9F\x98\x80"}, error);
    EXPECT_FALSE(o);
    // Arguments are counted from 1, so the word after "step" is argument 2.
    EXPECT_NE(error.find("argument 2"), std::string::npos) << error;
    // These bytes are not valid UTF-8 at all, a different failure from a character that GBK lacks.
    o = ParseCtlCommandLine({"step", "\xFF\xFE"}, error);
    EXPECT_FALSE(o);
}

TEST(PlcCtlCommandLineTest, RefusesLinesThatCannotRun) {
    // The reason is a part of the message, so a case does not fix the full wording.
    struct Case {
        const char* line;
        const char* reason;
    };
    // Several rows sit at a limit: port 0 and 70000 lie outside 1 to 65535, the long project name
    // has 50 bytes where 49 are allowed, 99999999999 does not fit 32 bits, and 86401 is above the
    // longest wait. "12x" and "2s" show that a number must use up its whole word, and "nan" that a
    // word which number parsers may accept is refused too.
    const Case cases[] = {
        {"", "no step given"},
        {"--port", "--port needs a value"},
        {"--port 0 state", "--port must be"},
        {"--port 70000 state", "--port must be"},
        {"--port 12x state", "--port must be"},
        {"--host 1.2.3.4:5 state", "--host needs"},
        {"--verbose state", "unknown option --verbose"},
        {"state --port 4000", "global options go before the steps"},
        {"state fly", "unknown step fly"},
        {"online --project", "online: --project needs a value"},
        {"online --project 12345678901234567890123456789012345678901234567890", "longer than 49 bytes"},
        {"download --tci a.cif --bin Bin", "download: --project needs a name"},
        {"download --project p --bin Bin", "--tci FILE is missing"},
        {"download --project p --tci a.cif", "--bin DIR is missing"},
        {"download --project p --tci a.cif --bin Bin --zip z", "unknown option --zip"},
        {"step", "step: POU needs a value"},
        {"break", "break: set, clear or clearall needs a value"},
        {"break toggle 1 2 3", "toggle is not set, clear or clearall"},
        {"break set 1 2", "NODETYPE needs a value"},
        {"break set 1 x 3", "POU must be a whole number, not x"},
        {"break clear 1 2 99999999999", "NODETYPE must be a whole number"},
        {"monitor", "monitor: SECONDS needs a value"},
        {"monitor -1", "SECONDS must be a number"},
        {"monitor 2s", "SECONDS must be a number"},
        {"wait-stop 86401", "SECONDS must be a number"},
        {"wait-stop nan", "SECONDS must be a number"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that a message left by the previous line cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(ParseCtlCommandLine(Words(c.line), error)) << c.line;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << " -> " << error;
    }
}

}  // namespace
}  // namespace plc
