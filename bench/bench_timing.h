#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>

namespace orvane::bench {

// CPU time of this thread: the machines these figures come from are shared,
// and wall time then also counts other programs' turns.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Processor time of one call (the machine is shared; wall time is printed too).
struct Timed {
    double cpuMs = 0;
    double wallMs = 0;
};

template<typename F>
Timed timeOnce(F &&f)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadCpuMs();
    f();
    return {threadCpuMs() - cpu, double(wall.nsecsElapsed()) / 1e6};
}

// The least CPU and the least wall time of three calls: the runs another
// program's turn slowed down drop out.
template<typename F>
Timed bestOfThree(F &&f)
{
    Timed best{1e18, 1e18};
    for (int run = 0; run < 3; ++run) {
        const Timed once = timeOnce(f);
        best.cpuMs = std::min(best.cpuMs, once.cpuMs);
        best.wallMs = std::min(best.wallMs, once.wallMs);
    }
    return best;
}

} // namespace orvane::bench
