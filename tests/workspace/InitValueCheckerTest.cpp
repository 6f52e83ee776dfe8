/*
 * Pins down which initial-value texts are accepted for each data type: bounded decimals for the
 * integer types, two words for BOOL, plain decimals for REAL and duration literals for TIME. The
 * cases go through one helper that builds a checker on the text, sets the type and asks for the
 * verdict, so no state passes from one case to the next.
 */
#include "workspace/InitValueChecker.h"

#include <gtest/gtest.h>

#include <string>

namespace plc {
namespace {

bool Valid(const std::string& type, const std::string& value) {
    CInitValueChecker checker(value);
    checker.SetType(type);
    return checker.Check();
}

TEST(InitValueCheckerTest, IntegerTypesTakeUnsignedDecimalsUpToTheirBound) {
    struct Case {
        const char* type;
        const char* max;
        const char* beyond;
    };
    // DWORD stops at DINT's bound, while BYTE and WORD use their full unsigned range.
    const Case cases[] = {
        {"SINT", "127", "128"},          {"INT", "32767", "32768"},   {"DINT", "2147483647", "2147483648"},
        {"BYTE", "255", "256"},          {"WORD", "65535", "65536"},  {"DWORD", "2147483647", "2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_TRUE(Valid(c.type, ""));
        EXPECT_TRUE(Valid(c.type, "0"));
        EXPECT_TRUE(Valid(c.type, c.max));
        EXPECT_FALSE(Valid(c.type, c.beyond));
        EXPECT_FALSE(Valid(c.type, "-1"));
        EXPECT_FALSE(Valid(c.type, "+1"));
        EXPECT_FALSE(Valid(c.type, "16#FF"));
        EXPECT_FALSE(Valid(c.type, "1.0"));
        EXPECT_FALSE(Valid(c.type, "1 "));
        // Too long for a 64-bit number, so it must not wrap round into the range.
        EXPECT_FALSE(Valid(c.type, "99999999999999999999999"));
    }
}

TEST(InitValueCheckerTest, TheTextIsCheckedByItsWholeLength) {
    // An embedded TAB is part of the text, not its end.
    EXPECT_FALSE(Valid("INT", std::string("1\t2")));
    EXPECT_FALSE(Valid("INT", std::string("1\t")));
    EXPECT_FALSE(Valid("BOOL", std::string("TRUE\tx")));
    // The explicit length keeps the NUL inside the string, and the split literal keeps the 2 out
    // of the escape.
    EXPECT_FALSE(Valid("INT", std::string("1\0" "2", 3)));
}

TEST(InitValueCheckerTest, BoolRealAndUnknownTypes) {
    EXPECT_TRUE(Valid("BOOL", "TRUE"));
    EXPECT_TRUE(Valid("BOOL", "FALSE"));
    EXPECT_TRUE(Valid("BOOL", ""));
    EXPECT_FALSE(Valid("BOOL", "true"));
    EXPECT_FALSE(Valid("BOOL", "1"));
    EXPECT_TRUE(Valid("REAL", "1.5"));
    EXPECT_TRUE(Valid("REAL", "15"));
    EXPECT_FALSE(Valid("REAL", "1.5.2"));
    EXPECT_FALSE(Valid("REAL", "1e3"));
    EXPECT_FALSE(Valid("REAL", "-1.5"));
    EXPECT_FALSE(Valid("REAL", "."));
    // The length is limited as well: 63 characters pass, 64 do not.
    EXPECT_TRUE(Valid("REAL", std::string(63, '1')));
    EXPECT_FALSE(Valid("REAL", std::string(64, '1')));
    // An empty value passes for the known types, but not for a type the checker does not handle.
    EXPECT_FALSE(Valid("DATE", ""));
    EXPECT_FALSE(Valid("DATE", "D#2005-3-15"));
    // Type names are matched with their case.
    EXPECT_FALSE(Valid("int", "1"));
    EXPECT_FALSE(Valid("", ""));
}

TEST(InitValueCheckerTest, TimeTakesDurationLiterals) {
    struct Case {
        const char* value;
        bool valid;
    };
    // Units must run from large to small, and a fraction is allowed in the last part only, so
    // "1.5s3ms" and "5ms3s" fail. One minus may follow the "#", and a trailing underscore is
    // tolerated.
    const Case cases[] = {
        {"", true},           {"T#1h30m", true},   {"T#1.5s", true},   {"T#5", false},
        {"T#250ms", true},    {"TIME#2d_3h", true}, {"T#1m30s", true}, {"T#-5s", true},
        {"T#5x", false},      {"t#5s", false},     {"T#", false},      {"T#s", false},
        {"T#1.5s3ms", false}, {"T#5ms3s", false},  {"T#1h_", true},    {"5s", false},
        {"T#1d2h3m4s5ms", true}, {"T#1s ", false}, {"TIME#-1.25m", true}, {"T#--1s", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Valid("TIME", c.value), c.valid);
    }
}

}  // namespace
}  // namespace plc
