/*
 * Checks how the text of a tag file becomes a list of tags, and how single values are parsed and
 * printed. ParseTagFile takes the text itself and LoadTagFile a path; on failure the result is
 * empty and the reason is in the error string. The tests use type numbers bare: 0 is REAL, 1 BOOL
 * and 2 STRING.
 */
#include "tools/simcore/TagFile.h"

#include <gtest/gtest.h>

namespace plc::simcore {
namespace {

TEST(TagFileTest, ReadsTypesAccessAndInitialValues) {
    std::string error;
    auto tags = ParseTagFile(
        "# comment\n"
        "\n"
        "  Temp  real  read  -1.5e2\r\n"
        "Door BOOL 3 true\n"
        "Text STRING write  two  words \n"
        "Bare REAL none\n",
        &error);
    ASSERT_TRUE(tags) << error;
    ASSERT_EQ(tags->size(), 4u);
    const auto& t = *tags;
    EXPECT_EQ(t[0].name, "Temp");
    EXPECT_EQ(t[0].type, 0u);
    EXPECT_EQ(t[0].access, 1u);
    EXPECT_DOUBLE_EQ(t[0].value.real, -150.0);
    // Comments and blank lines use up no item id: Temp stands on the third line and still gets the
    // first id.
    EXPECT_EQ(t[0].itemId, kFirstItemId);
    EXPECT_EQ(t[1].access, 3u);
    EXPECT_TRUE(t[1].value.boolean);
    EXPECT_EQ(t[2].value.text, "two  words");  // inner blanks kept, the trailing one not
    EXPECT_EQ(t[3].itemId, kFirstItemId + 3);
    EXPECT_DOUBLE_EQ(t[3].value.real, 0.0);
}

// The long name has 26 letters and 7 digits, 33 bytes, one over the limit. A line with nothing
// after the name is reported as an unknown type.
TEST(TagFileTest, RefusesBadLinesNamingTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"A REAL read\nB INT read\n", "line 2: unknown type"},
        {"A REAL sometimes\n", "line 1: unknown access"},
        {"A REAL read 1.5x\n", "line 1: initial value"},
        {"A BOOL read yes\n", "line 1: initial value"},
        {"A REAL read\nA BOOL read\n", "line 2: tag A named twice"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456 REAL read\n", "line 1: tag name longer than 32 bytes"},
        {"Lonely\n", "line 1: unknown type"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseTagFile(c.text, &error)) << c.text;
        // rfind from position 0 tests for a prefix, so the rest of the message may change freely.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(TagFileTest, EmptyFileIsAnEmptyNamespace) {
    std::string error;
    auto tags = ParseTagFile("# nothing\n", &error);
    ASSERT_TRUE(tags) << error;
    // A result with no tags differs from no result, which would mean a parse error.
    EXPECT_TRUE(tags->empty());
}

TEST(TagFileTest, ShippedSampleParses) {
    std::string error;
    auto tags = LoadTagFile(std::filesystem::path(PLC_SOURCE_DIR) / "tools/simcore/sample-tags.txt", &error);
    ASSERT_TRUE(tags) << error;
    int byAccess[4] = {};
    // The access value is used as an index, so it must lie between 0 and 3.
    for (const auto& t : *tags) ++byAccess[t.access];
    EXPECT_GE(byAccess[1], 3);
    EXPECT_GE(byAccess[2], 3);
    EXPECT_GE(byAccess[3], 3);
}

TEST(TagFileTest, ValueTextsByType) {
    EXPECT_TRUE(ParseTagValue(0, "+2.5"));
    // An empty text is no REAL but is a valid STRING.
    EXPECT_FALSE(ParseTagValue(0, ""));
    EXPECT_FALSE(ParseTagValue(0, "1,5"));
    EXPECT_TRUE(ParseTagValue(1, "False")->boolean == false);
    EXPECT_TRUE(ParseTagValue(1, "1")->boolean);
    EXPECT_EQ(ParseTagValue(2, "")->text, "");
    EXPECT_EQ(FormatTagValue(0, TagValue{0.1, false, {}}), "0.1");
    EXPECT_EQ(FormatTagValue(1, TagValue{0, true, {}}), "TRUE");
}

}  // namespace
}  // namespace plc::simcore
