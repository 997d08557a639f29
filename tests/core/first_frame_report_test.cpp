#include "app/core/first_frame_report.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

using namespace orvane;

namespace {

// Fields 3 to 21 of a real stat line; starttime (field 22) follows them.
const std::string kStatFieldsBeforeStart = "S 1 1234 1234 34816 1234 4194304 100 0 0 0 1 2 0 0 20 0 1 0";
const std::string kStatFieldsAfterStart = " 12345678 100 18446744073709551615 1 1 0 0 0 0 0 0 0 17 3 0 0\n";

std::string statLine(const std::string &command, const std::string &startTime,
                     const std::string &after = kStatFieldsAfterStart)
{
    return "1234 (" + command + ") " + kStatFieldsBeforeStart + " " + startTime + after;
}

} // namespace

TEST(FirstFrameReportTest, ReadsStartTicksOfStatLines)
{
    struct Case {
        const char *label;
        std::string stat;
        std::optional<unsigned long long> ticks;
    };
    const Case cases[] = {
        {"plain command", statLine("bash", "98765"), 98765},
        {"command with blanks and parentheses", statLine("a) b (c", "98765"), 98765},
        {"command that looks like fields", statLine(") S 1 2 3 4 5", "42"), 42},
        {"starttime is the last field", statLine("x", "7", "\n"), 7},
        {"starttime at the very end", statLine("x", "7", ""), 7},
        {"line cut before starttime", "1234 (x) " + kStatFieldsBeforeStart, std::nullopt},
        {"starttime not a number", statLine("x", "98x65"), std::nullopt},
        {"negative starttime", statLine("x", "-5"), std::nullopt},
        {"no closing parenthesis", "1234 (x S 1 2", std::nullopt},
        {"empty text", "", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FirstFrameReport::processStartTicks(c.stat), c.ticks) << c.label;
}

TEST(FirstFrameReportTest, StartTicksOfThisProcessLieOnTheBootClockBeforeNow)
{
    std::ifstream file("/proc/self/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (stat.empty())
        GTEST_SKIP() << "no /proc here";
    const auto ticks = FirstFrameReport::processStartTicks(stat);
    ASSERT_TRUE(ticks.has_value());
    timespec now{};
    ASSERT_EQ(clock_gettime(CLOCK_BOOTTIME, &now), 0);
    const double startedS = double(*ticks) / double(sysconf(_SC_CLK_TCK));
    EXPECT_GT(startedS, 0.0);
    EXPECT_LE(startedS, double(now.tv_sec) + 1.0);
}
