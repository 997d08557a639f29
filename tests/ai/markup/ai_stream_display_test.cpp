/*
 * Checks the path a streamed chat reply takes to the screen: parsing it, on a worker or inline,
 * merging the result with the records already shown, patching the live end between parses, and
 * revealing text gradually. Many expectations compare record pointers and not just content,
 * because keeping the same object is how an unchanged item is recognised, and a rebuilt record
 * changes the display's fingerprint. Parse results pass through a sequencer that keeps one parse
 * in flight per session and drops results that arrive too late. Tests of that sequencer finish
 * parses by hand, so that the session can change between start and result. The refresh decision,
 * the seal rules and the fingerprints are pinned with tables of cases at their limits.
 */
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_stream_activity_seal_helper.h"
#include "app/ai/markup/ai_stream_display_fast_path.h"
#include "app/ai/markup/ai_stream_display_parse.h"
#include "app/ai/markup/ai_stream_display_refresh_decision.h"
#include "app/ai/markup/ai_stream_reveal_helper.h"
#include "app/ai/model/ai_chat_timeline_content.h"
#include "app/ai/sessions/turn_session.h"
#include "tests/ai/markup/display_dump.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The block starts and ends with a newline, so it can be joined to prose or to another block and
// its fences still stand on lines of their own.
QString streamFileBlock(const QString &path, const QString &payload)
{
    return QStringLiteral("\n```orvane-file path=\"") + path + QStringLiteral("\"\n<!-- orvane-cursor-file-diff -->\n")
        + payload + QStringLiteral("\n```\n");
}

// One added line and no old content. The doubled backslash leaves an escape inside the JSON text,
// so a line break appears only once the payload is decoded.
const QString kAddPayload = QStringLiteral(
    "{\"additions\":1,\"deletions\":0,\"previewLines\":[{\"t\":\"add\",\"text\":\"x\",\"n\":1}],\"newContent\":\"x\\n\"}");

// Two different paths with the same payload, so a parse yields two separate file activities with
// prose before and after them.
QString replyWithTwoFiles()
{
    return QStringLiteral("Working on it.\n") + streamFileBlock(QStringLiteral("lib/a.dart"), kAddPayload)
        + streamFileBlock(QStringLiteral("lib/b.dart"), kAddPayload) + QStringLiteral("Done with both files.");
}

// Passing no old content means it is not known, which the seal rules treat as poorer than a diff
// that has it. The new content and preview stay the same whatever counts are given, so items
// differ only in what the caller varies.
AiActivityItemPtr diffItem(const QString &path, std::optional<QString> oldContent, qint64 additions,
                           qint64 deletions, bool streaming = false)
{
    AiFileDiffActivity diff;
    diff.pathHint = path;
    diff.oldContent = std::move(oldContent);
    diff.newContent = QStringLiteral("new\n");
    diff.additions = additions;
    diff.deletions = deletions;
    diff.isStreaming = streaming;
    diff.previewLines = {AiDiffLine{AiDiffLineType::add, QStringLiteral("new"), std::nullopt, 1}};
    return AiActivityItem::ofFileDiff(diff);
}

// The id is fixed, so two of these commands differ only in their number of output lines.
AiActivityItemPtr runningCommand(qsizetype lines)
{
    AiCommandActivity command;
    command.id = QStringLiteral("cmd-1");
    command.isRunning = true;
    for (qsizetype i = 0; i < lines; ++i)
        command.outputLines << QStringLiteral("line");
    return AiActivityItem::ofCommand(command);
}

} // namespace

// --- Streaming display parse ------------------------------------------------

TEST(AiStreamDisplayParseTest, WorkerCopiesTheCacheAndHandsBackTheExtendedCopy)
{
    // The first parse starts from an empty cache. The request must still hold an empty one
    // afterwards, and the entries made by the parse come back only in the result.
    AiStreamDisplayParseRequest request;
    request.content = replyWithTwoFiles();
    request.isStreaming = true;
    const AiStreamDisplayParseResult first = parseAiChatDisplayForStream(request);
    EXPECT_TRUE(request.fileDiffCache.isEmpty());
    ASSERT_FALSE(first.fileDiffCache.isEmpty());
    EXPECT_EQ(first.display.activities.size(), 2);

    // Seeded with the first parse's cache: the request's map stays as it is
    // and the result holds every entry of it, as the very same objects.
    request.fileDiffCache = first.fileDiffCache;
    // A third path needs an entry the seeded cache lacks, so the second result must hold more
    // entries than it was given.
    request.content += streamFileBlock(QStringLiteral("lib/c.dart"), kAddPayload);
    const AiFileDiffCache before = request.fileDiffCache;
    const AiStreamDisplayParseResult second = parseAiChatDisplayForStream(request);
    EXPECT_EQ(request.fileDiffCache, before);
    EXPECT_GT(second.fileDiffCache.size(), before.size());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(second.fileDiffCache.value(it.key()), it.value());
    // Compares pointers: the activity for lib/a.dart has to be the object made by the first parse,
    // not an equal copy.
    EXPECT_EQ(second.display.activities.first(), first.display.activities.first());
}

// A request marked for history must give the same display as slimming the text first and parsing
// that. The last check parses the reply unslimmed and expects a difference; without it, a reply
// that slimming leaves alone would let the first check pass for nothing.
TEST(AiStreamDisplayParseTest, SlimmedRequestsParseTheSlimmedText)
{
    const QString reply = QStringLiteral("```thinking\n") + QString(1500, QLatin1Char('t'))
        + QStringLiteral("\n```\n## User-facing summary\nAll done.");
    AiStreamDisplayParseRequest request;
    request.content = reply;
    request.slimForHistory = true;
    const auto slimmed = parseAiChatDisplayForStream(request).display;
    EXPECT_EQ(displaydump::dump(slimmed),
              displaydump::dump(AiChatDisplayHelper::parse(AiChatHistorySlimHelper::slimForHistory(reply))));
    request.slimForHistory = false;
    EXPECT_NE(displaydump::dump(parseAiChatDisplayForStream(request).display), displaydump::dump(slimmed));
}

// Both runs start from the request's empty cache, so they are compared by dumped content and by
// number of cache entries, not by record identity.
TEST(AiStreamDisplayParseTest, WorkerAndInlineRunsAgree)
{
    AiStreamDisplayParseRequest request;
    request.content = replyWithTwoFiles();
    request.isStreaming = true;
    const AiStreamDisplayParseResult onWorker = test::runTask(runAiChatDisplayParseForStream(request));
    const AiStreamDisplayParseResult inline_ = parseAiChatDisplayForStream(request);
    EXPECT_EQ(displaydump::dump(onWorker.display), displaydump::dump(inline_.display));
    EXPECT_EQ(onWorker.fileDiffCache.keys().size(), inline_.fileDiffCache.keys().size());
}

namespace {

// A parse the test finishes by hand.
struct ManualParses {
    // The request is kept so that finish can parse exactly what was asked for. QPromise can be
    // moved but not copied, and the shared pointer lets the list and the hook both hold it.
    struct Pending {
        AiStreamDisplayParseRequest request;
        std::shared_ptr<QPromise<AiStreamDisplayParseResult>> promise;
    };
    QList<Pending> pending;

    // The future is taken by value, so the coroutine owns it for as long as it is suspended. The
    // task completes, or rethrows, when the test finishes the promise.
    static QCoro::Task<AiStreamDisplayParseResult> waitFor(QFuture<AiStreamDisplayParseResult> future)
    {
        co_return co_await future;
    }

    // The hooks capture this object and the two raw pointers, so all three must outlive every
    // parse started with them.
    AiStreamDisplayParseHooks hooks(QList<ParsedAiChatDisplay> *published, int *queuedRuns)
    {
        AiStreamDisplayParseHooks h;
        h.parse = [this](AiStreamDisplayParseRequest request) {
            auto promise = std::make_shared<QPromise<AiStreamDisplayParseResult>>();
            promise->start();
            // Entries are added in the order parses start and are never removed, so the index
            // given to finish is the number of that parse: 0 for the first, 1 for the second, even
            // after the first is done.
            pending.append({request, promise});
            return waitFor(promise->future());
        };
        h.publish = [published](const ParsedAiChatDisplay &display) { published->append(display); };
        h.runQueuedRefresh = [queuedRuns] { ++*queuedRuns; };
        return h;
    }

    // Parses the stored request inline and delivers the result. The waiting coroutine resumes
    // through the event loop, so events must be processed before the caller checks the session. An
    // index that has no started parse fails in the list access.
    void finish(int index)
    {
        const Pending &p = pending.at(index);
        p.promise->addResult(parseAiChatDisplayForStream(p.request));
        p.promise->finish();
        test::processEvents();
    }
};

} // namespace

// Four parses run through one session: one superseded, one finished after streaming ended, one
// accepted, and one that changes nothing. In the two dropped cases the in-flight mark must still
// clear, or no later parse could start.
TEST(AiStreamDisplayParseTest, StaleResultsChangeNothingButTheInFlightMark)
{
    test::FakeClock clock;
    auto session = std::make_shared<TurnSession>(QStringLiteral("chat"));
    session->setStreaming(true);
    session->showStreamText(replyWithTwoFiles());
    ManualParses parses;
    QList<ParsedAiChatDisplay> published;
    int queuedRuns = 0;
    const auto request = AiStreamDisplayParseSequencer::streamingRequest(*session, std::nullopt, {});
    EXPECT_TRUE(request.isStreaming);
    EXPECT_FALSE(request.slimForHistory);

    // An older generation: a newer parse started meanwhile.
    AiStreamDisplayParseSequencer::start(session, request, parses.hooks(&published, &queuedRuns));
    EXPECT_TRUE(session->streamDisplayParseInFlight());
    // A second start while one is in flight only sets the queued mark; the pending list still
    // holds one entry.
    AiStreamDisplayParseSequencer::start(session, request, parses.hooks(&published, &queuedRuns));
    EXPECT_TRUE(session->streamDisplayRefreshQueued());
    ASSERT_EQ(parses.pending.size(), 1);
    // Makes the running parse outdated without starting another. Its result leaves no display, no
    // cache and nothing published, yet the queued refresh runs exactly once and its mark is
    // cleared.
    session->supersedeStreamDisplayParse();
    parses.finish(0);
    EXPECT_FALSE(session->streamDisplayParseInFlight());
    EXPECT_FALSE(session->streamDisplay());
    EXPECT_TRUE(session->record().streamFileDiffCache.isEmpty());
    EXPECT_TRUE(published.isEmpty());
    EXPECT_EQ(queuedRuns, 1);
    EXPECT_FALSE(session->streamDisplayRefreshQueued());

    // Streaming ended before the result came.
    AiStreamDisplayParseSequencer::start(session, request, parses.hooks(&published, &queuedRuns));
    // The session stops streaming between start and finish, so the result is refused although no
    // newer parse has replaced it.
    session->setStreaming(false);
    parses.finish(1);
    EXPECT_FALSE(session->streamDisplayParseInFlight());
    EXPECT_FALSE(session->streamDisplay());
    EXPECT_TRUE(published.isEmpty());

    // An accepted result takes over the cache and is published once.
    session->setStreaming(true);
    // Nothing interferes this time, so the session takes the display, the diff cache and the
    // parsed text together. The stored text is the one the request carried, against which later
    // text can be compared.
    AiStreamDisplayParseSequencer::start(session, request, parses.hooks(&published, &queuedRuns));
    parses.finish(2);
    ASSERT_TRUE(session->streamDisplay());
    EXPECT_FALSE(session->record().streamFileDiffCache.isEmpty());
    EXPECT_EQ(session->lastStreamDisplayParsedText(), request.content);
    EXPECT_EQ(published.size(), 1);
    // The same reply again keeps its fingerprint: nothing new to publish.
    AiStreamDisplayParseSequencer::start(
        session,
        AiStreamDisplayParseSequencer::streamingRequest(*session, std::nullopt, session->record().streamFileDiffCache),
        parses.hooks(&published, &queuedRuns));
    // The request was seeded with the session's own cache, so the file records can be the same
    // objects. The fingerprint stays equal and the count of published displays remains 1.
    parses.finish(3);
    EXPECT_EQ(published.size(), 1);
}

// Covers the two ways a parse can end without a usable result: its session is gone, or it throws.
// Neither may publish or leave a display behind.
TEST(AiStreamDisplayParseTest, ResultsForARemovedSessionAndFailuresAreHarmless)
{
    test::FakeClock clock;
    test::LogCapture logs;
    auto session = std::make_shared<TurnSession>(QStringLiteral("chat"));
    session->setStreaming(true);
    session->showStreamText(QStringLiteral("Hello"));
    ManualParses parses;
    QList<ParsedAiChatDisplay> published;
    int queuedRuns = 0;
    const auto request = AiStreamDisplayParseSequencer::streamingRequest(*session, std::nullopt, {});
    AiStreamDisplayParseSequencer::start(session, request, parses.hooks(&published, &queuedRuns));
    // Gives up the test's pointer while the parse is still waiting. The result then finds no
    // session to go to, and nothing is published.
    session.reset();
    parses.finish(0);
    EXPECT_TRUE(published.isEmpty());

    // A new session with the same id reuses the earlier request, which carries its own text, so no
    // stream text needs to be shown first.
    session = std::make_shared<TurnSession>(QStringLiteral("chat"));
    session->setStreaming(true);
    AiStreamDisplayParseSequencer::start(session, request, parses.hooks(&published, &queuedRuns));
    // Index 1 is this second parse, as the finished one keeps index 0. The exception is rethrown
    // where the future is awaited; it must be logged and the in-flight mark cleared, so that later
    // refreshes are not blocked.
    parses.pending.at(1).promise->setException(std::make_exception_ptr(std::runtime_error("parse broke")));
    parses.pending.at(1).promise->finish();
    test::processEvents();
    EXPECT_FALSE(session->streamDisplayParseInFlight());
    EXPECT_FALSE(session->streamDisplay());
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAiAssistant._runStreamDisplayRefresh: ")));
}

// --- Refresh decision ------------------------------------------------------

TEST(AiStreamDisplayRefreshDecisionTest, ChoosesTheCheapestSufficientRefresh)
{
    using Kind = AiStreamDisplayRefreshKind;
    const QString base = QStringLiteral("Intro text.");
    // Splits a text of the given total size into filler and a trailing activity opener. The opener
    // has 20 characters, so a size of 20000 gives 19980 of filler.
    const auto padded = [](qsizetype size) {
        const QString opener = QStringLiteral("\n```orvane-activity\n");
        return std::pair(QString(size - opener.size(), QLatin1Char('a')), opener);
    };
    const auto [prefix20000, opener] = padded(20000);
    const auto [prefix20001, opener2] = padded(20001);
    // The last text is the one parsed most recently, or none. The elapsed time is measured against
    // the interval in the same unit.
    struct Case {
        const char *name;
        QString text;
        qint64 interval;
        bool hasDisplay;
        std::optional<QString> last;
        qint64 elapsed;
        Kind expected;
    };
    // Equal text needs nothing if a display exists, and a full parse if not. Added prose needs
    // only the live tip, and a process line only a patch. An interval of 0, or 3000 elapsed out of
    // 3000, brings a full parse. Text that does not continue the last one, or has none to
    // continue, waits for a deferred parse. An added activity block is patched up to 20000
    // characters of text and deferred from 20001.
    const std::vector<Case> cases{
        {"same text", base, 3000, true, base, 0, Kind::noop},
        {"same text, no display", base, 3000, false, base, 0, Kind::fullParse},
        {"appended sentence", base + QStringLiteral(" More prose."), 3000, true, base, 0, Kind::liveTip},
        {"grep line", base + QStringLiteral("\ngrep: needle"), 3000, true, base, 0, Kind::processLogPatch},
        {"grep line, interval 0", base + QStringLiteral("\ngrep: needle"), 0, true, base, 0, Kind::fullParse},
        {"interval elapsed", base + QStringLiteral("\n```x"), 3000, true, base, 3000, Kind::fullParse},
        {"activity at 20000", prefix20000 + opener, 3000, true, prefix20000, 1200, Kind::processLogPatch},
        {"activity at 20001", prefix20001 + opener2, 3000, true, prefix20001, 1200, Kind::deferFullParse},
        {"rewrite", QStringLiteral("Intro rewritten."), 3000, true, base, 0, Kind::deferFullParse},
        {"no last text", base, 3000, true, std::nullopt, 0, Kind::deferFullParse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AiStreamDisplayRefreshDecision::decide(c.text, c.interval, c.hasDisplay, c.last, c.elapsed),
                  c.expected);
    }
    // Guards the table itself: if the opener's length were not taken off the filler, the two size
    // cases would no longer sit on either side of the limit.
    EXPECT_EQ(prefix20000.size() + opener.size(), 20000);
}

// A cached display is kept only while the new text is blank, and spaces and line breaks count as
// blank. Even then there must be a reason: open thinking in the cached display, the last argument
// being true, or a status label that qualifies. With nothing cached the answer is false whatever
// the other arguments say.
TEST(AiStreamDisplayRefreshDecisionTest, KeepsThePlaceholderOnlyForABlankStream)
{
    ParsedAiChatDisplay empty;
    ParsedAiChatDisplay thinking;
    thinking.isThinkingOpen = true;
    EXPECT_FALSE(AiStreamDisplayRefreshDecision::shouldPreserveCachedDisplay(&thinking, std::nullopt, "text", false));
    EXPECT_FALSE(AiStreamDisplayRefreshDecision::shouldPreserveCachedDisplay(nullptr, std::nullopt, " ", true));
    EXPECT_TRUE(AiStreamDisplayRefreshDecision::shouldPreserveCachedDisplay(&thinking, std::nullopt, " \n", false));
    EXPECT_FALSE(AiStreamDisplayRefreshDecision::shouldPreserveCachedDisplay(&empty, std::nullopt, "", false));
    EXPECT_TRUE(AiStreamDisplayRefreshDecision::shouldPreserveCachedDisplay(&empty, std::nullopt, "", true));
    // The label is matched despite the spaces around it, while a label about a running command
    // does not keep an empty display.
    EXPECT_TRUE(AiStreamDisplayRefreshDecision::shouldPreserveCachedDisplay(
        &empty, QStringLiteral(" Syncing context… "), "", false));
    EXPECT_FALSE(AiStreamDisplayRefreshDecision::shouldPreserveCachedDisplay(
        &empty, QStringLiteral("Running: grep"), "", false));
}

// --- Live tip ---------------------------------------------------------------

TEST(AiStreamDisplayFastPathTest, OpenThinkingIsReadFromTheRawText)
{
    // The body has 4993 + 7 = 5000 characters, more than the 4000 that may be returned. The cut
    // has to come off the front, since the newest words are at the end, and the lower bound of
    // 3990 lets it fall a few characters short.
    const QString body = QString(4993, QLatin1Char('x')) + QStringLiteral("TAILEND");
    const auto [open, isOpen] = AiStreamDisplayFastPath::openThinkingOf(QStringLiteral("Hi\n```thinking\n") + body);
    EXPECT_TRUE(isOpen);
    EXPECT_LE(open.size(), 4000);
    EXPECT_GE(open.size(), 3990);
    EXPECT_TRUE(open.endsWith(QStringLiteral("TAILEND")));

    using Pair = std::pair<QString, bool>;
    // A closed fence counts as not open, even with prose after it. A fence followed only by spaces
    // is open with no text yet, so the flag carries information that the text alone does not.
    EXPECT_EQ(AiStreamDisplayFastPath::openThinkingOf(QStringLiteral("```thinking\nidea\n```\nmore")), Pair("", false));
    EXPECT_EQ(AiStreamDisplayFastPath::openThinkingOf(QStringLiteral("Hi\n```thinking   ")), Pair("", true));
    EXPECT_EQ(AiStreamDisplayFastPath::openThinkingOf(QStringLiteral("Plain prose")), Pair("", false));
    // The first block is closed, so the later open one is returned. Both fence names are accepted,
    // and the trailing spaces and line break are trimmed.
    const auto tagged = AiStreamDisplayFastPath::openThinkingOf(
        QStringLiteral("```thinking\nold\n```\n```orvane-thinking\nnewer idea  \n"));
    EXPECT_EQ(tagged, Pair("newer idea", true));
}

// The live tip updates an existing display from raw text without a full parse. Opening a thinking
// fence ends the live state of the commentary before it and adds one open thinking item at the
// end. Fields that the tip does not derive, such as the summary, carry over.
TEST(AiStreamDisplayFastPathTest, LiveTipSealsCommentaryAndAppendsOpenThinking)
{
    ParsedAiChatDisplay display;
    display.summaryText = QStringLiteral("kept");
    display.timeline = {makeTimelineItem(AiChatTimelineCommentary{QStringLiteral("Looking around."), true})};
    const QString text = QStringLiteral("Looking around.\n```thinking\nWhich file holds the router");
    const ParsedAiChatDisplay tip = AiStreamDisplayFastPath::applyLiveTip(display, text);
    EXPECT_TRUE(tip.isStreaming);
    EXPECT_TRUE(tip.isThinkingOpen);
    EXPECT_EQ(tip.openThinking, QStringLiteral("Which file holds the router"));
    EXPECT_EQ(tip.summaryText, QStringLiteral("kept"));
    ASSERT_EQ(tip.timeline.size(), 2);
    const auto *commentary = tip.timeline.at(0)->as<AiChatTimelineCommentary>();
    ASSERT_TRUE(commentary);
    EXPECT_FALSE(commentary->isLive);
    const auto *thinking = tip.timeline.at(1)->as<AiChatTimelineThinking>();
    ASSERT_TRUE(thinking);
    EXPECT_TRUE(thinking->isOpen);
    EXPECT_EQ(thinking->text, QStringLiteral("Which file holds the router"));

    // Once the fence closes the thinking item closes with it.
    const ParsedAiChatDisplay closed =
        AiStreamDisplayFastPath::applyLiveTip(tip, text + QStringLiteral("\n```\nFound it."));
    EXPECT_FALSE(closed.isThinkingOpen);
    // Each thinking item overwrites the flag, so it ends with the state of the last one. It stays
    // false when there is none, so a tip that dropped the item would fail as well.
    bool sawClosedThinking = false;
    for (const auto &item : closed.timeline) {
        if (const auto *t = item->as<AiChatTimelineThinking>())
            sawClosedThinking = !t->isOpen;
    }
    EXPECT_TRUE(sawClosedThinking);
}

// A section between a diagram and a report card, then closing prose: the
// live tip brings the closing prose up to date over a parse of an earlier
// part and keeps the section, as a parse of the same text shows it.
TEST(AiStreamDisplayFastPathTest, LiveTipKeepsTheSectionBeforeAReportCard)
{
    // The quoted line in this section is the marker looked for later: it stands before the report
    // card, where a tip that rebuilt only the text after the card would lose it.
    const QString head = QStringLiteral("Intro.\n\n```mermaid\ngraph TD\n  A --> B\n```\n\n## Behaviour\n\n"
                                        "The button waits.\n\n> Posts nowhere yet.\n\n");
    const QString report = QStringLiteral("```orvane-report\ntitle: Review\nscore: 8/10\n```\n\n");
    const QString closing = QStringLiteral("Say the word and I will connect it next.");
    // Used for both the reference and the starting displays, so the two differ only in how much
    // text was parsed.
    const auto streamingParse = [](const QString &text) {
        AiChatDisplayParseOptions options;
        options.isStreaming = true;
        options.includeDeliveryFallback = false;
        return AiChatDisplayHelper::parse(text, options);
    };
    // Gives an empty string if the timeline is empty or ends in something other than commentary.
    // That can never equal the expected text, which is known to hold the section, so such a tip
    // fails the comparison.
    const auto lastCommentary = [](const ParsedAiChatDisplay &display) {
        const auto *commentary = display.timeline.isEmpty() ? nullptr : display.timeline.last()->as<AiChatTimelineCommentary>();
        return commentary ? commentary->text : QString();
    };
    const QString whole = head + report + closing;
    const QString expected = lastCommentary(streamingParse(whole));
    // These two checks test the reference before it is used. Without them a full parse that lost
    // the section would agree with a tip that lost it too.
    ASSERT_TRUE(expected.contains(QStringLiteral("Posts nowhere yet."))) << expected.toStdString();
    ASSERT_TRUE(expected.endsWith(closing)) << expected.toStdString();
    struct Case {
        const char *parsedUpTo;
        QString parsed;
    };
    // The cut points follow the reply as it grows. The first 24 characters of the report end right
    // after the title key, inside an open fence, and the first 8 of the closing prose end after
    // its second word. In the last case nothing is left to add, and the tip must not repeat or
    // drop text.
    const Case cases[] = {
        {"the report still open", head + report.left(24)},
        {"the report closed", head + report},
        {"the closing prose begun", head + report + closing.left(8)},
        {"the whole reply", whole},
    };
    for (const Case &c : cases) {
        // The starting display knows only the earlier part, while the tip is always given the
        // whole reply.
        const ParsedAiChatDisplay tip = AiStreamDisplayFastPath::applyLiveTip(streamingParse(c.parsed), whole);
        EXPECT_EQ(lastCommentary(tip), expected) << c.parsedUpTo;
        ASSERT_FALSE(tip.timeline.isEmpty()) << c.parsedUpTo;
        const auto *live = tip.timeline.last()->as<AiChatTimelineCommentary>();
        EXPECT_TRUE(live && live->isLive) << c.parsedUpTo;
    }
}

// --- Seal merge ---------------------------------------------------------------

TEST(AiStreamActivitySealHelperTest, SealedDiffsSurviveAPoorerOrLostParse)
{
    // The sealed record knows the old content and the newly parsed one does not, although both
    // describe the same change.
    const AiActivityItemPtr sealedA = diffItem(QStringLiteral("lib/a.dart"), QStringLiteral("old\n"), 1, 1);
    const AiActivityItemPtr poorerA = diffItem(QStringLiteral("lib/a.dart"), std::nullopt, 1, 1);
    // The merge pairs records by seal id. With different ids both would stay in the list, and the
    // checks below would no longer test a replacement.
    ASSERT_EQ(sealedA->sealId(), poorerA->sealId());
    const AiActivityItemPtr lostB = diffItem(QStringLiteral("lib/b.dart"), QStringLiteral("b\n"), 2, 0);
    const AiActivityItemPtr streamingC = diffItem(QStringLiteral("lib/c.dart"), std::nullopt, 1, 0, true);

    // The parse comes first and the sealed list second. Parsed order is kept, with the better
    // sealed record standing in at position 0, the streaming change at 1, and the sealed record
    // missing from the parse added at the end.
    const AiActivityItemList merged =
        AiStreamActivitySealHelper::mergeActivities({poorerA, streamingC}, {sealedA, lostB});
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged.at(0), sealedA);
    EXPECT_EQ(merged.at(1), streamingC);
    EXPECT_EQ(merged.at(2), lostB);

    // A richer candidate replaces the sealed one.
    const AiActivityItemPtr richerA = diffItem(QStringLiteral("lib/a.dart"), QStringLiteral("old\n"), 1, 1);
    const AiActivityItemPtr bareA = diffItem(QStringLiteral("lib/a.dart"), std::nullopt, 1, 1);
    EXPECT_EQ(AiStreamActivitySealHelper::mergeActivities({richerA}, {bareA}).first(), richerA);
    EXPECT_EQ(AiStreamActivitySealHelper::mergeActivities({}, {bareA}).first(), bareA);
}

// A newer parse of a growing reply makes every record anew. The merged
// display hands on the shown record wherever an item shows the same, and a
// group that took one more activity keeps the records of those it had: only
// the tail reaches the views as new records.
TEST(AiStreamActivitySealHelperTest, AParseOfAGrowingReplyKeepsTheShownRecordsAndOnlyItsTailIsNew)
{
    // Each call makes a new object, so two commands with equal fields are still different records,
    // and identity shows which one the merge passed on.
    const auto command = [](const QString &id, bool running) {
        AiCommandActivity made;
        made.id = id;
        made.title = QStringLiteral("Run ") + id;
        made.isRunning = running;
        made.succeeded = !running;
        return AiActivityItem::ofCommand(made);
    };
    // A parse of the reply: every record made anew each time.
    const auto parsed = [&](const QList<bool> &commands, const QString &liveText) {
        // The timeline holds thinking, commentary and the activity group, plus live commentary
        // when text is given, so it has 3 or 4 items. The group holds the same pointers as the
        // display's own activity list.
        ParsedAiChatDisplay display = ParsedAiChatDisplay::empty(true);
        for (qsizetype i = 0; i < commands.size(); ++i)
            display.activities << command(QStringLiteral("cmd-") + QString::number(i), commands.at(i));
        display.timeline = {makeTimelineItem(AiChatTimelineThinking{QStringLiteral("Plan the cart"), 1200, false}),
                            makeTimelineItem(AiChatTimelineCommentary{QStringLiteral("The cart is in place."), false}),
                            makeTimelineItem(AiChatTimelineActivities{display.activities})};
        if (!liveText.isEmpty())
            display.timeline << makeTimelineItem(AiChatTimelineCommentary{liveText, true});
        return display;
    };
    const struct {
        const char *name;
        ParsedAiChatDisplay shown;
        ParsedAiChatDisplay next;
        // Items before it are the shown records.
        qsizetype newFrom;
        // Activities of the new group that are the shown records.
        qsizetype keptActivities;
    } cases[] = {
        {"TextAfterTheLastBlockGrows", parsed({false}, QStringLiteral("Now the")),
         parsed({false}, QStringLiteral("Now the checkout")), 3, 0},
        {"AnActivityJoinsTheLastGroup", parsed({false}, QString()), parsed({false, true}, QString()), 2, 1},
        {"NothingChanged", parsed({false, false}, QStringLiteral("Now")), parsed({false, false}, QStringLiteral("Now")),
         4, 0},
    };
    // When only the live text grows, items 0 to 2 are the shown records and item 3 is new. When a
    // second command joins, items 0 and 1 are kept, and item 2 is a new group whose first activity
    // is the shown record. When nothing changes, all 4 items are the shown ones.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedAiChatDisplay merged = AiStreamActivitySealHelper::mergeDisplay(c.next, c.shown);
        ASSERT_EQ(merged.timeline.size(), c.next.timeline.size());
        // Content has to match the new parse at every index, while identity follows the shown
        // display up to newFrom. Beyond the end of the shown timeline, value returns a null
        // pointer, so the comparison also works for an item that has no counterpart.
        for (qsizetype i = 0; i < merged.timeline.size(); ++i) {
            EXPECT_TRUE(sameTimelineContent(*merged.timeline.at(i), *c.next.timeline.at(i))) << "item " << i;
            if (i < c.newFrom)
                EXPECT_EQ(merged.timeline.at(i), c.shown.timeline.at(i)) << "item " << i;
            else
                EXPECT_NE(merged.timeline.at(i), c.shown.timeline.value(i)) << "item " << i;
        }
        // Zero marks the cases in which the whole group is handed on, where there is no regrown
        // group to look into.
        if (c.keptActivities == 0)
            continue;
        // In the remaining case newFrom is the index of the activity group itself, so both lookups
        // yield the group before and after it grew.
        const AiActivityItemList &grown = merged.timeline.at(c.newFrom)->as<AiChatTimelineActivities>()->items;
        const AiActivityItemList &had = c.shown.timeline.at(c.newFrom)->as<AiChatTimelineActivities>()->items;
        for (qsizetype j = 0; j < c.keptActivities; ++j)
            EXPECT_EQ(grown.at(j), had.at(j)) << "activity " << j;
        // The activity that joined has no shown counterpart, so it must be the record made by the
        // newer parse.
        EXPECT_EQ(grown.at(c.keptActivities), c.next.activities.at(c.keptActivities));
    }
}

// The worker merges its parse with the display shown when the parse was
// asked for; the live display may change before the result is taken. The
// display taken is the merge with the display shown by then, whatever
// changed, and hands on the same shown records.
TEST(AiStreamActivitySealHelperTest, AMergeDraftedOnTheWorkerEqualsTheMergeWithTheDisplayShownAtTheEnd)
{
    // Each round adds prose, a thinking block, a finished command and a file change, with ids and
    // paths numbered by round. A reply with more rounds therefore starts with the same blocks as a
    // shorter one.
    const auto reply = [](int rounds, const QString &tail) {
        QString text;
        for (int i = 0; i < rounds; ++i) {
            const QString n = QString::number(i);
            text += QStringLiteral("Step ") + n + QStringLiteral(" done.\n```orvane-thinking\nWhy ") + n
                + QStringLiteral("\nduration_ms: 40```\n```orvane-command\n<!-- orvane-cursor-shell -->\nid: c") + n
                + QStringLiteral("\nstatus: success\nrun: ls\nexit code: 0\n```\n")
                + streamFileBlock(QStringLiteral("lib/f") + n + QStringLiteral(".dart"), kAddPayload);
        }
        return text + tail;
    };
    // Passing a shown display makes the parse also return a merge draft prepared against it.
    const auto parse = [](const QString &text, const std::optional<ParsedAiChatDisplay> &shown) {
        AiStreamDisplayParseRequest request;
        request.content = text;
        request.isStreaming = true;
        request.shownDisplay = shown;
        return parseAiChatDisplayForStream(request);
    };
    const QString earlier = reply(3, QStringLiteral("Now the"));
    // Merged with nothing, as for the first display of a reply, so the later merges start from a
    // display that has already been through the merge.
    const ParsedAiChatDisplay shown =
        AiStreamActivitySealHelper::mergeDisplay(parse(earlier, std::nullopt).display, std::nullopt);
    // One more round and a longer tail, so the draft has both records to keep and records to add.
    const QString later = reply(4, QStringLiteral("Now the checkout"));
    const AiStreamDisplayParseResult result = parse(later, shown);
    ASSERT_TRUE(result.mergeDraft);

    // Changes only the status fields and the diff count, leaving every record pointer alone. A
    // draft that had stored these values from the earlier display would show up in the dump.
    ParsedAiChatDisplay relabelled = shown;
    relabelled.streamingStatusLabel = QStringLiteral("Verifying…");
    relabelled.statusSteps = {{QStringLiteral("Verify"), false, true, false}};
    relabelled.uniqueFileDiffCount = 9;
    // Equal records, but other ones, in the first half of the timeline.
    ParsedAiChatDisplay rebuilt = shown;
    // Copying the items gives equal content under new pointers. A draft that trusted its earlier
    // matches would hand on records that are no longer shown.
    for (qsizetype i = 0; i < rebuilt.timeline.size() / 2; ++i)
        rebuilt.timeline[i] = std::make_shared<const AiChatTimelineItem>(*rebuilt.timeline.at(i));
    const struct {
        const char *name;
        ParsedAiChatDisplay atTheEnd;
    } cases[] = {
        {"NothingChanged", shown},
        {"ALiveTipGrewTheTail",
         AiStreamDisplayFastPath::applyLiveTip(shown, earlier + QStringLiteral(" cart\n```thinking\nWhich"))},
        {"ThePhaseChanged", relabelled},
        {"TheFirstShownRecordsWereRebuilt", rebuilt},
        {"AProcessLogPatchReplacedTheActivities",
         AiStreamDisplayFastPath::mergeProcessLogUpdate(shown, reply(4, QString()), {}, {}, std::nullopt, nullptr)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The merge without a draft is the reference; the one with the draft may save work but
        // must not give another result.
        const ParsedAiChatDisplay plain = AiStreamActivitySealHelper::mergeDisplay(result.display, c.atTheEnd);
        const ParsedAiChatDisplay drafted =
            AiStreamActivitySealHelper::mergeDisplay(result.display, c.atTheEnd, &*result.mergeDraft);
        EXPECT_EQ(displaydump::dump(drafted), displaydump::dump(plain));
        ASSERT_EQ(drafted.timeline.size(), plain.timeline.size());
        for (qsizetype i = 0; i < plain.timeline.size(); ++i) {
            // Identity is required only where the plain merge handed on a record that is on show.
            // A record new to both merges may be a separate object in each, and there the equal
            // dumps are enough.
            if (c.atTheEnd.timeline.contains(plain.timeline.at(i))) {
                EXPECT_EQ(drafted.timeline.at(i), plain.timeline.at(i)) << "item " << i;
            }
        }
        ASSERT_EQ(drafted.activities.size(), plain.activities.size());
        for (qsizetype i = 0; i < plain.activities.size(); ++i) {
            // The same rule applied to the flat activity list, which is checked apart from the
            // groups in the timeline.
            if (c.atTheEnd.activities.contains(plain.activities.at(i))) {
                EXPECT_EQ(drafted.activities.at(i), plain.activities.at(i)) << "activity " << i;
            }
        }
    }
}

// Decides whether a newly parsed diff may take the place of a sealed one for the same file.
TEST(AiStreamActivitySealHelperTest, ShouldReplaceSealedFileDiffRules)
{
    const auto diff = [](bool newFile, std::optional<QString> old, qint64 adds, qint64 dels) {
        AiFileDiffActivity d;
        d.isNewFile = newFile;
        d.oldContent = std::move(old);
        d.additions = adds;
        d.deletions = dels;
        return d;
    };
    struct Case {
        const char *name;
        AiFileDiffActivity candidate;
        AiFileDiffActivity sealed;
        bool replace;
    };
    // The first two cases show which rules come first. A new-file candidate loses to an edit even
    // with old content and a higher count, and a candidate without old content loses to a sealed
    // diff that has it, even with counts of 3 and 3 against 1 and 1. After that any gain is
    // enough, such as 2 deletions over 0, or counts of 1 and 0 over none at all. An equal
    // candidate does not replace, so the sealed record keeps its identity.
    const std::vector<Case> cases{
        {"new file never replaces an edit", diff(true, "x", 1, 0), diff(false, std::nullopt, 0, 0), false},
        {"sealed keeps its old content", diff(false, std::nullopt, 3, 3), diff(false, "x", 1, 1), false},
        {"edit replaces a new-file guess", diff(false, std::nullopt, 1, 0), diff(true, std::nullopt, 1, 0), true},
        {"old content arrives", diff(false, "x", 1, 0), diff(false, QString(), 1, 0), true},
        {"deletions with old content", diff(false, "x", 1, 2), diff(false, "x", 1, 0), true},
        {"counts arrive", diff(false, std::nullopt, 1, 0), diff(false, std::nullopt, 0, 0), true},
        {"nothing better", diff(false, "x", 1, 0), diff(false, "x", 1, 0), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AiStreamActivitySealHelper::_shouldReplaceSealedFileDiff(c.candidate, c.sealed), c.replace);
    }
}

// --- Fingerprints -----------------------------------------------------------

TEST(AiStreamDisplayFastPathTest, RunningCommandOutputChangesPartEInSteps)
{
    // Output enters the fingerprint in steps of 40 lines: 39 gives 0, and 40, 41 and 79 all give
    // 1. A running command therefore causes a refresh once per step and not for each line.
    const auto fingerprintWith = [](qsizetype lines) {
        ParsedAiChatDisplay display;
        display.activities = {runningCommand(lines)};
        return AiStreamDisplayFastPath::fingerprint(display);
    };
    EXPECT_NE(fingerprintWith(39), fingerprintWith(40));
    EXPECT_EQ(fingerprintWith(41), fingerprintWith(79));
    // Ten separators make eleven parts. Code that splits the fingerprint relies on that number.
    EXPECT_EQ(fingerprintWith(41).split(QStringLiteral("§")).size(), 11);
    EXPECT_TRUE(fingerprintWith(40).endsWith(QStringLiteral("cmd:cmd-1:1|")));
}

// Parsing the same reply twice must not look like a change. The diff cache carries the file
// records into the second parse, and the merge with the live display hands on the shown records,
// so the fingerprint, which notices replaced objects, stays the same.
TEST(AiStreamDisplayFastPathTest, AnUnchangedReplyKeepsItsFingerprintAcrossParses)
{
    const QString reply = QStringLiteral("Exploring.\n```orvane-command\n<!-- orvane-cursor-shell -->\n"
                                         "id: c1\n$ ls\nexit code: 0\n```\n")
        + replyWithTwoFiles();
    AiStreamDisplayParseRequest request;
    request.content = reply;
    request.isStreaming = true;
    const AiStreamDisplayParseResult first = parseAiChatDisplayForStream(request);
    const ParsedAiChatDisplay live = AiStreamActivitySealHelper::mergeDisplay(first.display, std::nullopt);
    request.fileDiffCache = first.fileDiffCache;
    const AiStreamDisplayParseResult second = parseAiChatDisplayForStream(request);
    const ParsedAiChatDisplay next = AiStreamActivitySealHelper::mergeDisplay(second.display, live);
    EXPECT_TRUE(AiStreamDisplayFastPath::fingerprintsEqual(AiStreamDisplayFastPath::fingerprint(live),
                                                           AiStreamDisplayFastPath::fingerprint(next)));
    EXPECT_EQ(AiStreamDisplayFastPath::activityLogFingerprint(live),
              AiStreamDisplayFastPath::activityLogFingerprint(next));

    // A rebuilt item is a new object: part F changes.
    ParsedAiChatDisplay rebuilt = next;
    // The next line takes the last item, which needs a list that is not empty.
    ASSERT_FALSE(rebuilt.activities.isEmpty());
    rebuilt.activities.last() = std::make_shared<const AiActivityItem>(*rebuilt.activities.last());
    EXPECT_NE(AiStreamDisplayFastPath::fingerprint(rebuilt), AiStreamDisplayFastPath::fingerprint(next));

    // A missing fingerprint equals nothing, not even another missing one, so a display without an
    // earlier fingerprint counts as changed.
    EXPECT_FALSE(AiStreamDisplayFastPath::fingerprintsEqual(std::nullopt, std::nullopt));
    EXPECT_FALSE(AiStreamDisplayFastPath::fingerprintsEqual(std::nullopt, QStringLiteral("a")));
}

// The fingerprint reads a list of activities once and resumes after the
// records a newer list begins with; a list read that way has the fingerprint
// of the same list read whole.
TEST(AiStreamDisplayFastPathTest, AFingerprintResumedAfterSharedRecordsEqualsOneReadWhole)
{
    const auto explore = [](int n) {
        AiExploreActivity made;
        made.label = QStringLiteral("Read lib/f") + QString::number(n) + QStringLiteral(".dart");
        return AiActivityItem::ofExplore(made);
    };
    // Each call wraps the list in a fresh display, so whatever the fingerprint remembers from the
    // list before cannot come from the display object.
    const auto fingerprintOf = [](const AiActivityItemList &activities) {
        ParsedAiChatDisplay display;
        display.activities = activities;
        return AiStreamDisplayFastPath::fingerprint(display);
    };
    // The running command sits at index 1, between finished records, so a case can replace
    // something in the middle and not only at the end.
    const AiActivityItemList first{explore(0), runningCommand(1), explore(1), diffItem(QStringLiteral("lib/a.dart"),
                                                                                      QStringLiteral("a\n"), 1, 0)};
    // The rebuilt command has 80 lines where the first had 1, which is step 2 against step 0. A
    // resume that skipped over it would keep the old step and differ. The shortened list checks
    // that nothing of the two dropped records remains.
    const struct {
        const char *name;
        AiActivityItemList next;
    } cases[] = {
        {"ATailJoins", first + AiActivityItemList{explore(2), runningCommand(50)}},
        {"ALiveOneInTheMiddleIsRebuilt", AiActivityItemList{first.at(0), runningCommand(80), first.at(2), first.at(3)}},
        {"TheListIsCutShort", first.first(2)},
        {"NothingIsShared", AiActivityItemList{explore(7)}},
        {"TheListEmpties", AiActivityItemList{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The result is not needed; the call makes this the list read last, so that the next call
        // can resume from it. The order of the four steps matters: without the unrelated list in
        // between, the final read could resume as well and would prove nothing.
        fingerprintOf(first);
        const QString resumed = fingerprintOf(c.next);
        // Read after a list it shares nothing with: read whole.
        fingerprintOf({explore(99)});
        // Copies of the records' pointers, in a list of their own.
        AiActivityItemList own;
        for (const AiActivityItemPtr &item : c.next)
            own.append(item);
        EXPECT_EQ(resumed, fingerprintOf(own));
    }
}

TEST(AiStreamDisplayFastPathTest, StatusAndArtifactFingerprints)
{
    // One step for each state, with labels of different lengths, so that both can be told apart in
    // the fingerprint.
    QList<AiStatusStep> steps{{QStringLiteral("Write"), false, true, false},
                              {QStringLiteral("Test it"), true, false, false},
                              {QStringLiteral("Ship"), false, false, true},
                              {QStringLiteral("Ask"), false, false, false}};
    EXPECT_EQ(AiStreamDisplayFastPath::statusStepsFingerprint({}), QStringLiteral("0"));
    // The number of steps comes first, then a state letter and the label's length for each: Write
    // is done with 5 characters, Test it is active with 7. Labels count only by length here.
    EXPECT_EQ(AiStreamDisplayFastPath::statusStepsFingerprint(steps), QStringLiteral("4:d5|a7|s4|p3|"));
    ParsedAiChatDisplay display;
    display.streamingStatusLabel = QStringLiteral("Working");
    // Joins the status label and the steps' fingerprint. A label passed as the third argument
    // takes the place of the display's own.
    EXPECT_EQ(AiStreamDisplayFastPath::statusChromeFingerprint(display, {}), QStringLiteral("Working§0"));
    EXPECT_EQ(AiStreamDisplayFastPath::statusChromeFingerprint(display, {}, QStringLiteral("Other")),
              QStringLiteral("Other§0"));
    display.mermaidDiagrams = {QStringLiteral("graph TD"), QStringLiteral("a")};
    // The last three numbers are the count of diagrams and the length of each: two diagrams, of 8
    // characters and 1.
    EXPECT_EQ(AiStreamDisplayFastPath::structuralArtifactsFingerprint(display), QStringLiteral("0§0§2§8§1"));
    display.summaryText = QStringLiteral("12345");
    // The summary, too, is represented by its length alone.
    EXPECT_EQ(AiStreamDisplayFastPath::summaryFingerprint(display), QStringLiteral("5"));
}

// --- Reveal -----------------------------------------------------------------

TEST(AiStreamRevealHelperTest, RevealsSmoothlyFrameByFrame)
{
    const QString target(100, QLatin1Char('r'));
    // The seed leaves the last 96 characters to be revealed: 100 - 96 = 4 are visible at once, and
    // a text of exactly 96 starts with nothing visible.
    const QString seeded = AiStreamRevealHelper::seedVisible(true, target);
    EXPECT_EQ(seeded.size(), 4);
    // One frame adds 10 characters, from 4 to 14, and an elapsed time of 0 still moves forward by
    // the same amount.
    EXPECT_EQ(AiStreamRevealHelper::nextVisible(16, true, false, target, seeded).size(), 14);
    EXPECT_EQ(AiStreamRevealHelper::nextVisible(0, true, false, target, seeded).size(), 14);
    // With 99 of 100 characters visible the step is capped at the end of the target. With the
    // second argument false the whole text appears at once.
    EXPECT_EQ(AiStreamRevealHelper::nextVisible(16, true, false, target, target.left(99)), target);
    EXPECT_EQ(AiStreamRevealHelper::nextVisible(16, false, false, target, seeded), target);
    EXPECT_EQ(AiStreamRevealHelper::seedVisible(false, target), target);
    EXPECT_TRUE(AiStreamRevealHelper::seedVisible(true, QString(96, QLatin1Char('a'))).isEmpty());

    // A rewritten text: shown whole, or revealed again from the shared prefix.
    const QString rewritten = QStringLiteral("abcXYZ") + QString(94, QLatin1Char('z'));
    EXPECT_EQ(AiStreamRevealHelper::nextVisible(16, true, true, rewritten, QStringLiteral("abcdef")), rewritten);
    // The visible text shares only abc with the new target, so the reveal restarts from those 3
    // characters and adds one step of 10, giving 13. Characters of the old text past the shared
    // part must not stay on screen.
    EXPECT_EQ(AiStreamRevealHelper::nextVisible(16, true, false, rewritten, QStringLiteral("abcdef")),
              rewritten.left(3 + 10));
    EXPECT_EQ(AiStreamRevealHelper::sharedPrefix(QStringLiteral("abc"), QStringLiteral("abd")), QStringLiteral("ab"));
}
