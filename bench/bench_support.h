#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <malloc.h>
#include <vector>

namespace bench {

// Median wall time of `runs` runs of `work`, in seconds.
inline double medianSeconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Bytes the allocator has handed out and not taken back.
inline size_t allocatedBytes()
{
    return mallinfo2().uordblks;
}

} // namespace bench
