#pragma once

#include <functional>
#include <vector>

namespace orvane::bench {

// One group of editor command figures (highlighting, find, cursors). Each
// group lives in its own file under bench/editor_commands/ and registers
// itself, so the program prints whatever groups it was built with.
struct FigureSection {
    const char *name;
    int order;
    std::function<void()> run;
};

std::vector<FigureSection> &figureSections();

struct RegisterFigureSection {
    RegisterFigureSection(const char *name, int order, std::function<void()> run)
    {
        figureSections().push_back({name, order, std::move(run)});
    }
};

} // namespace orvane::bench
