/*
 * Checks the frame format without sockets: EncodeFrame writes an 8-byte header and the data, and
 * FrameDecoder takes the bytes back in pieces, returning how many it used. A decoder asks for more
 * until it is complete or finds the announced length too large. A complete one hands over its
 * message through TakeMessage and is Reset before the next frame.
 */
#include "link/CommFrame.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/LinkCodes.h"

namespace plc {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(CommFrameTest, EncodesHeaderLittleEndianThenData) {
    EXPECT_EQ(EncodeFrame(CommFrame::kUserKind, CommMessage()), Bytes(8, 0));
    CommMessage hello(SYS_ANNOUNCE_PORT, Bytes{0x34, 0x12, 0, 0});
    // In order: kind 0x00FF, code 0x00FC, length 4 in four bytes, then the data unchanged.
    EXPECT_EQ(EncodeFrame(CommFrame::kSystemKind, hello),
              (Bytes{0xFF, 0, 0xFC, 0, 4, 0, 0, 0, 0x34, 0x12, 0, 0}));
    CommMessage big(0x0102, Bytes(0x0304, 7));
    Bytes frame = EncodeFrame(0x7F, big);
    ASSERT_EQ(frame.size(), 8u + 0x0304);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), (Bytes{0x7F, 0, 0x02, 0x01, 0x04, 0x03, 0, 0}));
}

TEST(CommFrameTest, KindsBelow128AreUserMessages) {
    EXPECT_TRUE(CommFrame::IsUserKind(0));
    EXPECT_TRUE(CommFrame::IsUserKind(127));
    EXPECT_FALSE(CommFrame::IsUserKind(128));
    EXPECT_FALSE(CommFrame::IsUserKind(255));
    EXPECT_FALSE(CommFrame::IsUserKind(65535));
}

// Feeds frame in pieces of step bytes.
FrameDecoder Decode(const Bytes& frame, size_t step, uint32_t max = kDefaultMaxFrameBytes) {
    FrameDecoder d(max);
    // Stops once the decoder no longer needs bytes. Each piece must be used up whole, so frame may
    // not have bytes after its end.
    for (size_t at = 0; at < frame.size() && d.GetStatus() == FrameDecoder::Status::kNeedMore; at += step) {
        size_t n = std::min(step, frame.size() - at);
        EXPECT_EQ(d.Feed(frame.data() + at, n), n);
    }
    return d;
}

TEST(FrameDecoderTest, DecodesAFrameArrivingInAnyPieces) {
    CommMessage m(130, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    Bytes frame = EncodeFrame(3, m);
    // The steps split the header (1, 3), end exactly on it (8), take one data byte with it (9), or
    // pass all 19 bytes at once.
    for (size_t step : {size_t{1}, size_t{3}, size_t{8}, size_t{9}, frame.size()}) {
        FrameDecoder d = Decode(frame, step);
        ASSERT_TRUE(d.IsComplete()) << step;
        EXPECT_EQ(d.Header().kind, 3);
        CommMessage out = d.TakeMessage();
        EXPECT_EQ(out.code, 130);
        EXPECT_EQ(out.data, m.data);
    }
}

TEST(FrameDecoderTest, EmptyAndNegativeLengthsCarryNoData) {
    FrameDecoder empty = Decode(Bytes(8, 0), 8);
    ASSERT_TRUE(empty.IsComplete());
    EXPECT_TRUE(empty.TakeMessage().IsEmpty());

    // The length field is -1 when read as signed and counts as zero, so the frame is complete
    // after its header.
    Bytes negative{0, 0, 5, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA};
    FrameDecoder d;
    EXPECT_EQ(d.Feed(negative.data(), negative.size()), 8u);  // the trailing byte is not taken
    ASSERT_TRUE(d.IsComplete());
    CommMessage out = d.TakeMessage();
    EXPECT_EQ(out.code, 5);
    EXPECT_TRUE(out.data.empty());
}

TEST(FrameDecoderTest, StopsAtTheFramesEnd) {
    Bytes two = EncodeFrame(0, CommMessage(1, Bytes{9}));
    Bytes second = EncodeFrame(0, CommMessage(2));
    two.insert(two.end(), second.begin(), second.end());
    FrameDecoder d;
    // The first frame is 8 + 1 = 9 bytes; the caller must feed the rest again after Reset.
    EXPECT_EQ(d.Feed(two.data(), two.size()), 9u);
    ASSERT_TRUE(d.IsComplete());
    EXPECT_EQ(d.TakeMessage().code, 1);
    d.Reset();
    EXPECT_EQ(d.Feed(two.data() + 9, two.size() - 9), 8u);
    EXPECT_EQ(d.TakeMessage().code, 2);
}

TEST(FrameDecoderTest, RefusesALengthOverTheCapBeforeTakingData) {
    Bytes header{0, 0, 129, 0, 0x01, 0x01, 0, 0};  // 257 bytes announced
    Bytes frame = header;
    frame.resize(8 + 257, 0);
    FrameDecoder over(256);
    // Only the header is used, and after the refusal Feed takes nothing more.
    EXPECT_EQ(over.Feed(frame.data(), frame.size()), 8u);
    EXPECT_EQ(over.GetStatus(), FrameDecoder::Status::kTooLarge);
    EXPECT_EQ(over.Feed(frame.data() + 8, 10), 0u);

    // A length equal to the cap is accepted.
    FrameDecoder exact(257);
    exact.Feed(frame.data(), frame.size());
    EXPECT_TRUE(exact.IsComplete());

    // 0x7FFFFFFF is the largest positive signed length, and the default cap refuses it too.
    Bytes huge{0, 0, 129, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    FrameDecoder d;
    d.Feed(huge.data(), huge.size());
    EXPECT_EQ(d.GetStatus(), FrameDecoder::Status::kTooLarge);
}

TEST(FrameDecoderTest, TruncatedFrameStaysIncomplete) {
    Bytes frame = EncodeFrame(0, CommMessage(6, Bytes(100, 1)));
    FrameDecoder d = Decode(Bytes(frame.begin(), frame.end() - 1), 7);
    EXPECT_EQ(d.GetStatus(), FrameDecoder::Status::kNeedMore);
    // Five bytes end inside the header, before the length is known.
    EXPECT_EQ(Decode(Bytes(frame.begin(), frame.begin() + 5), 1).GetStatus(), FrameDecoder::Status::kNeedMore);
}

}  // namespace
}  // namespace plc
