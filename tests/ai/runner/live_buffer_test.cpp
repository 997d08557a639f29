#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/sessions/turn_session.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvane;

namespace {

void rewriteLiveLeg(TurnSession &turn, const QString &text) { turn.replaceLegText(text); }

void expectReadersSee(const TurnSession &turn, const QString &expected, const char *what)
{
    EXPECT_FALSE(turn.record().streamingLegTextDirty) << what;
    EXPECT_EQ(turn.record().streamingLegBuffer, expected) << what;
    EXPECT_EQ(turn.record().streamingLegText, expected) << what;
    EXPECT_EQ(turn.record().currentStreamText, expected) << what;
    ASSERT_TRUE(turn.lastStreamDisplayParsedText()) << what;
    EXPECT_EQ(*turn.lastStreamDisplayParsedText(), expected) << what;
}

} // namespace

// Each step changes the leg the way the stream handler or the runner does,
// then the runner brings the texts up and the display notes what it parsed.
TEST(LiveLegBufferTest, ReadersSeeTheWholeLegAfterEveryKindOfChange)
{
    struct Step {
        std::function<void(TurnSession &)> change;
        QString expected;
    };
    struct Case {
        const char *what;
        QList<Step> steps;
    };
    const auto append = [](const QString &chunk) {
        return [chunk](TurnSession &turn) { turn.appendStreamingChunk(chunk); };
    };
    const auto rewrite = [](const QString &text) {
        return [text](TurnSession &turn) { rewriteLiveLeg(turn, text); };
    };
    const QString longLeg(30000, QLatin1Char('r'));
    const QList<Case> cases = {
        {"appended chunks", {{append(QStringLiteral("Hello")), QStringLiteral("Hello")},
                             {append(QStringLiteral(" world")), QStringLiteral("Hello world")}}},
        {"a card folded into the middle",
         {{append(QStringLiteral("A<card v1/>B")), QStringLiteral("A<card v1/>B")},
          {rewrite(QStringLiteral("A<card version 2/>B")), QStringLiteral("A<card version 2/>B")},
          {append(QStringLiteral("C")), QStringLiteral("A<card version 2/>BC")}}},
        {"a rewrite of the same length", {{append(QStringLiteral("abcd")), QStringLiteral("abcd")},
                                          {rewrite(QStringLiteral("abXd")), QStringLiteral("abXd")}}},
        {"a shorter leg", {{append(QStringLiteral("abcdef")), QStringLiteral("abcdef")},
                           {rewrite(QStringLiteral("abc")), QStringLiteral("abc")}}},
        {"a new leg after a cleared buffer",
         {{append(QStringLiteral("first leg")), QStringLiteral("first leg")},
          {[](TurnSession &turn) {
               turn.replaceLegText(QString());
               turn.appendStreamingChunk(QStringLiteral("second"));
           },
           QStringLiteral("second")}}},
        {"a leg beyond the session's own limit",
         {{append(longLeg), longLeg}, {append(QStringLiteral("tail")), longLeg + QStringLiteral("tail")}}},
    };
    for (const Case &c : cases) {
        test::FakeClock clock;
        TurnSession turn(QStringLiteral("chat"));
        for (const Step &step : c.steps) {
            step.change(turn);
            turn.materializeWholeStreamingLegText();
            const QString shown = turn.record().currentStreamText;
            turn.noteStreamDisplayParsed(shown);
            expectReadersSee(turn, step.expected, c.what);
        }
    }
}

// The reply of a long turn grows by small chunks; every tick the runner
// materialises it and the display takes a copy for its pass and notes what
// it parsed. Neither the buffer nor the texts readers get may be copied whole
// on such a tick: they move only when they outgrow their room.
TEST(LiveLegBufferTest, TicksDoNotCopyTheReply)
{
    struct Case {
        const char *what;
        qsizetype reserved;
        int maxMoves;
    };
    constexpr int kTicks = 500;
    constexpr qsizetype kChunk = 2000;
    const QList<Case> cases = {
        {"room for the whole reply", kTicks * kChunk, 0},
        // Growing by doubling: a handful of moves, not one per tick.
        {"growing as it goes", 0, 24},
    };
    const QString chunk(kChunk, QLatin1Char('x'));
    for (const Case &c : cases) {
        test::FakeClock clock;
        TurnSession turn(QStringLiteral("chat"));
        turn.reserveStreamText(c.reserved);
        {
            // The display noted a reply that was then rewritten to nothing:
            // it takes the rewritten text whole, room and all, and keeps the
            // room once the text it took goes.
            QString room;
            room.reserve(c.reserved);
            turn.noteStreamDisplayParsed(QStringLiteral("a first leg"));
            turn.noteStreamDisplayParsed(room);
        }
        const QList<const QString *> watched = {&turn.record().streamingLegBuffer, &turn.record().streamingLegText,
                                                &turn.record().currentStreamText, &*turn.lastStreamDisplayParsedText()};
        QList<const QChar *> at(watched.size(), nullptr);
        QList<int> moves(watched.size(), 0);
        for (int tick = 0; tick < kTicks; ++tick) {
            turn.appendStreamingChunk(chunk);
            turn.materializeWholeStreamingLegText();
            {
                const QString shown = turn.record().currentStreamText;
                turn.noteStreamDisplayParsed(shown);
            }
            for (qsizetype i = 0; i < watched.size(); ++i) {
                if (tick > 0 && watched[i]->constData() != at[i])
                    ++moves[i];
                at[i] = watched[i]->constData();
            }
        }
        EXPECT_EQ(turn.record().currentStreamText.size(), kTicks * kChunk) << c.what;
        EXPECT_EQ(*turn.lastStreamDisplayParsedText(), turn.record().streamingLegBuffer) << c.what;
        for (qsizetype i = 0; i < watched.size(); ++i)
            EXPECT_LE(moves[i], c.maxMoves) << c.what << ", text " << i;
    }
}

// A full parse takes the text to a worker; the text is copied once when the
// reply grows past it, and then grows in place again.
TEST(LiveLegBufferTest, ASnapshotForTheWorkerCostsOneCopy)
{
    test::FakeClock clock;
    AiActiveTurnSession turn(QStringLiteral("chat"));
    turn.currentStreamText.reserve(1 << 16);
    turn.appendStreamingChunk(QStringLiteral("Reading the layout."));
    turn.materializeWholeStreamingLegText();
    const QString snapshot = turn.currentStreamText;

    turn.appendStreamingChunk(QStringLiteral(" Moving the footer."));
    turn.materializeWholeStreamingLegText();
    EXPECT_EQ(snapshot, QStringLiteral("Reading the layout."));
    EXPECT_EQ(turn.currentStreamText, QStringLiteral("Reading the layout. Moving the footer."));
    const QChar *grownAt = turn.currentStreamText.constData();
    EXPECT_NE(grownAt, snapshot.constData());

    turn.appendStreamingChunk(QStringLiteral(" Done."));
    turn.materializeWholeStreamingLegText();
    EXPECT_EQ(turn.currentStreamText.constData(), grownAt);
}
