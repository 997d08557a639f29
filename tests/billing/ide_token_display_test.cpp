/*
 * Checks the token balance display in the four combinations of empty and compact, then that a
 * click on its ink well runs the callback given to the constructor. Emptiness decides the colours
 * and the border, while compactness decides the left inset and whether the balance label exists.
 */
#include "app/billing/ide_token_display.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_toolbar_lone_chip.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(IdeTokenDisplayTest, AnEmptyWalletIsOrangeWithItsBorderAndCompactKeepsOnlyTheIcon)
{
    struct Case {
        bool empty;
        bool compact;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "empty " << c.empty << " compact " << c.compact);
        IdeTokenDisplay display(c.empty ? QStringLiteral("0") : QStringLiteral("1 234"), c.empty, c.compact, {});
        const QColor orange = QColor::fromRgba(0xFFF7951F);
        // Both sides are booleans, so a filled wallet's icon may have any colour except orange.
        EXPECT_EQ(display.iconColor() == orange, c.empty);
        EXPECT_EQ(display.labelColor(), c.empty ? orange : QColor::fromRgba(0xFFF2F2F2));
        if (c.empty) {
            ASSERT_TRUE(display.chip()->borderColor());
            // rgb() leaves alpha out, so a translucent border can still match the opaque orange;
            // opacity is compared next, with a tolerance for rounding.
            EXPECT_EQ(display.chip()->borderColor()->rgb(), orange.rgb());
            EXPECT_NEAR(display.chip()->borderColor()->alphaF(), 0.45, 0.01);
        } else {
            EXPECT_FALSE(display.borderColor());
        }
        EXPECT_EQ(display.chip()->insets().left(), c.compact ? 10 : 12);
        auto *label = display.findChild<QLabel *>(QStringLiteral("ideTokenBalance"));
        EXPECT_EQ(label != nullptr, !c.compact);
        EXPECT_EQ(display.chip()->tooltipText(),
                  QStringLiteral("Open billings \u00b7 ") + display.balanceText() + QStringLiteral(" tokens"));
    }
}

TEST(IdeTokenDisplayTest, ATapOpensTheBillingPage)
{
    int taps = 0;
    IdeTokenDisplay display(QStringLiteral("5"), false, false, [&] { ++taps; });
    // Without a position, mouseClick aims at the widget's centre, so the display is sized and
    // shown first.
    display.resize(display.sizeHint());
    display.show();
    QTest::mouseClick(display.chip()->inkWell(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

} // namespace
} // namespace orvane
