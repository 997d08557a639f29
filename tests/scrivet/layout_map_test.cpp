/*
 * Checks LayoutMap against a plain vector of entries that receives the same edits. Lengths, fold
 * flags and tops are compared line by line, with each top worked out as the sum of the heights
 * before it. A last test uses equal heights to check the viewport's line range by hand.
 */
#include "scrivet/native/layout_map.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace orvane;

TEST(LayoutMapTest, InsertRemoveUpdateAgreeWithAList)
{
    LayoutMap map;
    std::vector<LayoutMap::Entry> model;
    // A fixed seed gives the same sequence of edits on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 4000; ++i) {
        const unsigned op = rng() % 4;
        // Always an existing index, or 0 for an empty list. Insertion at the very end is left to
        // pushLine.
        const quint64 at = model.empty() ? 0 : rng() % model.size();
        // Heights are whole numbers from 10 to 14, so their sums are exact in a double and the
        // tops can be compared strictly.
        const LayoutMap::Entry e{rng() % 100, float(10 + rng() % 5), (rng() % 7) == 0};
        // An empty list has nothing to remove or update, so any operation becomes an insertion at
        // 0.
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

// A whole document's lines put in at once answer as the same lines pushed
// one by one, and take later edits as such a map does.
TEST(LayoutMapTest, AssignedLinesAgreeWithAListAndTakeEdits)
{
    std::mt19937 rng(11);
    // Covers the empty map, the smallest ones and one large enough that 500 edits leave at least
    // 4500 of the assigned lines.
    for (const size_t count : {size_t(0), size_t(1), size_t(2), size_t(5000)}) {
        std::vector<LayoutMap::Entry> model;
        for (size_t i = 0; i < count; ++i)
            model.push_back({rng() % 100, float(10 + rng() % 5), (rng() % 7) == 0});
        LayoutMap map;
        map.pushLine(1, 1.0f, false); // replaced, not kept
        map.assign(model);
        for (int i = 0; i < 500; ++i) {
            const quint64 at = model.empty() ? 0 : rng() % model.size();
            const LayoutMap::Entry e{rng() % 100, float(10 + rng() % 5), false};
            if (rng() % 2 == 0 || model.empty()) {
                map.insertLine(at, e.length, e.height, e.folded);
                model.insert(model.begin() + qsizetype(at), e);
            } else {
                map.removeLine(at);
                model.erase(model.begin() + qsizetype(at));
            }
        }
        ASSERT_EQ(map.count(), qint64(model.size())) << count;
        double top = 0;
        for (size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(map.entry(i).length, model[i].length) << count << " line " << i;
            ASSERT_EQ(map.entry(i).folded, model[i].folded) << count << " line " << i;
            ASSERT_DOUBLE_EQ(map.topOf(i), top) << count << " line " << i;
            // One unit below the top is well inside the line, since no line is lower than 10.
            ASSERT_EQ(map.lineAtY(top + 1), qint64(i)) << count << " line " << i;
            top += model[i].height;
        }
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
    // Even an empty map returns a line list that can be dereferenced.
    EXPECT_TRUE(map.buildViewportFrame(0, 100, 20).lines->isEmpty());
}
