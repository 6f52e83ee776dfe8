#pragma once
// The best of several timed runs of one piece of work, in milliseconds.

#include <algorithm>
#include <chrono>
#include <functional>

namespace plc::bench {

// setup runs before each run, outside the time.
inline double BestMs(int runs, const std::function<void()>& setup, const std::function<void()>& work) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        if (setup) setup();
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

inline double BestMs(int runs, const std::function<void()>& work) { return BestMs(runs, {}, work); }

}  // namespace plc::bench
