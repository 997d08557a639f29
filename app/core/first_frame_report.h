#pragma once

#include <optional>
#include <string_view>

namespace orvane {

// Start-up instants for the first-frame benchmark. The program reads the
// clock at the top of main() and again when its first screen paints for the
// first time; with ORVANE_FIRST_FRAME_REPORT set (and not "0"), that paint
// prints one line on standard output:
//
//   first-frame main_to_frame_us=<n> start_to_frame_us=<n> start_to_main_us=<n> frame_monotonic_ns=<n>
//
// "start" is the kernel's start time of the process (/proc/self/stat), which
// counts the loading and static set-up that run before main(); it has the
// resolution of the kernel's clock tick (10 ms on most systems) and reads -1
// where it is not available, as does main_to_frame_us when main() marked
// nothing. frame_monotonic_ns is CLOCK_MONOTONIC, which the launching process
// can compare with its own clock.
//
// Only the clock reads live here, with no Qt, so that the benchmark's bare
// window measures itself with the same code.
class FirstFrameReport {
public:
    static constexpr const char *kVariable = "ORVANE_FIRST_FRAME_REPORT";
    static constexpr std::string_view kLinePrefix = "first-frame ";

    static void markMainEntered();
    // Called on every paint of the first screen; only the first one counts.
    static void markFramePainted();

    // Field 22 (starttime, clock ticks since boot) of a /proc/<pid>/stat
    // text. The command name in field 2 may hold blanks and parentheses.
    static std::optional<unsigned long long> processStartTicks(std::string_view stat);
};

} // namespace orvane
