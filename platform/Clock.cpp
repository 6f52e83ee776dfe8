#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace plc {

uint64_t SteadyClock::NowMs() const {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyClock::SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

IClock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace plc
