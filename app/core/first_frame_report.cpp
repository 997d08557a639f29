/*
 * Reads the clocks when main() starts and at the first paint, then prints the spans between them
 * on one line. markMainEntered has to run before that paint, or the spans that need it print as
 * -1. The span from main() to the frame uses the monotonic clock; those from the process start use
 * the boot-time clock, because the kernel's start time is on that scale.
 */
#include "app/core/first_frame_report.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace orvane {

namespace {

struct FirstFrameInstant {
    long long monotonicNs = -1;
    long long boottimeNs = -1;
};

long long firstFrameClockNs(clockid_t id)
{
    timespec ts{};
    if (clock_gettime(id, &ts) != 0)
        return -1;
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

FirstFrameInstant readFirstFrameInstant()
{
    // Both clocks are read because they drift apart by the time the system spends suspended.
    return {firstFrameClockNs(CLOCK_MONOTONIC), firstFrameClockNs(CLOCK_BOOTTIME)};
}

FirstFrameInstant &mainEnteredInstant()
{
    static FirstFrameInstant instant;
    return instant;
}

// The process's start on the CLOCK_BOOTTIME scale, or -1.
long long processStartBoottimeNs()
{
    std::ifstream file("/proc/self/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto ticks = FirstFrameReport::processStartTicks(stat);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!ticks || ticksPerSecond <= 0)
        return -1;
    // The division comes first and gives whole nanoseconds per tick: at 100 ticks a second, 12345
    // ticks become 12345 * 10000000 = 123450000000 ns.
    return static_cast<long long>(*ticks) * (1000000000LL / ticksPerSecond);
}

long long firstFrameSpanUs(long long fromNs, long long toNs)
{
    // A missing instant must not enter the subtraction. Spans are cut to whole microseconds:
    // 1500999 ns gives 1500.
    return fromNs < 0 || toNs < 0 ? -1 : (toNs - fromNs) / 1000;
}

} // namespace

void FirstFrameReport::markMainEntered()
{
    mainEnteredInstant() = readFirstFrameInstant();
}

void FirstFrameReport::markFramePainted()
{
    static bool painted = false;
    if (painted)
        return;
    painted = true;
    // Taken before the environment and /proc are read, so their cost does not count towards the
    // frame.
    const FirstFrameInstant frame = readFirstFrameInstant();
    const char *asked = std::getenv(kVariable);
    if (!asked || !*asked || std::string_view(asked) == "0")
        return;
    const FirstFrameInstant &entered = mainEnteredInstant();
    const long long startNs = processStartBoottimeNs();
    std::printf("%.*smain_to_frame_us=%lld start_to_frame_us=%lld start_to_main_us=%lld frame_monotonic_ns=%lld\n",
                int(kLinePrefix.size()), kLinePrefix.data(), firstFrameSpanUs(entered.monotonicNs, frame.monotonicNs),
                firstFrameSpanUs(startNs, frame.boottimeNs), firstFrameSpanUs(startNs, entered.boottimeNs),
                frame.monotonicNs);
    std::fflush(stdout);
}

std::optional<unsigned long long> FirstFrameReport::processStartTicks(std::string_view stat)
{
    // The command name is the only field that can hold blanks, and it ends
    // at the last ')'; starttime is the 20th field after it.
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    // Counting starts at 3 because the state letter follows the ')'. For "7 (a b) S 1 ..." the
    // rest is " S 1 ...", so S is field 3 and 1 is field 4.
    for (int field = 3; field <= 22; ++field) {
        if (rest.empty() || rest.front() != ' ')
            return std::nullopt;
        rest.remove_prefix(1);
        const auto end = rest.find_first_of(" \n");
        const std::string_view value = rest.substr(0, end);
        if (field == 22) {
            unsigned long long ticks = 0;
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), ticks);
            if (ec != std::errc() || ptr != value.data() + value.size() || value.empty())
                return std::nullopt;
            return ticks;
        }
        if (end == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

} // namespace orvane
