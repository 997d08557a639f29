#include "app/ai/blocks/ai_sealed_activity_host_widget.h"
#include "app/ai/blocks/ai_stream_reveal_text_widget.h"
#include "app/ai/blocks/ai_stream_subtree_cache_widget.h"
#include "tests/fixtures/fake_clock.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

QString revealTestText(int length) { return QString(length, QLatin1Char('a')); }

// The label the default view shows: what the user sees of the text.
QString revealShown(const AiStreamRevealTextWidget &widget)
{
    auto *label = qobject_cast<QLabel *>(widget.view());
    return label ? label->text() : QStringLiteral("<no label>");
}

// A maker that counts its calls and names each view it makes.
struct CountingMaker {
    int made = 0;
    std::function<QWidget *(QWidget *)> maker()
    {
        return [this](QWidget *parent) {
            auto *label = new QLabel(parent);
            label->setText(QString::number(++made));
            return label;
        };
    }
};

} // namespace

TEST(StreamRevealTextTest, FirstFrameHoldsBackTheLast96Characters)
{
    test::FakeClock clock;
    struct Case {
        int length;
        bool reveal;
        int firstShown;
    } cases[] = {{100, true, 4}, {96, true, 0}, {40, true, 0}, {500, true, 404}, {100, false, 100}};
    for (const Case &c : cases) {
        AiStreamRevealTextWidget widget(revealTestText(c.length), c.reveal, false);
        EXPECT_EQ(widget.visibleText().size(), c.firstShown) << c.length << " reveal " << c.reveal;
        EXPECT_EQ(revealShown(widget).size(), c.firstShown) << c.length;
        EXPECT_EQ(widget.isTicking(), c.firstShown != c.length) << c.length;
    }
}

TEST(StreamRevealTextTest, EachFrameShowsAFractionOfWhatIsHiddenAndStopsAtTheTarget)
{
    test::FakeClock clock;
    AiStreamRevealTextWidget widget(revealTestText(100), true, false);
    ASSERT_EQ(widget.visibleText().size(), 4);
    // 96 hidden, one 16 ms frame: ceil(96 x 16 / 160) = 10 more.
    clock.advance(16);
    EXPECT_EQ(widget.visibleText().size(), 14);
    // 86 hidden: ceil(8.6) = 9.
    clock.advance(16);
    EXPECT_EQ(widget.visibleText().size(), 23);
    clock.advance(16 * 200);
    EXPECT_EQ(widget.visibleText(), widget.text());
    EXPECT_EQ(revealShown(widget), widget.text());
    EXPECT_FALSE(widget.isTicking());

    // Three more characters: at least two a frame, never past the target.
    widget.setTarget(revealTestText(103), true, false);
    EXPECT_TRUE(widget.isTicking());
    clock.advance(16);
    EXPECT_EQ(widget.visibleText().size(), 102);
    clock.advance(16);
    EXPECT_EQ(widget.visibleText().size(), 103);
    EXPECT_FALSE(widget.isTicking());
}

TEST(StreamRevealTextTest, ARewrittenTargetRestartsFromTheSharedPrefixOrJumpsWhenAsked)
{
    test::FakeClock clock;
    const QString first = QStringLiteral("The header now sticks to the top of the page.");
    const QString rewritten = QStringLiteral("The header now scrolls away with the page content below it.");
    for (bool showAll : {false, true}) {
        AiStreamRevealTextWidget widget(first, true, showAll);
        clock.advance(16 * 50);
        ASSERT_EQ(widget.visibleText(), first);
        widget.setTarget(rewritten, true, showAll);
        clock.advance(16);
        if (showAll) {
            EXPECT_EQ(widget.visibleText(), rewritten);
        } else {
            // "The header now s" is shared; the rest is typed out again.
            EXPECT_TRUE(rewritten.startsWith(widget.visibleText()));
            EXPECT_GT(widget.visibleText().size(), 16);
            EXPECT_LT(widget.visibleText().size(), rewritten.size());
        }
    }
}

TEST(StreamRevealTextTest, SwitchingRevealOffShowsEverythingAndStopsTheTicker)
{
    test::FakeClock clock;
    AiStreamRevealTextWidget widget(revealTestText(300), true, false);
    ASSERT_TRUE(widget.isTicking());
    widget.setTarget(revealTestText(320), false, false);
    EXPECT_EQ(widget.visibleText().size(), 320);
    EXPECT_EQ(revealShown(widget).size(), 320);
    EXPECT_FALSE(widget.isTicking());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(StreamSubtreeCacheTest, RemakesTheSubtreeOnlyWhenTheFingerprintChanges)
{
    CountingMaker maker;
    AiStreamSubtreeCacheWidget cache;
    EXPECT_TRUE(cache.refresh(QStringLiteral("a"), maker.maker()));
    QWidget *first = cache.subtree();
    EXPECT_FALSE(cache.refresh(QStringLiteral("a"), maker.maker()));
    EXPECT_EQ(cache.subtree(), first);
    EXPECT_EQ(maker.made, 1);
    EXPECT_TRUE(cache.refresh(QStringLiteral("b"), maker.maker()));
    EXPECT_NE(cache.subtree(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel *>(cache.subtree())->text(), QStringLiteral("2"));
    EXPECT_EQ(cache.findChildren<QLabel *>().size(), 1);
}

TEST(SealedActivityHostTest, KeepsTheSealedViewUntilItsKeyChangesOrItGoesLive)
{
    CountingMaker maker;
    AiSealedActivityHostWidget host(QStringLiteral("k1"), true, maker.maker());
    host.refresh(QStringLiteral("k1"), true, maker.maker());
    EXPECT_EQ(maker.made, 2) << "a live activity is remade on every update";
    EXPECT_FALSE(host.isSealed());

    host.refresh(QStringLiteral("k1"), false, maker.maker());
    EXPECT_EQ(maker.made, 3) << "sealing makes the view once";
    QWidget *sealed = host.subtree();
    host.refresh(QStringLiteral("k1"), false, maker.maker());
    EXPECT_EQ(host.subtree(), sealed);
    EXPECT_EQ(maker.made, 3);

    host.refresh(QStringLiteral("k2"), false, maker.maker());
    EXPECT_EQ(maker.made, 4) << "a new seal key";

    // Live on and off again: the sealed view is made anew.
    host.refresh(QStringLiteral("k2"), true, maker.maker());
    host.refresh(QStringLiteral("k2"), false, maker.maker());
    EXPECT_EQ(maker.made, 6);
    EXPECT_EQ(host.findChildren<QLabel *>().size(), 1);
}
