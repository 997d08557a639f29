/*
 * Drives the assistant's transcript through chat selections and checks which messages are on
 * screen in which frame, and which copies end up in the memory cache and the local transcript
 * file. A test seeds one or more sources (cache, file with first-paint entry, message store),
 * selects a chat, then pumps frames and the fixture's clock until the restore flags clear. The
 * cache and the file store are reached through process-wide instances, so chats are kept apart by
 * generated ids. Some tests set the transcript's underscore members directly to reach a state that
 * a selection alone would not give.
 */
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/core/after_frame.h"
#include "app/platform/app_constant.h"
#include "app/remote/ai_chat_first_paint_store.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/message_firestore_persistence_helper.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>

#include <functional>

using namespace orvane;
using namespace orvane::test;

namespace {

// The local transcript store is process-wide and remembers which files it
// has seen, so every test works on chats of its own.
QString hydrateChatId(const char *name)
{
    // One counter serves all names, so a test that asks for the same name in a loop still gets a
    // new chat each time, such as hyd-staged-1 and then hyd-staged-2. One test builds a file name
    // from the raw id, so names must hold only characters fit for a file name.
    static int serial = 0;
    return QStringLiteral("hyd-%1-%2").arg(QLatin1String(name)).arg(++serial);
}

// Everything follows from n, so two builds of the same message are equal and tests can compare
// whole lists. Empty content selects the default text, so a message with no text cannot be made
// here.
MessageModel hydrateMessage(const QString &chatId, int n, const QString &content = QString())
{
    MessageModel message;
    // Padded to two digits: 9 gives m09 and 10 gives m10, so ids sort as text in the order of n up
    // to 99.
    message.uid = QStringLiteral("m%1").arg(n, 2, 10, QLatin1Char('0'));
    message.projectId = AssistantFixture::kProjectId;
    message.chatId = chatId;
    // Odd numbers are the user's, which fixes the last user message: m09 among ten messages, m03
    // among three.
    message.role = n % 2 == 1 ? MessageRole::user : MessageRole::assistant;
    message.content = content.isEmpty() ? QStringLiteral("Text of ") + message.uid : content;
    // One second apart, so ordering by time gives the same order as ordering by n.
    message.createdAt = PreciseDateTime::fromDateTime(QDateTime::fromMSecsSinceEpoch(1767225600000 + n * 1000, Qt::UTC));
    return message;
}

QList<MessageModel> hydrateConversation(const QString &chatId, int count)
{
    QList<MessageModel> messages;
    for (int n = 1; n <= count; ++n)
        messages.append(hydrateMessage(chatId, n));
    return messages;
}

QStringList hydrateIds(const QList<MessageModel> &messages)
{
    QStringList ids;
    for (const MessageModel &message : messages)
        ids << message.uid;
    return ids;
}

// Both ends are included, and the format must stay the same as the uid in hydrateMessage or no
// expectation will match.
QStringList hydrateIdRange(int from, int to)
{
    QStringList ids;
    for (int n = from; n <= to; ++n)
        ids << QStringLiteral("m%1").arg(n, 2, 10, QLatin1Char('0'));
    return ids;
}

// What the screen showed, and on which frame it changed.
struct PaintStep {
    // 0 stands for the state right after the selection, before any frame has run.
    int frame;
    QStringList ids;
};

class TranscriptHydrateTest : public AssistantFixture {
public:
    // The store outlives the test, so its queued writes are run out here, while the base fixture
    // is still whole; a derived destructor's body runs before the base is torn down.
    ~TranscriptHydrateTest() override { runTask(AiChatLocalTranscriptStore::instance().flushPending()); }

    AiAssistantTranscript &transcript() { return assistant().transcript(); }

    // The user selects the chat: its first frame is painted from what is at
    // hand and the rest is brought in after it.
    void switchTo(const QString &chatId)
    {
        assistant().selectChat(chatId);
    }

    // Seeds the two on-disk sources but puts nothing into the memory cache, so a later selection
    // has to go through the file read. The first-paint entry is what lets the last user message
    // show before that read is done.
    void writeTranscriptFile(const QString &chatId, const QList<MessageModel> &messages)
    {
        runTask(AiChatLocalTranscriptStore::instance().saveNow(chatId, messages, kProjectId));
        AiChatFirstPaintStore(localStorage).saveLastUser(chatId, messages);
        pumpFrames();
    }

    // Drives the loop (zero-length waits passed, the decode worker let
    // finish) until `done` holds; a callback run in every frame records what
    // the screen showed and in which frame it changed.
    std::vector<PaintStep> paintUntil(const std::function<bool()> &done, int maxRounds = 2000)
    {
        // Held by shared pointer because a frame callback may still be queued when the loop below
        // ends.
        struct Watch {
            bool on = true;
            int frame = 0;
            std::vector<PaintStep> steps;
        };
        auto watch = std::make_shared<Watch>();
        watch->steps.push_back({0, hydrateIds(transcript().messages())});
        // The callback has to reschedule itself, so it needs a handle to itself. The handle is
        // weak: a strong one would make the function own itself and never be freed.
        auto tick = std::make_shared<std::function<void()>>();
        *tick = [this, watch, weak = std::weak_ptr<std::function<void()>>(tick)] {
            if (!watch->on)
                return;
            // Counted before the comparison, so a change seen by the first callback is recorded as
            // frame 1.
            ++watch->frame;
            const QStringList ids = hydrateIds(transcript().messages());
            // Only changes are recorded; a frame that shows the same ids adds no step.
            if (ids != watch->steps.back().ids)
                watch->steps.push_back({watch->frame, ids});
            if (const auto next = weak.lock())
                AfterFrame::scheduleNextFrame(nullptr, *next);
        };
        AfterFrame::scheduleNextFrame(nullptr, *tick);
        // Running out of rounds is not reported here: the steps seen so far are returned, and the
        // caller's expectations have to show that the end was not reached.
        for (int round = 0; round < maxRounds && !done(); ++round) {
            pumpFrames(1);
            // A wait due now is released without moving the clock. Otherwise a millisecond of real
            // time passes, which the decode worker needs; a longer wait on the test clock is not
            // skipped by this loop.
            if (clock.nextDueIn() == 0)
                clock.advance(0);
            else
                QThread::msleep(1);
        }
        // Two more frames while still recording, so a change that comes just after the condition
        // holds is not missed.
        pumpFrames(2);
        // Switched off before the last frames are pumped, so the callback still queued sees the
        // flag and does not schedule another. It captures this and must not be left waiting once
        // the fixture is gone.
        watch->on = false;
        pumpFrames(2);
        return watch->steps;
    }

    bool restoreSettled()
    {
        // A full message list is not enough to call a restore finished: after an import the
        // messages are shown while hydrating is still set.
        return !transcript().isTranscriptRestoring() && !transcript().restoringTranscriptChatId()
               && !transcript().isTranscriptHydrating();
    }
};

struct StagedPaintRow {
    const char *name;
    bool fromFile;
    int count;
    // The lists shown, the first one in the frame of the selection.
    QList<QStringList> shown;
    // Frames from the last few messages to the whole transcript; 0 unless staged.
    int framesFromTailToAll;
};

TEST_F(TranscriptHydrateTest, LargeTranscriptsArePaintedLastUserThenLastFourThenAllSmallOnesAtOnce)
{
    // With ten messages the last user message is m09, the last four are m07 to m10, and the whole
    // list follows. Three messages skip the stage of four. From a file they still begin with m03,
    // as the read is not done at selection; from memory all three are there at once.
    const QList<StagedPaintRow> rows{
        {"file, 10 messages", true, 10, {{QStringLiteral("m09")}, hydrateIdRange(7, 10), hydrateIdRange(1, 10)}, 2},
        {"memory, 10 messages", false, 10, {{QStringLiteral("m09")}, hydrateIdRange(7, 10), hydrateIdRange(1, 10)}, 2},
        {"file, 3 messages", true, 3, {{QStringLiteral("m03")}, hydrateIdRange(1, 3)}, 0},
        {"memory, 3 messages", false, 3, {hydrateIdRange(1, 3)}, 0},
    };
    for (const StagedPaintRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString chatId = hydrateChatId("staged");
        const QList<MessageModel> conversation = hydrateConversation(chatId, row.count);
        // Only one source is filled per row, so the steps seen belong to that source.
        if (row.fromFile)
            writeTranscriptFile(chatId, conversation);
        else
            AiChatMessageSnapshotCache::instance().put(chatId, conversation);

        switchTo(chatId);
        const std::vector<PaintStep> steps = paintUntil([this] { return restoreSettled(); });

        QList<QStringList> shown;
        for (const PaintStep &step : steps)
            shown << step.ids;
        EXPECT_EQ(shown, row.shown);
        // The size is checked first because the steps are indexed; a wrong number of steps has
        // already failed the comparison above.
        if (row.framesFromTailToAll > 0 && steps.size() == 3) {
            EXPECT_EQ(steps[2].frame - steps[1].frame, row.framesFromTailToAll);
        }
        EXPECT_FALSE(transcript().isTranscriptRestoring());
        EXPECT_FALSE(transcript().isTranscriptHydrating());
        EXPECT_FALSE(transcript().isLoadingMessages());
        // For the file rows this shows that the restore also filled the cache, and with the whole
        // list rather than one of the partial stages.
        EXPECT_EQ(hydrateIds(AiChatMessageSnapshotCache::instance().peek(chatId).value_or(QList<MessageModel>())),
                  hydrateIdRange(1, row.count));
    }
}

TEST_F(TranscriptHydrateTest, ARestoreThatFinishesAfterASwitchLeavesTheNewChatAlone)
{
    // A file read that completes after the user left the chat.
    const QString left = hydrateChatId("left");
    const QString entered = hydrateChatId("entered");
    writeTranscriptFile(left, hydrateConversation(left, 3));
    switchTo(left);
    // Only the first-paint message is shown, which proves the file read is still running when the
    // chat is left.
    ASSERT_EQ(hydrateIds(transcript().messages()), QStringList{QStringLiteral("m03")});

    switchTo(entered);
    // Waits for the abandoned read to end; checking sooner would pass without the late result ever
    // having arrived.
    paintUntil([this] { return !transcript().restoringTranscriptChatId(); });
    pumpFrames(3);
    EXPECT_TRUE(transcript().messages().isEmpty());
    EXPECT_TRUE(transcript().restoredMessages().isEmpty());
    EXPECT_FALSE(transcript().isTranscriptRestoring());
    EXPECT_FALSE(AiChatMessageSnapshotCache::instance().contains(left)) << "the late read is dropped whole";

    // A staged paint whose chat is left between two of its frames.
    const QString large = hydrateChatId("large");
    AiChatMessageSnapshotCache::instance().put(large, hydrateConversation(large, 10));
    switchTo(large);
    // One frame brings the staged paint to its last four messages; the whole list would follow two
    // frames later.
    pumpFrames(1);
    ASSERT_EQ(hydrateIds(transcript().messages()), hydrateIdRange(7, 10));

    switchTo(entered);
    const QList<MessageModel> enteredMessages{hydrateMessage(entered, 1)};
    // Gives the new chat a message of its own, so both an overwrite and a wrongful clearing by the
    // old paint would show.
    transcript()._messages = enteredMessages;
    // Four frames reach beyond the two that the old paint still had to go.
    pumpFrames(4);
    EXPECT_EQ(transcript().messages(), enteredMessages);
    EXPECT_TRUE(transcript().restoredMessages().isEmpty());
    EXPECT_FALSE(transcript().isTranscriptRestoring());
}

// Counterpart of the test above: a read is dropped when its chat is no longer open, but must be
// used when the chat is open again by the time it completes.
TEST_F(TranscriptHydrateTest, AChatEnteredAgainDuringItsFileReadIsStillRestored)
{
    const QString chatId = hydrateChatId("again");
    const QString other = hydrateChatId("between");
    writeTranscriptFile(chatId, hydrateConversation(chatId, 3));
    switchTo(chatId);

    // Away and back before the read is done: the second selection finds the
    // read running and leaves it be.
    switchTo(other);
    switchTo(chatId);

    // The single m03 from the first paint does not satisfy this; all three messages have to come
    // from the file.
    ASSERT_TRUE(driveUntil([this] { return transcript().messages().size() == 3 && restoreSettled(); }, 1000))
        << "shown: " << hydrateIds(transcript().messages()).join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(transcript().isLoadingMessages());
}

TEST_F(TranscriptHydrateTest, ACachedTranscriptIsWrittenUnderTheProjectItWasQueuedFor)
{
    const QString chatId = hydrateChatId("queued");
    AiChatMessageSnapshotCache::instance().put(chatId, hydrateConversation(chatId, 2));
    // The write was queued in P; Q is open when it runs.
    assistant().chat()._projectId = QStringLiteral("Q");
    // The project is handed over when the write is queued. Were it looked up when the write runs,
    // the file would land under Q.
    transcript()._debouncePersistCachedTranscript(chatId, kProjectId);
    runTask(AiChatLocalTranscriptStore::instance().flushPending());

    EXPECT_TRUE(AiChatLocalTranscriptStore::instance().exists(chatId, kProjectId));
    EXPECT_FALSE(AiChatLocalTranscriptStore::instance().exists(chatId, QStringLiteral("Q")));
    assistant().chat()._projectId = kProjectId;
}

// One attempt to store a list: what both local copies hold before, what is on screen, and whether
// the screen's list should replace them.
struct SnapshotWriteRow {
    const char *name;
    QList<MessageModel> cached;
    QList<MessageModel> visible;
    bool restoring;
    bool replaces;
};

TEST_F(TranscriptHydrateTest, AShorterOrPoorerListNeverOverwritesTheLocalCopies)
{
    const QString chatId = hydrateChatId("write");
    const QString other = hydrateChatId("other");
    const QList<MessageModel> three = hydrateConversation(chatId, 3);
    QList<MessageModel> threeShorter = three;
    // Message m02 shrinks from the 11 characters of its default text to 1, and grows to 20 in the
    // longer variant, while the count stays three. This separates the rule on content from the
    // rule on length.
    threeShorter[1].content = QStringLiteral("x");
    QList<MessageModel> threeLonger = three;
    threeLonger[1].content += QStringLiteral(" and more");
    // Four messages against two cached ones would win on length, so only the foreign chat id can
    // be the reason for refusing it.
    QList<MessageModel> foreign = three;
    foreign.append(hydrateMessage(other, 4));

    const QList<SnapshotWriteRow> rows{
        {"shorter list", three, three.mid(0, 2), false, false},
        {"same length, less content", three, threeShorter, false, false},
        {"same length, more content", three, threeLonger, false, true},
        {"longer list", three.mid(0, 2), three, false, true},
        {"nothing stored yet", {}, three.mid(0, 1), false, true},
        {"a message of another chat", three.mid(0, 2), foreign, false, false},
        {"while a restore runs", three.mid(0, 2), three, true, false},
    };
    selectChat(assistant(), chatId);
    for (const SnapshotWriteRow &row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one chat id, so both copies of the row before must go first or they would
        // decide the outcome of this one.
        AiChatMessageSnapshotCache::instance().remove(chatId);
        AiChatLocalTranscriptStore::instance().remove(chatId, kProjectId);
        if (!row.cached.isEmpty()) {
            AiChatMessageSnapshotCache::instance().put(chatId, row.cached);
            runTask(AiChatLocalTranscriptStore::instance().saveNow(chatId, row.cached, kProjectId, {}, false));
        }
        transcript()._messages = row.visible;
        transcript()._transcriptRestoring = row.restoring;

        transcript()._storeMessageSnapshotForChat(chatId, true);
        // The file write may still be queued after the call, so it is run out before the file is
        // read back.
        runTask(AiChatLocalTranscriptStore::instance().flushPending());

        // A refused write must leave the seeded list as it was, not merely keep the new one out.
        const QList<MessageModel> expected = row.replaces ? row.visible : row.cached;
        EXPECT_EQ(AiChatMessageSnapshotCache::instance().peek(chatId).value_or(QList<MessageModel>()), expected);
        const std::optional<AiChatLocalTranscriptSnapshot> file =
            runTask(AiChatLocalTranscriptStore::instance().loadAsync(chatId, kProjectId));
        EXPECT_EQ(hydrateIds(file ? file->messages : QList<MessageModel>()), hydrateIds(expected));
        if (row.replaces && file && !file->messages.isEmpty()) {
            EXPECT_EQ(file->messages.last().content, expected.last().content);
        }
    }
    // The last row leaves the flag set, and teardown should not meet a transcript that seems to be
    // restoring.
    transcript()._transcriptRestoring = false;
}

TEST_F(TranscriptHydrateTest, ATranscriptFileOfAnotherChatCountsAsAbsent)
{
    // A file that names another chat sits where this chat's file belongs:
    // the chat is read from the store instead.
    const QString chatId = hydrateChatId("owner");
    const QString stranger = hydrateChatId("stranger");
    writeTranscriptFile(stranger, hydrateConversation(stranger, 2));
    const QString root = AiChatLocalTranscriptStore::rootFolder().value_or(QString());
    // Rebuilds the store's own layout of root, project segment and chat id with .json. If the two
    // differ, the copy finds no source and the test stops there.
    const QString folder = root + QLatin1Char('/') + AiChatLocalTranscriptStore::safeSegment(kProjectId);
    ASSERT_TRUE(QFile::copy(folder + QLatin1Char('/') + stranger + QStringLiteral(".json"),
                            folder + QLatin1Char('/') + chatId + QStringLiteral(".json")));

    const QString path = AppConstant::chatMessagesPath(kProjectId, chatId);
    // Four stored messages against two in the misplaced file, so the count alone tells which
    // source was used.
    const QList<MessageModel> stored = hydrateConversation(chatId, 4);
    for (const MessageModel &message : stored)
        ASSERT_TRUE(runTask(MessageFirestorePersistenceHelper::saveMessage(path, message)).ok);

    switchTo(chatId);
    ASSERT_TRUE(driveUntil([this] { return transcript().messages().size() == 4 && restoreSettled(); }, 1000));

    EXPECT_EQ(hydrateIds(transcript().messages()), hydrateIdRange(1, 4));
    // Ids restart at m01 in every chat, so matching ids would not reveal a stranger's message; the
    // chat id does.
    for (const MessageModel &message : transcript().messages())
        EXPECT_EQ(message.chatId, chatId);
    EXPECT_FALSE(transcript().isLoadingMessages());
}

TEST_F(TranscriptHydrateTest, AChatKnownOnlyToTheStoreIsImportedAfterTheFirstFrame)
{
    // Another device: no cache, no file, no first-paint entry.
    const QString chatId = hydrateChatId("device");
    const QString path = AppConstant::chatMessagesPath(kProjectId, chatId);
    for (const MessageModel &message : hydrateConversation(chatId, 2))
        ASSERT_TRUE(runTask(MessageFirestorePersistenceHelper::saveMessage(path, message)).ok);

    switchTo(chatId);
    EXPECT_TRUE(transcript().messages().isEmpty());
    // With nothing at hand the list is empty, and the loading flag is what tells this from a chat
    // that has no messages.
    EXPECT_TRUE(transcript().isLoadingMessages());
    pumpFrames(1);
    EXPECT_TRUE(transcript().messages().isEmpty()) << "the store is read after a short wait, not in the first frame";

    ASSERT_TRUE(driveUntil([this] { return transcript().messages().size() == 2 && restoreSettled(); }, 1000));
    EXPECT_FALSE(transcript().isLoadingMessages());
    EXPECT_FALSE(transcript().isTranscriptHydrating());
    // Runs out what the import queued, so the file check below does not depend on timing.
    runTask(AiChatLocalTranscriptStore::instance().flushPending());
    EXPECT_TRUE(AiChatLocalTranscriptStore::instance().exists(chatId, kProjectId)) << "written at once after an import";
    EXPECT_EQ(hydrateIds(AiChatMessageSnapshotCache::instance().peek(chatId).value_or(QList<MessageModel>())),
              hydrateIdRange(1, 2));
}

// Once an import has put the chat on screen, its after-steps wait for two
// frames and then settle a while. An assistant taken down meanwhile (the
// program restarting while the chat is restored) ends those waits with it:
// none is left suspended, holding its frames, on a clock that outlives it.
TEST_F(TranscriptHydrateTest, TheAfterStepsOfAnImportEndWithTheAssistantThatStartedThem)
{
    struct Row {
        const char *name;
        // Whether the after-steps have come to the wait the assistant is
        // taken down in.
        std::function<bool(const AiAssistantTranscript &)> reached;
    };
    const Row rows[] = {
        {"waiting for a frame", [](const AiAssistantTranscript &shown) { return shown.messages().size() == 2; }},
        {"settling after the frames",
         [this](const AiAssistantTranscript &shown) {
             // No frame callback pending and a timer still ahead means the frame waits are over
             // and the settle has begun.
             return shown.messages().size() == 2 && shown.isTranscriptHydrating() && AfterFrame::pendingCount() == 0
                    && clock.nextDueIn() > 0;
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString chatId = hydrateChatId("gone");
        const QString path = AppConstant::chatMessagesPath(kProjectId, chatId);
        for (const MessageModel &message : hydrateConversation(chatId, 2))
            ASSERT_TRUE(runTask(MessageFirestorePersistenceHelper::saveMessage(path, message)).ok);
        // Each row gets a controller of its own, since it is destroyed midway while the fixture's
        // clock lives on.
        ControllerAiAssistant &restoring = makeController();
        restoring.selectChat(chatId);
        // The settle is longer than the waits passed here.
        ASSERT_TRUE(driveUntil([&] { return row.reached(restoring.transcript()); }, 100));
        ASSERT_TRUE(restoring.transcript().isTranscriptHydrating()) << "the after-steps still wait";

        // The after-steps wait on the clock (a zero wait before the frame,
        // then the settle), which outlives the assistant.
        const int pending = clock.pendingTimers();
        destroyController(restoring);
        EXPECT_EQ(clock.pendingTimers(), pending - 1) << "the wait is left suspended without the assistant";
        // Frames and clock run on past the waits, so a step still suspended would resume here,
        // after its assistant is gone.
        pumpFrames(3);
        clock.advance(1000);
    }
}

} // namespace
