// Editor command figures: tokenising and highlighting, find in a large file,
// and edits at many cursors. Prints figures; not a test. Build in Release.

#include "bench/editor_commands/figure_sections.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orvane::bench {

std::vector<FigureSection> &figureSections()
{
    static std::vector<FigureSection> sections;
    return sections;
}

} // namespace orvane::bench

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto sections = orvane::bench::figureSections();
    std::sort(sections.begin(), sections.end(), [](const auto &a, const auto &b) { return a.order < b.order; });
    // An argument picks one group by name; none runs them all.
    const char *only = argc > 1 ? argv[1] : nullptr;
    int ran = 0;
    for (const auto &section : sections) {
        if (only && std::strcmp(only, section.name) != 0)
            continue;
        std::printf("== %s\n", section.name);
        std::fflush(stdout);
        section.run();
        ++ran;
    }
    if (ran == 0)
        std::printf("no figure group%s%s\n", only ? " named " : "", only ? only : "");
    return 0;
}
