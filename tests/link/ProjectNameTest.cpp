/*
 * Pins which names may serve as one path component: a byte limit, no separators, colon or control
 * characters, no dot names, and only whole double-byte characters.
 */
#include "link/ProjectName.h"

#include <gtest/gtest.h>

#include <string>

namespace plc {
namespace {

TEST(ProjectNameTest, ProjectNameIsOneBareComponentOfAtMost49Bytes) {
    struct Case {
        std::string name;
        bool valid;
    };
    // Bytes are judged in pairs after a lead byte, so 0x5C counts as a backslash only when it
    // stands alone, as in a\b.
    const Case cases[] = {
        {"P1", true},
        {std::string(49, 'a'), true},
        {std::string(50, 'a'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"a.b", true},
        {"a\\b", false},
        {"a/b", false},
        {"c:", false},
        {"a\tb", false},
        {"a\x7f", false},
        {"工程", true},
        {"\xD5\x5C", true},  // a GBK character whose trail byte is 0x5C
        {"\xD5", false},     // a lead byte without its trail byte
        {"\x80x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidProjectName(c.name), c.valid);
    }
}

TEST(ProjectNameTest, BareNameTakesItsOwnLimit) {
    EXPECT_TRUE(IsValidBareName(std::string(200, 'a'), 200));
    EXPECT_FALSE(IsValidBareName(std::string(201, 'a'), 200));
    // Both names are far below 200 bytes, so it is the separators that refuse them.
    EXPECT_FALSE(IsValidBareName("..\\x", 200));
    EXPECT_FALSE(IsValidBareName("/etc/x", 200));
}

}  // namespace
}  // namespace plc
