/*
 * Checks that text sizes follow the window height: the size named n gives (n + 2) * height / 1000.
 * The widget passed in serves to find its window; without a visible one the first visible window
 * counts, and without that the height is taken as 800.
 */
#include "app/ui/custom_text_size.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

using SizeFn = double (*)(const QWidget *);
struct NamedSize {
    int n;
    SizeFn fn;
};
const NamedSize kSizes[] = {
    {10, &CustomTextSize::size10}, {11, &CustomTextSize::size11}, {12, &CustomTextSize::size12},
    {13, &CustomTextSize::size13}, {14, &CustomTextSize::size14}, {16, &CustomTextSize::size16},
    {18, &CustomTextSize::size18}, {20, &CustomTextSize::size20}, {24, &CustomTextSize::size24},
    {28, &CustomTextSize::size28}, {32, &CustomTextSize::size32}, {40, &CustomTextSize::size40},
};

} // namespace

TEST(CustomTextSizeTest, SizesScaleWithTheWindowHeight)
{
    QWidget window;
    window.resize(640, 1000);
    window.show();
    // Added after the window was shown, so it is not visible itself, yet the sizes follow its
    // window.
    QWidget *child = new QWidget(&window);
    for (const auto &s : kSizes)
        EXPECT_DOUBLE_EQ(s.fn(child), s.n + 2.0) << "size" << s.n;

    window.resize(640, 680);
    // (13 + 2) * 680 / 1000 = 10.2.
    EXPECT_DOUBLE_EQ(CustomTextSize::size13(child), 10.2);
    EXPECT_DOUBLE_EQ(CustomTextSize::size40(child), 28.56);
    window.resize(640, 1080);
    EXPECT_DOUBLE_EQ(CustomTextSize::size16(child), 19.44);
    EXPECT_DOUBLE_EQ(CustomTextSize::size32(child), 36.72);
}

TEST(CustomTextSizeTest, FallsBackToTheFirstWindowThenTo800)
{
    EXPECT_DOUBLE_EQ(CustomTextSize::size12(nullptr), 11.2);
    QWidget detached; // never shown: not part of a window tree yet
    EXPECT_DOUBLE_EQ(CustomTextSize::size12(&detached), 11.2);

    QWidget window;
    window.resize(500, 1000);
    window.show();
    EXPECT_DOUBLE_EQ(CustomTextSize::size13(&detached), 15.0);
    EXPECT_DOUBLE_EQ(CustomTextSize::size13(nullptr), 15.0);
    // A hidden window does not count, so the height falls back to 800 and 14 * 0.8 gives 11.2.
    window.hide();
    EXPECT_DOUBLE_EQ(CustomTextSize::size12(nullptr), 11.2);
}
