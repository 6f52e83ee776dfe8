/*
 * Checks that a resource set survives encoding and decoding, that damaged input is refused, and
 * that icons get the expected byte layout. SampleSet supplies the small set which the codec tests
 * encode, cut short or alter.
 */
#include "platform/ResourceNote.h"

#include <gtest/gtest.h>

namespace plc {
namespace {

CResourceSet SampleSet() {
    CResourceSet set;
    set.language = 2052;
    // Pixels are listed from the top row down, left to right, as colour indexes or
    // kIconTransparent.
    set.groups.push_back({7, {MakeIconImage(2, 2, {0, 15, kIconTransparent, 3})}});
    set.version.fileVersion[0] = 1;
    set.version.translationCodePage = 1200;
    set.version.strings = {{"InternalName", "X"}, {"Comments", ""}};
    return set;
}

TEST(ResourceNoteTest, RoundTripsASet) {
    const auto bytes = EncodeResourceSet(SampleSet());
    std::string error;
    auto set = DecodeResourceSet(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->language, 2052);
    ASSERT_EQ(set->groups.size(), 1u);
    EXPECT_EQ(set->groups[0].id, 7);
    EXPECT_EQ(set->groups[0].images[0].dib, SampleSet().groups[0].images[0].dib);
    ASSERT_NE(set->version.String("InternalName"), nullptr);
    EXPECT_EQ(*set->version.String("InternalName"), "X");
    EXPECT_EQ(set->version.String("Missing"), nullptr);
}

TEST(ResourceNoteTest, EveryCutOrTrailingByteIsRefused) {
    auto bytes = EncodeResourceSet(SampleSet());
    // Tries each proper prefix, from no bytes to one short of the whole, and wants an error text
    // each time.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        EXPECT_FALSE(DecodeResourceSet(bytes.data(), n, &error)) << n;
        EXPECT_FALSE(error.empty());
    }
    bytes.push_back(0);
    EXPECT_FALSE(DecodeResourceSet(bytes.data(), bytes.size()));
    // Back to the valid length, so that the next refusal can come only from the changed first
    // byte.
    bytes.pop_back();
    bytes[0] = 'X';
    EXPECT_FALSE(DecodeResourceSet(bytes.data(), bytes.size()));
}

TEST(ResourceNoteTest, IconImageIsABottomUpDibWithItsMask) {
    // Top row: colour 0, colour 15; bottom row: clear, colour 3.
    const CIconImage img = MakeIconImage(2, 2, {0, 15, kIconTransparent, 3});
    EXPECT_EQ(img.bitCount, 4);
    // 40 bytes of header, 16 palette entries of 4 bytes, then two colour rows and two mask rows,
    // each padded to 4 bytes.
    ASSERT_EQ(img.dib.size(), 40u + 64u + 2 * 4u + 2 * 4u);
    EXPECT_EQ(img.dib[8], 4);    // height counts both planes
    EXPECT_EQ(img.dib[14], 4);   // bits per pixel
    const std::size_t bits = 40 + 64;
    // Two pixels share a byte with the left one in the high half: 0 and 3 give 0x03.
    EXPECT_EQ(img.dib[bits], 0x03);       // bottom row first: clear as 0, then 3
    EXPECT_EQ(img.dib[bits + 4], 0x0F);   // then the top row
    // The mask has one bit per pixel, leftmost in the top bit.
    EXPECT_EQ(img.dib[bits + 8], 0x80);   // mask: the clear pixel of the bottom row
    EXPECT_EQ(img.dib[bits + 12], 0x00);
}

TEST(ResourceNoteTest, TheTestProgramCarriesNoResources) {
    EXPECT_TRUE(FindResourceModules().empty());
}

}  // namespace
}  // namespace plc
