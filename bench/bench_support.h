#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <malloc.h>
#include <sched.h>
#include <time.h>
#include <utility>
#include <vector>

namespace bench {

// Keeps the process on one core: the one it runs on now.
inline void pinToOneCore()
{
    cpu_set_t cpu;
    CPU_ZERO(&cpu);
    CPU_SET(sched_getcpu(), &cpu);
    sched_setaffinity(0, sizeof(cpu), &cpu);
}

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

// Median CPU time of this thread over `runs` runs of each of `a` and `b`, taken in turn (a b a b
// ...), in seconds: on a machine shared with other work, CPU time of the measuring thread and
// alternation keep the ratio of the two meaningful.
inline std::pair<double, double> pairedCpuMedians(int runs, const std::function<void()>& a,
                                                  const std::function<void()>& b)
{
    auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i) {
        double start = cpu();
        a();
        ta.push_back(cpu() - start);
        start = cpu();
        b();
        tb.push_back(cpu() - start);
    }
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    return {ta[ta.size() / 2], tb[tb.size() / 2]};
}

// Bytes the allocator has handed out and not taken back, large blocks (mapped apart) included.
inline size_t allocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace bench
