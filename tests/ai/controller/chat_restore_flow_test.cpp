#include "app/ai/composer/ai_unfinished_outgoing_store.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/core/after_frame.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QThread>

#include <vector>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kRestorePrompt = QStringLiteral("Add a settings page");
const QString kRestoreReply = QStringLiteral("The settings page lists the account and the theme.");

QList<QByteArray> restoreRunEvents()
{
    return {
        R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"The settings page lists the account and the theme."}]}}})",
        R"({"seq":2,"event":"done","payload":{"status":"finished","runId":"run-R1","usage":{"inputTokens":800,"outputTokens":120}}})",
    };
}

QStringList restoreIds(const QList<MessageModel> &messages)
{
    QStringList ids;
    for (const MessageModel &message : messages)
        ids << message.uid;
    return ids;
}

// The message of that id on the controller's screen, or none.
std::optional<MessageModel> restoreShownMessage(ControllerAiAssistant &controller, const QString &id)
{
    for (const MessageModel &message : controller.transcript().messages()) {
        if (message.uid == id)
            return message;
    }
    return std::nullopt;
}

// The lists a controller's screen showed, in order, each once.
using RestorePaints = std::vector<QStringList>;

// A chat sent from one controller comes back in the next one the way a
// restarted program brings it back: tabs and selection from local storage,
// the first paint, the local file in stages, then the stored documents.
class ChatRestoreFlowTest : public AssistantFixture {
public:
    ~ChatRestoreFlowTest() override { runTask(AiChatLocalTranscriptStore::instance().flushPending()); }

    // The project controller binds the open project.
    static void bind(ControllerAiAssistant &controller)
    {
        controller.chat()._projectId.reset();
        controller.loadForProject();
    }

    // A restart: what lived in memory is gone, the files and stores stay.
    static void forgetMemory()
    {
        runTask(AiChatLocalTranscriptStore::instance().flushPending());
        AiChatMessageSnapshotCache::instance().clear();
        AiMessageDisplayCache::instance().clear();
    }

    // Lets the stores answer and draws frames (passing short waits on the
    // clock) until `done` holds; a callback in every frame records each
    // distinct list the screen showed.
    RestorePaints paintUntil(ControllerAiAssistant &controller, const std::function<bool()> &done)
    {
        struct Watch {
            bool on = true;
            RestorePaints shown;
        };
        auto watch = std::make_shared<Watch>();
        const auto look = [&controller, watch] {
            const QStringList ids = restoreIds(controller.transcript().messages());
            if (watch->shown.empty() || ids != watch->shown.back())
                watch->shown.push_back(ids);
        };
        look();
        auto tick = std::make_shared<std::function<void()>>();
        *tick = [look, watch, weak = std::weak_ptr<std::function<void()>>(tick)] {
            if (!watch->on)
                return;
            look();
            if (const auto next = weak.lock())
                AfterFrame::scheduleNextFrame(nullptr, *next);
        };
        AfterFrame::scheduleNextFrame(nullptr, *tick);
        for (int round = 0; round < 3000 && !done(); ++round) {
            StoreFixture::deliver();
            pumpFrames(1);
            const qint64 due = clock.nextDueIn();
            if (due >= 0 && due <= 400)
                clock.advance(due);
            else
                QThread::msleep(1);
        }
        pumpFrames(2);
        look();
        watch->on = false;
        pumpFrames(2);
        return watch->shown;
    }

    static bool restored(ControllerAiAssistant &controller)
    {
        const AiAssistantTranscript &transcript = controller.transcript();
        return !transcript.isTranscriptRestoring() && !transcript.isTranscriptHydrating()
               && !transcript.isLoadingMessages() && !transcript.restoringTranscriptChatId()
               && !transcript.messages().isEmpty()
               && transcript._storeImportInFlightChatIds.isEmpty();
    }

    QString sendFirstPrompt(ControllerAiAssistant &controller)
    {
        scriptRun(QStringLiteral("run-R1"), restoreRunEvents());
        bind(controller);
        paintUntil(controller, [&] { return !controller.chat().isChatsLoading(); });
        const std::optional<QString> chatId = runTask(controller.chat().createChat());
        EXPECT_TRUE(chatId);
        auto out = observe(controller.sendPrompt(kRestorePrompt));
        driveUntil([&out] { return out->done; }, 15000);
        EXPECT_TRUE(out->done);
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        EXPECT_EQ(out->value.value_or(QStringLiteral("<not finished>")), std::nullopt);
        return chatId.value_or(QString());
    }
};

} // namespace

TEST_F(ChatRestoreFlowTest, ASentChatComesBackInANewControllerAndOnASecondDevice)
{
    ControllerAiAssistant &first = assistant();
    const QString chatId = sendFirstPrompt(first);
    ASSERT_FALSE(chatId.isEmpty());
    const QList<MessageModel> sent = first.transcript().messages();
    ASSERT_EQ(sent.size(), 2);
    const QString userId = sent.at(0).uid;
    const QString replyId = sent.at(1).uid;
    ASSERT_EQ(sent.at(1).role, MessageRole::assistant);

    // ---- The same machine, restarted ---------------------------------------------
    first.dispose();
    forgetMemory();
    ControllerAiAssistant &again = makeController();
    bind(again);

    // The tab and the selection come back at once, the transcript right after.
    EXPECT_EQ(again.chat().openChatTabIds(), QStringList{chatId});
    EXPECT_EQ(again.chat().selectedChatId(), chatId);
    RestorePaints shown = paintUntil(again, [&] { return restored(again); });
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.at(1), QStringList{userId}) << "the first paint is the last user message";
    EXPECT_EQ(shown.back(), QStringList({userId, replyId}));
    // The reply's parse is there for the panel: its summary is the reply.
    ASSERT_TRUE(driveUntil([&] { return AiMessageDisplayCache::instance().peek(replyId, sent.at(1).content).has_value(); },
                           400));
    EXPECT_TRUE(
        AiMessageDisplayCache::instance().peek(replyId, sent.at(1).content)->summaryText.contains(kRestoreReply));
    // Answered: nothing to show under the user message.
    EXPECT_FALSE(again.delivery().userMessageDeliveryUi(userId).failed);

    // ---- A longer conversation whose last message was never answered -----------------
    // Earlier turns of the chat, a failed send among them, and a message the
    // program placed right before it quit.
    QList<MessageModel> more;
    const qint64 base = sent.at(1).createdAt.microsecondsSinceEpoch();
    const auto add = [&](const QString &id, MessageRole role, const QString &content, bool failed = false) {
        MessageModel message = sent.at(0);
        message.uid = id;
        message.role = role;
        message.content = content;
        message.parentMessageId.reset();
        message.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(base + 1'000'000 * (more.size() + 1));
        message.assistantDeliveryStatus =
            failed ? MessageAssistantDeliveryStatus::failed : MessageAssistantDeliveryStatus::none;
        more << message;
    };
    add(QStringLiteral("u2"), MessageRole::user, QStringLiteral("Add a dark theme"), true);
    add(QStringLiteral("u3"), MessageRole::user, QStringLiteral("Add a dark theme, please"));
    add(QStringLiteral("a3"), MessageRole::assistant, QStringLiteral("The dark theme is on."));
    add(QStringLiteral("u4"), MessageRole::user, QStringLiteral("Move the logout button"));
    add(QStringLiteral("a4"), MessageRole::assistant, QStringLiteral("The logout button is at the bottom."));
    add(QStringLiteral("u5"), MessageRole::user, QStringLiteral("Rename the page"));
    add(QStringLiteral("a5"), MessageRole::assistant, QStringLiteral("Renamed."));
    add(QStringLiteral("u6"), MessageRole::user, QStringLiteral("Add a language picker"));
    more.last().assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
    for (const MessageModel &message : more) {
        again.transcript()._messages.append(message);
        runTask(again.transcript()._persistMessageModelToFirestore(message));
    }
    again.transcript()._transcriptRevision += 1;
    again.transcript()._storeMessageSnapshotForChat(chatId, true);
    // The finished cloud run stored a longer reply than this machine saw.
    MessageModel longer = more.at(6);
    longer.content = QStringLiteral("Renamed to Preferences, with the title bar updated.");
    runTask(again.transcript()._persistMessageModelToFirestore(longer));

    again.dispose();
    forgetMemory();
    ControllerAiAssistant &third = makeController();
    bind(third);
    // The file is painted first; the stored documents are merged into it after.
    shown = paintUntil(third, [&] {
        const std::optional<MessageModel> a5 = restoreShownMessage(third, QStringLiteral("a5"));
        return restored(third) && a5 && a5->content == longer.content;
    });
    const QStringList all = QStringList({userId, replyId}) + restoreIds(more);
    ASSERT_EQ(all.size(), 10);
    // First paint, then the file: the last user message, the last 4, all.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown.at(1), QStringList{QStringLiteral("u6")});
    EXPECT_EQ(shown.at(2), all.mid(6));
    EXPECT_EQ(shown.at(3), all);
    // The stored longer reply won the merge.
    EXPECT_EQ(restoreShownMessage(third, QStringLiteral("a5"))->content, longer.content);
    // The reconcile: answered turns show nothing, the failed send stays
    // failed, the unanswered last message failed.
    AiAssistantDelivery &delivery = third.delivery();
    EXPECT_FALSE(delivery.userMessageDeliveryUi(QStringLiteral("u5")).failed);
    EXPECT_TRUE(delivery.userMessageDeliveryUi(QStringLiteral("u2")).failed);
    const AiUserMessageDeliveryUi orphan = delivery.userMessageDeliveryUi(QStringLiteral("u6"));
    EXPECT_TRUE(orphan.failed);
    EXPECT_EQ(orphan.errorText, QStringLiteral("The assistant response failed. Try again."));
    // Its cloud run may still answer, so its own status stays pending.
    EXPECT_EQ(restoreShownMessage(third, QStringLiteral("u6"))->assistantDeliveryStatus,
              MessageAssistantDeliveryStatus::pending);
    EXPECT_EQ(restoreShownMessage(third, QStringLiteral("u5"))->assistantDeliveryStatus,
              MessageAssistantDeliveryStatus::none);

    // ---- A second device: no local file, no local storage -------------------------------
    third.dispose();
    forgetMemory();
    const std::unique_ptr<ScopedEnv> otherHome = useOtherHome();
    ControllerAiAssistant &device = makeController(otherDeviceStorage());
    bind(device);
    paintUntil(device, [&] { return !device.chat().isChatsLoading(); });
    EXPECT_TRUE(device.transcript().messages().isEmpty());
    device.selectChat(chatId);
    paintUntil(device, [&] { return restored(device) && device.transcript().messages().size() == all.size(); });
    EXPECT_EQ(restoreIds(device.transcript().messages()), all);
    EXPECT_EQ(restoreShownMessage(device, replyId)->content, sent.at(1).content);
}

// The program starts again while the restored chat's file is still being
// read: the read that comes back later touches nothing of the controller
// that is gone.
TEST_F(ChatRestoreFlowTest, ARestartWhileTheRestoredChatsFileIsReadTouchesNothingOfTheControllerThatIsGone)
{
    ControllerAiAssistant &first = assistant();
    ASSERT_FALSE(sendFirstPrompt(first).isEmpty());
    first.dispose();
    forgetMemory();
    ControllerAiAssistant &again = makeController();
    bind(again);
    // Until the chat is selected again and its file's read has begun.
    for (int round = 0; round < 3000 && !again.transcript().isTranscriptRestoring(); ++round) {
        StoreFixture::deliver();
        pumpFrames(1);
        const qint64 due = clock.nextDueIn();
        if (!again.transcript().isTranscriptRestoring() && due >= 0 && due <= 400)
            clock.advance(due);
    }
    ASSERT_TRUE(again.transcript().isTranscriptRestoring());

    destroyController(again);
    for (int step = 0; step < 10; ++step) {
        StoreFixture::deliver();
        pumpFrames(2);
        clock.advance(400);
    }
    settleBackgroundWork();
}

TEST_F(ChatRestoreFlowTest, AChatEndingInAnInstantReplyComesBackAnswered)
{
    ControllerAiAssistant &first = assistant();
    const QString chatId = sendFirstPrompt(first);
    ASSERT_FALSE(chatId.isEmpty());
    const QList<MessageModel> sent = first.transcript().messages();
    ASSERT_EQ(sent.size(), 2);

    // An earlier version's instant reply repeated the agent's work log and
    // cut it inside a block; such a stored reply is the chat's last exchange
    // when the program starts again.
    const qint64 base = sent.at(1).createdAt.microsecondsSinceEpoch();
    MessageModel stray = sent.at(0);
    stray.uid = QStringLiteral("u-ten");
    stray.content = QStringLiteral("Ten");
    stray.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(base + 1'000'000);
    MessageModel instant = sent.at(1);
    instant.uid = QStringLiteral("a-ten");
    instant.parentMessageId.reset();
    instant.content = QStringLiteral(
        "`Ten` doesn't read as a real request — likely a stray keystroke or a message that didn't finish.\n\n"
        "```orvane-thinking\nReading the entry point to see where the greeting is built.\nduration_ms: 719```\n\n"
        "```orvane-activity\n<!-- orvane-cursor-explore -->\nexplore: lib/main.dart\n```…\n\nWhat do you want next?");
    instant.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(base + 1'100'000);
    for (const MessageModel &message : {stray, instant}) {
        first.transcript()._messages.append(message);
        runTask(first.transcript()._persistMessageModelToFirestore(message));
    }
    first.transcript()._transcriptRevision += 1;
    first.transcript()._storeMessageSnapshotForChat(chatId, true);

    first.dispose();
    forgetMemory();
    ControllerAiAssistant &again = makeController();
    bind(again);
    paintUntil(again, [&] { return restored(again) && again.transcript().messages().size() == 4; });
    ASSERT_EQ(restoreIds(again.transcript().messages()), QStringList({sent.at(0).uid, sent.at(1).uid, stray.uid,
                                                                      instant.uid}));
    AiAssistantDelivery &delivery = again.delivery();
    EXPECT_FALSE(delivery.userMessageDeliveryUi(stray.uid).failed);
    EXPECT_FALSE(delivery.offersContinueForUserMessage(stray.uid));

    // An instant reply of this version: answered here, its prompt is no
    // longer on its way to a run, and closing the window waits for none.
    auto out = observe(again.sendPrompt(QStringLiteral("qwzx")));
    ASSERT_TRUE(driveUntil([&out] { return out->done; }, 15000));
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    EXPECT_TRUE(again.transcript().messages().last().content.startsWith(
        QStringLiteral("`qwzx` doesn't read as a real request")));
    EXPECT_FALSE(AiUnfinishedOutgoingStore(again.chat().storage()).peek().has_value());
}
