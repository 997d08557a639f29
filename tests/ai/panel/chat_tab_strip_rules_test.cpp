#include "app/ai/panel/ai_chat_tab_strip_rules.h"
#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

using Rules = AiChatTabStripRules;

TEST(ChatTabStripRulesTest, ADropBecomesTheTabsFinalIndex)
{
    struct Case {
        int from;
        int insertion; // counted before the dragged tab is taken out
        int final;
    };
    // Four tabs: a drag to the end reports 4 and moves the tab last.
    for (const Case c : {Case{0, 4, 3}, Case{1, 0, 0}, Case{2, 2, 2}, Case{2, 3, 2}, Case{3, 1, 1}, Case{0, 2, 1}})
        EXPECT_EQ(Rules::finalReorderIndex(c.from, c.insertion), c.final) << c.from << "->" << c.insertion;
}

TEST(ChatTabStripRulesTest, ARenamePassesOnOnlyARealChange)
{
    const QString stored = QStringLiteral("A title that is a good deal longer than thirty-six characters");
    struct Case {
        const char *what;
        QString text;
        std::optional<QString> passed;
    };
    const QList<Case> cases = {
        {"blank", QStringLiteral("   "), std::nullopt},
        {"unchanged", stored, std::nullopt},
        {"unchanged with blanks", QStringLiteral("  ") + stored + QStringLiteral(" "), std::nullopt},
        {"new", QStringLiteral(" Login screen "), QStringLiteral("Login screen")},
        // The display title cut to 36 characters is a change: the field is
        // never filled with it, so only a user who typed it sends it.
        {"the cut display title", stored.left(36).trimmed() + QStringLiteral("…"),
         stored.left(36).trimmed() + QStringLiteral("…")},
        {"markup", QStringLiteral("<b>Plan</b>"), QStringLiteral("<b>Plan</b>")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rules::renameToPass(stored, c.text), c.passed) << c.what;
}

TEST(ChatTabStripRulesTest, ATabFiveUnitsInsideTheEdgeIsRevealedSixIsNot)
{
    const QRectF viewport(100, 0, 300, 36);
    struct Case {
        const char *what;
        std::optional<QRectF> tab;
        bool needs;
    };
    const QList<Case> cases = {
        {"5 inside the left edge", QRectF(105, 0, 100, 36), true},
        {"6 inside the left edge", QRectF(106, 0, 100, 36), false},
        {"5 inside the right edge", QRectF(295, 0, 100, 36), true},
        {"6 inside the right edge", QRectF(294, 0, 100, 36), false},
        {"outside", QRectF(20, 0, 60, 36), true},
        {"not laid out", std::nullopt, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rules::tabNeedsScrollToReveal(c.tab, viewport), c.needs) << c.what;
    EXPECT_TRUE(Rules::tabNeedsScrollToReveal(QRectF(150, 0, 50, 36), std::nullopt));
}

TEST(ChatTabStripRulesTest, NewTabsRevealAnimatedAClosedOneAtOnce)
{
    const std::optional<QString> a = QStringLiteral("a");
    const std::optional<QString> b = QStringLiteral("b");
    // A new chat: one more tab, selected.
    Rules::Reveal added = Rules::revealForNewEntries(a, b, 2, 3);
    EXPECT_TRUE(added.reveal);
    EXPECT_TRUE(added.animated);
    // The selected tab closed: one fewer, another selected.
    Rules::Reveal closed = Rules::revealForNewEntries(b, a, 3, 2);
    EXPECT_TRUE(closed.reveal);
    EXPECT_FALSE(closed.animated);
    // A title changed: nothing moves.
    EXPECT_FALSE(Rules::revealForNewEntries(a, a, 3, 3).reveal);
    EXPECT_TRUE(Rules::revealForNewEntries(std::nullopt, a, 3, 3).reveal);
}

TEST(ChatTabStripRulesTest, AStripSnapsBackOnlyBeyondHalfAUnit)
{
    EXPECT_EQ(Rules::snappedOffset(400, 250), 250.0);
    EXPECT_EQ(Rules::snappedOffset(250.4, 250), std::nullopt);
    EXPECT_EQ(Rules::snappedOffset(-3, 250), 0.0);
    EXPECT_EQ(Rules::snappedOffset(120, 250), std::nullopt);
    // Everything fits: a strip scrolled by more than half a unit goes back to the start.
    EXPECT_EQ(Rules::offsetWhenAllFit(30, 0.3), 0.0);
    EXPECT_EQ(Rules::offsetWhenAllFit(0.5, 0.3), std::nullopt);
    EXPECT_EQ(Rules::offsetWhenAllFit(30, 0.6), std::nullopt);
}
