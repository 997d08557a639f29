// Live file-diff cards: a file the agent edits while its chat's turn
// streams gets a diff card computed off the UI thread, placed into that
// chat's live reply whatever chat is on screen.

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_edited_files.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/ai/runner/ai_assistant_turn_files.h"
#include "app/ai/sessions/turn_session.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kLiveDiffChat = QStringLiteral("A");

// Keeps the order of the items and skips those without a file diff, so the tests can index the
// result.
QList<AiFileDiffActivity> liveDiffCardsOf(const AiActivityItemList &items)
{
    QList<AiFileDiffActivity> cards;
    for (const AiActivityItemPtr &item : items) {
        if (item->fileDiff())
            cards.append(*item->fileDiff());
    }
    return cards;
}

AiFileDiffActivity liveDiffCard(const QString &path, qint64 additions, int previewLines)
{
    AiFileDiffActivity card;
    card.pathHint = path;
    card.additions = additions;
    card.isStreaming = true;
    for (int i = 0; i < previewLines; ++i)
        card.previewLines.append(AiDiffLine{AiDiffLineType::add, QStringLiteral("line %1").arg(i), std::nullopt, i + 1});
    return card;
}

// Chat A's turn streams in a local project folder; chat B is on screen.
class LiveFileDiffTest : public AssistantFixture {
public:
    // Chat B is selected while A gets the streaming turn, so a card that reaches A cannot have got
    // there through the selection. B's session has to exist because a later check reads its
    // display.
    LiveFileDiffTest()
    {
        assistant().core().ensureTurnSession(QStringLiteral("B"));
        selectChat(assistant(), QStringLiteral("B"));
        turn = assistant().core().ensureTurnSession(kLiveDiffChat);
        turn->setStreaming(true);
        world.ide.root = project.path();
        writeFile(QStringLiteral("src/a.ts"), QStringLiteral("one\ntwo\nthree\n"));
        // The baseline is the old side of the diff. It holds only the first of the three lines
        // just written, so the other two count as added: 2 additions, 0 deletions.
        turn->storeStreamBaselines({{QStringLiteral("src/a.ts"), QStringLiteral("one\n")}});
    }
    // The cache is reached through static calls, so the file the cloud case puts there would
    // outlive this fixture and be found by later tests.
    ~LiveFileDiffTest() override { CloudWorkspaceFileCache::clear(); }

    AiAssistantCursorStream &runner() { return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()); }

    void writeFile(const QString &relative, const QString &text)
    {
        const QString path = project.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    // Drives the loop until no path is in flight, then lets queued writes finish. Results are read
    // after this call, since a worker computes the diff.
    void settleLiveDiffs()
    {
        ASSERT_TRUE(driveUntil([this] { return runner().turnFiles().liveDiffPathsInFlight().isEmpty(); }, 0));
        settleWrites();
    }

    QTemporaryDir project;
    std::shared_ptr<TurnSession> turn;
};

} // namespace

TEST_F(LiveFileDiffTest, AnEditedFileGetsOneCardInItsOwnChatsActivitiesTimelineAndReplyText)
{
    struct Case {
        const char *name;
        bool cloud;
    };
    for (const Case &c : {Case{"local folder", false}, Case{"cloud workspace", true}}) {
        SCOPED_TRACE(c.name);
        // Both rounds use the same turn. Without this reset the card of the local round would
        // still be on display, and the cloud round would find its change already shown.
        turn->clearStreamDisplay();
        turn->replaceLegText(QStringLiteral("Working on it.\n"));
        if (c.cloud) {
            // The cloud root is virtual, so the text comes from the cache instead of the disk. It
            // is the same three lines, which keeps the expected numbers equal in both rounds.
            world.ide.root = CloudWorkspaceHelper::virtualRoot(kProjectId);
            CloudWorkspaceFileCache::putFile(QStringLiteral("one\ntwo\nthree\n"), QStringLiteral("src/a.ts"),
                                             kProjectId);
        }

        // The edit is recorded twice in quick succession: one worker runs.
        assistant().editedFiles()._recordConversationEditedFile(kLiveDiffChat, QStringLiteral("src/a.ts"));
        assistant().editedFiles()._recordConversationEditedFile(kLiveDiffChat, QStringLiteral("src/a.ts"));
        // Read before the loop is driven, so the path is marked as in flight by the call itself.
        // The check further down that nothing is computed again depends on that.
        EXPECT_EQ(runner().turnFiles().liveDiffPathsInFlight(), QSet<QString>{QStringLiteral("src/a.ts")});
        settleLiveDiffs();

        ASSERT_TRUE(turn->streamDisplay());
        const ParsedAiChatDisplay &display = *turn->streamDisplay();
        const QList<AiFileDiffActivity> cards = liveDiffCardsOf(display.activities);
        ASSERT_EQ(cards.size(), 1);
        EXPECT_EQ(cards.at(0).pathHint, QStringLiteral("src/a.ts"));
        EXPECT_EQ(cards.at(0).additions, 2);
        EXPECT_EQ(cards.at(0).deletions, 0);
        EXPECT_EQ(cards.at(0).oldContent, QStringLiteral("one\n"));
        EXPECT_TRUE(display.hasFileDiffActivity);
        EXPECT_EQ(display.uniqueFileDiffCount, 1);
        EXPECT_TRUE(display.isStreaming);
        // With no timeline yet the card is its only activity group.
        ASSERT_EQ(display.timeline.size(), 1);
        const AiChatTimelineActivities *group = display.timeline.at(0)->as<AiChatTimelineActivities>();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(liveDiffCardsOf(group->items).size(), 1);
        // The card is part of the reply that will be stored.
        EXPECT_TRUE(turn->record().streamingLegText.startsWith(QStringLiteral("Working on it.\n")));
        EXPECT_EQ(turn->record().streamingLegText.count(QStringLiteral("```orvane-file path=\"src/a.ts\"")), 1);
        // Chat B, on screen all along, got nothing.
        EXPECT_FALSE(assistant().core().turnSession(QStringLiteral("B"))->streamDisplay());

        // A card that already shows the change is not computed again.
        runner().turnFiles().ensureLiveFileDiffCardForPath(kLiveDiffChat, QStringLiteral("src/a.ts"));
        // Nothing has driven the loop since the call, so an empty set means no worker was started,
        // not that one already finished.
        EXPECT_TRUE(runner().turnFiles().liveDiffPathsInFlight().isEmpty());
    }
}

TEST_F(LiveFileDiffTest, NothingStartsWithoutAStreamingTurnARootOrAPathInsideTheProject)
{
    QTemporaryDir outside;
    {
        QFile secret(outside.filePath(QStringLiteral("secret.txt")));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("secret\n");
    }
    // The name lies inside the project and looks harmless as text; only following the link shows
    // that its target is outside.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.txt")), project.filePath(QStringLiteral("link.txt"))));

    struct Case {
        const char *name;
        QString path;
        std::function<void()> arrange;
    };
    // A case spoils either the turn, the root or the path and leaves the other two valid, so a
    // failure points at the condition it names.
    const QList<Case> cases = {
        {"turn not streaming", QStringLiteral("src/a.ts"), [this] { turn->setStreaming(false); }},
        {"no IDE project root", QStringLiteral("src/a.ts"), [this] { world.ide.root.reset(); }},
        {"not synchronised", QStringLiteral("node_modules/x/index.js"), [] {}},
        {"parent folder", QStringLiteral("../x"), [] {}},
        {"absolute path", QStringLiteral("/etc/passwd"), [] {}},
        {"link out of the root", QStringLiteral("link.txt"), [] {}},
        {"empty path", QString(), [] {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before arranged: the first stops the turn and the second clears the
        // root, and either would hide what the later paths do.
        turn->setStreaming(true);
        world.ide.root = project.path();
        c.arrange();
        runner().turnFiles().ensureLiveFileDiffCardForPath(kLiveDiffChat, c.path);
        EXPECT_TRUE(runner().turnFiles().liveDiffPathsInFlight().isEmpty());
        settleLiveDiffs();
        EXPECT_FALSE(turn->streamDisplay());
    }
    for (const char *refused : {"../x", "/etc/passwd", "link.txt"})
        EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant: refused agent file path outside the project: ")
                             + QString::fromLatin1(refused)),
                  1)
            << refused;
}

TEST_F(LiveFileDiffTest, AResultForATurnThatEndedMeanwhileIsDropped)
{
    runner().turnFiles().ensureLiveFileDiffCardForPath(kLiveDiffChat, QStringLiteral("src/a.ts"));
    ASSERT_EQ(runner().turnFiles().liveDiffPathsInFlight().size(), 1);
    // The worker is already out when the turn stops, so the streaming state has to be looked at
    // again when its result comes back.
    turn->setStreaming(false);
    settleLiveDiffs();
    EXPECT_FALSE(turn->streamDisplay());
    EXPECT_TRUE(turn->record().streamingLegText.isEmpty());

    // Also when the chat started a new turn in the meantime.
    turn->setStreaming(true);
    runner().turnFiles().ensureLiveFileDiffCardForPath(kLiveDiffChat, QStringLiteral("src/a.ts"));
    assistant().core()._removeTurnSession(kLiveDiffChat);
    // The new session has the same chat id and is streaming too, so neither tells the two turns
    // apart; the late result has to be tied to the session it started from.
    const std::shared_ptr<TurnSession> next = assistant().core().ensureTurnSession(kLiveDiffChat);
    next->setStreaming(true);
    settleLiveDiffs();
    EXPECT_FALSE(next->streamDisplay());
}

TEST_F(LiveFileDiffTest, APoorerCardChangesNothingARicherOneReplacesItInActivitiesAndTimeline)
{
    const QString path = QStringLiteral("src/a.ts");
    const AiActivityItemPtr other = AiActivityItem::ofFileDiff(liveDiffCard(QStringLiteral("src/b.ts"), 4, 4));
    const AiActivityItemPtr shown = AiActivityItem::ofFileDiff(liveDiffCard(path, 3, 3));
    ParsedAiChatDisplay display = ParsedAiChatDisplay::empty(true);
    display.activities = {other, shown};
    display.timeline = {makeTimelineItem(AiChatTimelineThinking{QStringLiteral("Looking"), std::nullopt, false}),
                        makeTimelineItem(AiChatTimelineActivities{{other, shown}}),
                        makeTimelineItem(AiChatTimelineCommentary{QStringLiteral("Done soon"), true})};
    turn->replaceStreamDisplay(display);

    AiAssistantTurnFiles &files = runner().turnFiles();
    // Skips the worker and applies the card directly under chat A's scope, so the result can be
    // read as soon as the call returns.
    const auto apply = [&](const AiFileDiffActivity &card) {
        assistant().core()._runWithTurnSync(
            kLiveDiffChat, [&](const TurnScope &scope) { files.applyLiveFileDiffCard(scope, card, card.pathHint); });
    };

    // One addition and no preview against the 3 and 3 on show: the display and the reply text both
    // stay untouched.
    apply(liveDiffCard(path, 1, 0));
    ASSERT_TRUE(turn->streamDisplay());
    EXPECT_EQ(turn->streamDisplay()->activities, display.activities);
    EXPECT_EQ(turn->streamDisplay()->timeline, display.timeline);
    EXPECT_TRUE(turn->record().streamingLegText.isEmpty());

    apply(liveDiffCard(path, 6, 6));
    const ParsedAiChatDisplay &after = *turn->streamDisplay();
    const QList<AiFileDiffActivity> cards = liveDiffCardsOf(after.activities);
    ASSERT_EQ(cards.size(), 2);
    // The richer card takes the old one's place, at index 1 behind src/b.ts, rather than being
    // appended, so there is still one card per path.
    EXPECT_EQ(cards.at(0).pathHint, QStringLiteral("src/b.ts"));
    EXPECT_EQ(cards.at(1).pathHint, path);
    EXPECT_EQ(cards.at(1).additions, 6);
    ASSERT_EQ(after.timeline.size(), 3);
    EXPECT_EQ(after.timeline.at(0), display.timeline.at(0));
    EXPECT_EQ(after.timeline.at(2), display.timeline.at(2));
    const AiChatTimelineActivities *group = after.timeline.at(1)->as<AiChatTimelineActivities>();
    ASSERT_NE(group, nullptr);
    const QList<AiFileDiffActivity> grouped = liveDiffCardsOf(group->items);
    ASSERT_EQ(grouped.size(), 2);
    EXPECT_EQ(grouped.at(1).additions, 6);
    EXPECT_EQ(after.uniqueFileDiffCount, 2);
    EXPECT_EQ(turn->record().streamingLegText.count(QStringLiteral("```orvane-file path=\"src/a.ts\"")), 1);

    // A new file's card joins the last item when that is an activity group,
    // else a group of its own.
    apply(liveDiffCard(QStringLiteral("src/c.ts"), 2, 2));
    // The commentary is last, so src/c.ts opens a fourth entry; src/d.ts then finds that group at
    // the end and joins it, leaving 4 entries with 2 cards in the last.
    ASSERT_EQ(turn->streamDisplay()->timeline.size(), 4);
    EXPECT_EQ(liveDiffCardsOf(turn->streamDisplay()->timeline.at(3)->as<AiChatTimelineActivities>()->items).size(), 1);
    apply(liveDiffCard(QStringLiteral("src/d.ts"), 2, 2));
    ASSERT_EQ(turn->streamDisplay()->timeline.size(), 4);
    EXPECT_EQ(liveDiffCardsOf(turn->streamDisplay()->timeline.at(3)->as<AiChatTimelineActivities>()->items).size(), 2);
}
