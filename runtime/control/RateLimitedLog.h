#pragma once
// A log that a flood cannot fill: at most a few lines per window of time;
// what is held back is counted and the count told with the next line that
// goes out in a later window.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/Clock.h"

namespace plc {

class CRateLimitedLog {
public:
    using Sink = std::function<void(const std::string&)>;

    static constexpr size_t kDefaultBurst = 5;
    static constexpr uint32_t kDefaultWindowMs = 10000;

    // Lines go to sink (GBK text); unset: standard error, behind "runtime: ".
    explicit CRateLimitedLog(IClock& clock, Sink sink = {}, size_t burst = kDefaultBurst,
                             uint32_t windowMs = kDefaultWindowMs);

    // From any thread.
    void Write(const std::string& text);
    // The lines held back since the last count was told.
    size_t Suppressed() const;

private:
    void Emit(const std::string& text);

    IClock& m_clock;
    Sink m_sink;
    const size_t m_burst;
    const uint32_t m_windowMs;
    mutable std::mutex m_mutex;
    bool m_started = false;
    uint64_t m_windowStart = 0;
    size_t m_inWindow = 0;
    size_t m_suppressed = 0;
};

}  // namespace plc
