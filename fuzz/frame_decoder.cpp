// The frame decoder and the payload readers on hostile bytes. The first input
// byte chooses the frame cap and the size of the pieces in which the rest
// arrives; the rest is what a peer sent.

#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzEntry.h"
#include "link/CommClient.h"
#include "link/CommFrame.h"
#include "link/MonitoredValueRecord.h"
#include "link/RequestCodec.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

class NullSink : public plc::INotificationSink {
public:
    void UpdateValues(const plc::MonitoredValueRecord* r, int n) override { Touch(r, n); }
    void AddValues(const plc::MonitoredValueRecord* r, int n) override { Touch(r, n); }

private:
    static void Touch(const plc::MonitoredValueRecord* r, int n) {
        for (int i = 0; i < n; ++i) Check(r[i].Name().size() < plc::MonitoredValueRecord::kNameSize);
    }
};

// Routes a complete frame as the development system's client would; every
// notification gets the empty reply.
void Route(plc::CommMessage message) {
    static plc::PollEventLoop loop;
    static NullSink sink;
    static plc::CCommClient client(loop);
    static const bool bound = [] {
        client.SetNotificationSink(&sink);
        client.SetPositionCallback([](const int32_t* p) { Check(p != nullptr); });
        client.SetMessageCallback([](int32_t) {});
        return true;
    }();
    (void)bound;
    client.OnUserRequest(message);
    Check(message.IsEmpty());
}

}  // namespace

PLC_FUZZ_TARGET(frame_decoder) {
    if (size < 1) return 0;
    const uint8_t control = data[0];
    ++data;
    --size;
    const uint32_t cap = (control & 0x80) ? plc::kDefaultMaxFrameBytes : (control & 0x7Fu) * 16u;
    const size_t step = (control & 0x0Fu) + 1;

    plc::FrameDecoder decoder(cap);
    size_t taken = 0;
    while (taken < size && decoder.GetStatus() == plc::FrameDecoder::Status::kNeedMore) {
        size_t piece = size - taken < step ? size - taken : step;
        size_t used = decoder.Feed(data + taken, piece);
        Check(used <= piece);
        // Only the frame's end (or a refusal) leaves bytes of a piece unused.
        Check(used == piece || decoder.GetStatus() != plc::FrameDecoder::Status::kNeedMore);
        taken += used;
    }

    const plc::CommFrame header = decoder.Header();
    if (decoder.GetStatus() == plc::FrameDecoder::Status::kTooLarge) {
        Check(taken == plc::CommFrame::kHeaderSize);
        Check(header.length > 0 && static_cast<uint32_t>(header.length) > cap);
        return 0;
    }
    if (!decoder.IsComplete()) {
        Check(taken == size);
        return 0;
    }
    plc::CommMessage message = decoder.TakeMessage();
    const size_t want = header.length > 0 ? static_cast<size_t>(header.length) : 0;
    Check(message.data.size() == want && want <= cap);
    Check(taken == plc::CommFrame::kHeaderSize + want);
    if (header.length >= 0) {
        std::vector<uint8_t> again = plc::EncodeFrame(header.kind, message);
        Check(again.size() == taken && std::memcmp(again.data(), data, taken) == 0);
    }

    // The readers of every payload take the same bytes without harm.
    for (const auto& r : plc::DecodeValueRecords(message.data.data(), message.data.size()))
        Check(r.Name().size() < plc::MonitoredValueRecord::kNameSize &&
              r.TextValue().size() < plc::MonitoredValueRecord::kValueSize);
    if (auto f = plc::FileRequest::Decode(message.data))
        Check(plc::FileRequest::EncodedSize(f->name.size(), f->content.size()) == message.data.size());
    plc::BreakpointRequest::Decode(message.data);
    plc::DecodeTextRequest(message.data);
    Route(message);
    return 0;
}
