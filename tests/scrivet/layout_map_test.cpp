#include "scrivet/native/layout_map.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace orvane;

TEST(LayoutMapTest, InsertRemoveUpdateAgreeWithAList)
{
    LayoutMap map;
    std::vector<LayoutMap::Entry> model;
    std::mt19937 rng(7);
    for (int i = 0; i < 4000; ++i) {
        const unsigned op = rng() % 4;
        const quint64 at = model.empty() ? 0 : rng() % model.size();
        const LayoutMap::Entry e{rng() % 100, float(10 + rng() % 5), (rng() % 7) == 0};
        if (op == 0 || model.empty()) {
            map.insertLine(at, e.length, e.height, e.folded);
            model.insert(model.begin() + qsizetype(at), e);
        } else if (op == 1) {
            map.removeLine(at);
            model.erase(model.begin() + qsizetype(at));
        } else if (op == 2) {
            map.updateLine(at, e.length, e.height, e.folded);
            model[at] = e;
        } else {
            map.pushLine(e.length, e.height, e.folded);
            model.push_back(e);
        }
        ASSERT_EQ(map.count(), qint64(model.size()));
    }
    double top = 0;
    for (size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(map.entry(i).length, model[i].length);
        ASSERT_EQ(map.entry(i).folded, model[i].folded);
        ASSERT_DOUBLE_EQ(map.topOf(i), top);
        top += model[i].height;
    }
}

TEST(LayoutMapTest, ViewportFrameOfUniformLines)
{
    LayoutMap map;
    for (int i = 0; i < 100; ++i)
        map.pushLine(quint64(i), 20.0f, false);
    const ViewportFrame frame = map.buildViewportFrame(105.0, 305.0, 20.0);
    EXPECT_EQ(frame.firstLine, 5);
    EXPECT_EQ(frame.lastLine, 15);
    EXPECT_DOUBLE_EQ(frame.top, 100.0);
    ASSERT_EQ(frame.lines->size(), 11);
    EXPECT_FLOAT_EQ(frame.lines->at(0).height, 20.0f);

    // Beyond the end both lines clamp to the last line.
    const ViewportFrame past = map.buildViewportFrame(5000.0, 6000.0, 20.0);
    EXPECT_EQ(past.firstLine, 99);
    EXPECT_EQ(past.lastLine, 99);

    map.clear();
    EXPECT_EQ(map.count(), 0);
    EXPECT_TRUE(map.buildViewportFrame(0, 100, 20).lines->isEmpty());
}
