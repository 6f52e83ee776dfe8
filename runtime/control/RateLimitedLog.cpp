/*
 * Passes up to a burst of lines per time window and counts the rest. Write decides under the mutex
 * and calls the sink with it still held, so lines keep their order but the sink must not call back
 * into the same log.
 */
#include "runtime/control/RateLimitedLog.h"

#include "platform/Gbk.h"

namespace plc {

CRateLimitedLog::CRateLimitedLog(IClock& clock, Sink sink, size_t burst, uint32_t windowMs)
    : m_clock(clock), m_sink(std::move(sink)), m_burst(burst), m_windowMs(windowMs) {}

void CRateLimitedLog::Write(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint64_t now = m_clock.NowMs();
    if (!m_started || now - m_windowStart >= m_windowMs) {
        m_started = true;
        m_windowStart = now;
        m_inWindow = 0;
    }
    if (m_inWindow >= m_burst) {
        ++m_suppressed;
        return;
    }
    ++m_inWindow;
    // With a burst of 5, eight quick lines give five and a count of 3, told before the next
    // window's first line. The notice itself uses none of the burst.
    if (m_suppressed > 0) {
        Emit(std::to_string(m_suppressed) + " similar lines were held back");
        m_suppressed = 0;
    }
    Emit(text);
}

size_t CRateLimitedLog::Suppressed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_suppressed;
}

void CRateLimitedLog::Emit(const std::string& text) {
    if (m_sink)
        m_sink(text);
    else
        PrintGbk(stderr, "runtime: " + text + "\n");
}

}  // namespace plc
