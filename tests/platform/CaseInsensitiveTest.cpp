/*
 * Checks lookups that ignore the case of one fixed name or ending while the rest of the path must
 * match exactly. A table tests the string comparison by itself; the fixture then makes files and
 * folders under a temporary root and asks the lookups about them. Where nothing matches, the Find
 * functions answer nullopt and the Resolve functions give back the path as it was asked for.
 */
#include "platform/CaseInsensitive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/TempFolder.h"

namespace plc {
namespace {

namespace fs = std::filesystem;

TEST(CaseInsensitiveTest, FoldsAsciiLettersOnly) {
    const struct {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"Bin", "bin", true},
        {"_TCI.cif", "_tci.CIF", true},
        {"Bin", "Bins", false},
        {"Bin", "Bim", false},
        {"", "", true},
        {"[", "{", false},  // 0x5B and 0x7B are not letters
        {"工程_TCI.cif", "工程_tci.cif", true},
        // The trail bytes of a double-byte character never fold: \x81\x41 and
        // \x81\x61 are two different characters.
        {"\x81\x41", "\x81\x61", false},
        {"\x81\x41x", "\x81\x41X", true},
    };
    for (const auto& c : cases) EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

class CaseInsensitiveFolderTest : public ::testing::Test {
protected:
    void Touch(const std::string& name) { std::ofstream(root / name) << "x"; }
    test::TempFolder temp{"plc-case"};
    // Built from temp, so it has to stay declared after it: members are constructed in declaration
    // order.
    fs::path root = temp.Path();
};

TEST_F(CaseInsensitiveFolderTest, FindsAFixedNameInAnyCaseTheExactOneFirst) {
    EXPECT_EQ(FindFixedName(root, "Bin"), std::nullopt);
    EXPECT_EQ(ResolveFixedName(root, "Bin"), root / "Bin");

    fs::create_directories(root / "bIN");
    // B is 0x42 and b is 0x62, so BIN sorts before bIN although it is made second.
    fs::create_directories(root / "BIN");
    EXPECT_EQ(FindFixedName(root, "Bin"), root / "BIN");  // the first by bytes, whatever the listing order
    EXPECT_EQ(ResolveFixedName(root, "bin"), root / "BIN");
    fs::create_directories(root / "Bin");
    EXPECT_EQ(FindFixedName(root, "Bin"), root / "Bin");
    EXPECT_EQ(FindFixedName(root / "missing", "Bin"), std::nullopt);
}

TEST_F(CaseInsensitiveFolderTest, OnlyTheEndingIgnoresCase) {
    Touch("Demo_tci.cif");
    Touch("demo_TCI.cif");  // another project's: its name differs in case
    EXPECT_EQ(FindFixedEnding(root, "Demo", "_TCI.cif"), root / "Demo_tci.cif");
    EXPECT_EQ(FindFixedEnding(root, "demo", "_TCI.cif"), root / "demo_TCI.cif");
    EXPECT_EQ(FindFixedEnding(root, "DEMO", "_TCI.cif"), std::nullopt);
    // Demo_tci.cif does start with Dem, but what follows is o_tci.cif, which is not the ending.
    EXPECT_EQ(FindFixedEnding(root, "Dem", "_TCI.cif"), std::nullopt);
}

TEST_F(CaseInsensitiveFolderTest, ResolvesTheLastComponentOfAPath) {
    fs::create_directories(root / "Project" / "bin");
    const struct {
        fs::path path;
        fs::path resolved;
    } cases[] = {
        {root / "Project" / "Bin", root / "Project" / "bin"},
        {root / "Project" / "BIN/", root / "Project" / "bin"},
        {root / "Project" / "Out", root / "Project" / "Out"},       // not the fixed name
        {root / "Other" / "Bin", root / "Other" / "Bin"},           // nothing there yet
        {root / "project" / "Bin", root / "project" / "Bin"},       // parents keep their case
    };
    // The BIN/ row matters because std::filesystem gives an empty filename for a path with a
    // trailing slash; the last real component must be resolved all the same.
    for (const auto& c : cases) EXPECT_EQ(ResolveFixedLastComponent(c.path, "Bin"), c.resolved) << c.path;
}

}  // namespace
}  // namespace plc
