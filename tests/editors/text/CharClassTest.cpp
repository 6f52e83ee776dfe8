/*
 * Pins the table that gives each byte its character class and the two identifier predicates built
 * around it, with sample bytes at or near the edges of the ranges.
 */
#include "editors/text/CharClass.h"

#include <gtest/gtest.h>

namespace plc {
namespace {

TEST(CharClassTest, TableOfTheByteClasses) {
    struct Case {
        unsigned char c;
        uint8_t flags;
    } cases[] = {
        {'A', ccLetter | ccIdentStart}, {'z', ccLetter | ccIdentStart}, {'_', ccLetter | ccIdentStart},
        {'0', ccDigit},                 {'9', ccDigit},                 {' ', ccPunctuation},
        {'!', ccPunctuation},           {'%', ccPunctuation | ccOperator}, {':', ccPunctuation | ccOperator},
        {'@', ccPunctuation | ccOperator}, {'[', ccPunctuation},        {'^', ccPunctuation},
        {'`', ccPunctuation},           {'{', ccPunctuation},           {127, ccPunctuation},
        {0, ccControl},                 {'\t', ccControl},              {31, ccControl},
        {128, ccLetter},                {0xB1, ccLetter},               {255, ccLetter},
    };
    // Prints the byte as a number, since a failing 0, 31 or 127 would show nothing readable as a
    // character.
    for (const Case& c : cases) EXPECT_EQ(kCharClass[c.c], c.flags) << int(c.c);
}

TEST(CharClassTest, IdentifiersStartWithLettersAndGoOnOverDigits) {
    EXPECT_TRUE(IsIdentifierStart('_'));
    EXPECT_FALSE(IsIdentifierStart('1'));
    EXPECT_FALSE(IsIdentifierStart('\xB1'));  // bytes 128-255 never start one
    EXPECT_TRUE(IsIdentifierChar('1'));
    // 0xB1 is ccLetter in the table but lacks ccIdentStart; ccLetter alone is therefore not enough
    // for a name character.
    EXPECT_FALSE(IsIdentifierChar('\xB1'));
    EXPECT_FALSE(IsIdentifierChar('.'));
}

}  // namespace
}  // namespace plc
