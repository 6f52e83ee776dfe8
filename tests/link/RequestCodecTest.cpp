/*
 * Checks the request bodies as bytes: what is encoded must decode to the same fields, and data
 * whose lengths or terminators do not add up must give no result instead of a partly filled
 * request.
 */
#include "link/RequestCodec.h"
#include "link/LinkCodes.h"

#include <gtest/gtest.h>

namespace plc {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(RequestCodecTest, FileRequestRoundTrips) {
    FileRequest f{"Bin\\a.o", Bytes{1, 0, 2}};
    Bytes data = f.Encode();
    // Name length 4, name 7, NUL 1, content length 4 and content 3 make 19 bytes.
    EXPECT_EQ(data.size(), FileRequest::EncodedSize(7, 3));
    auto back = FileRequest::Decode(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "Bin\\a.o");
    EXPECT_EQ(back->content, (Bytes{1, 0, 2}));
    // An empty name is still well formed here; the decoder checks the layout, not whether the name
    // is usable.
    auto empty = FileRequest::Decode(FileRequest{"", {}}.Encode());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->name, "");
}

TEST(RequestCodecTest, FileRequestWithLengthsThatDoNotFitIsRefused) {
    // The fields must use up the data exactly: name "a" without content takes 4 + 1 + 1 + 4 = 10
    // bytes, so an eleventh is refused.
    const Bytes cases[] = {
        {},
        {1, 0, 0},                                    // a short name length
        {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0},      // negative name length
        {9, 0, 0, 0, 'a', 0, 0, 0, 0, 0},             // name beyond the data
        {1, 0, 0, 0, 'a', 1, 0, 0, 0, 0},             // no NUL after the name
        {1, 0, 0, 0, 'a', 0, 5, 0, 0, 0, 1},          // content shorter than its length
        {1, 0, 0, 0, 'a', 0, 0, 0, 0, 0x80},          // negative content length
        {1, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 7},          // bytes after the content
        {2, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0},       // a NUL inside the name
    };
    for (const Bytes& c : cases) EXPECT_FALSE(FileRequest::Decode(c).has_value()) << c.size();
}

TEST(RequestCodecTest, BreakpointAndTextRequestsNeedTheirBytes) {
    BreakpointRequest b{BP_SET, {1, -2, 3}};
    Bytes data = b.Encode();
    // One byte for the command and three 32-bit positions.
    ASSERT_EQ(data.size(), 13u);
    auto back = BreakpointRequest::Decode(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->position, (std::array<int32_t, 3>{1, -2, 3}));
    data.pop_back();
    EXPECT_FALSE(BreakpointRequest::Decode(data));

    EXPECT_EQ(EncodeTextRequest("Main"), (Bytes{'M', 'a', 'i', 'n', 0}));
    // The text ends at the first NUL and later bytes are ignored, unlike in a file request;
    // without any NUL there is no text.
    EXPECT_EQ(DecodeTextRequest(Bytes{'a', 0, 'b'}), "a");
    EXPECT_FALSE(DecodeTextRequest(Bytes{'a', 'b'}));
    EXPECT_FALSE(DecodeTextRequest(Bytes{}));
}

}  // namespace
}  // namespace plc
