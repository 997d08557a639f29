/*
 * Checks the steps a prompt passes between the composer and the start of its run: the refusals,
 * queueing in a busy chat, attachment uploads, storing the message, naming the chat, and putting
 * everything back when a step fails or is stopped. The fixture stores one chat, loads and selects
 * it and points uploads at a loopback server; the tests then send through the controller and
 * compare the stored documents, the shown transcript and the composer. A table of refusals runs on
 * the same fixture, one changed condition per row. Time comes from a test clock that the helpers
 * move on, so long waits and time limits pass without real delay.
 */
#include "app/ai/composer/ai_unfinished_outgoing_store.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_launch.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/core/clock.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/query.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/crud_firebase_storage.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/forwarding_turn_runner.h"
#include "tests/remote/crud_test_store.h"

#include <QFile>
#include <QUuid>

#include <functional>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kSendChat = QStringLiteral("C1");
const QString kSendChatPath = QStringLiteral("Projects/P/Chats/C1");
// The paths spell out project P and chat C1, so they have to change together with kSendChat and
// the fixture's project id.
const QString kSendMessagesPath = QStringLiteral("Projects/P/Chats/C1/Messages");

// Chat C1 of project P, open in its tab, selected and still titled
// "Conversation 1"; uploads go to a loopback storage server.
// The program's runner, noting the user message's stored delivery status
// when the turn reaches it: the run's own end changes it afterwards.
class StatusAtRunStartRunner final : public ForwardingTurnRunner {
public:
    // Keeps a plain reference to the store, which therefore has to outlive the runner.
    StatusAtRunStartRunner(ControllerAiAssistant &controller, CursorAgentService &service, DocumentStore &store)
        : ForwardingTurnRunner(controller, service), m_store(store)
    {
    }

    // The arguments are taken by value because this is a coroutine: its frame then owns them
    // across the awaits below, where references to a caller's temporaries could dangle.
    QCoro::Task<void> startAgentStream(QString chatId, QList<AiChatContent> contents, QList<CursorSendImage> images,
                                       QString projectId) override
    {
        const QString path = QStringLiteral("Projects/") + projectId + QStringLiteral("/Chats/") + chatId
                             + QStringLiteral("/Messages");
        QCoro::Task<QuerySnapshot> reading = m_store.get(Query(path));
        // The read is finished before the base runner is called, so the run cannot yet have
        // changed the statuses noted here.
        const QuerySnapshot stored = co_await std::move(reading);
        for (const DocumentSnapshot &doc : stored.docs)
            statuses << doc.data.value(QStringLiteral("assistantDeliveryStatus")).toString();
        QCoro::Task<void> run = ForwardingTurnRunner::startAgentStream(chatId, contents, images, projectId);
        co_await std::move(run);
    }

    // Grows with each run by one entry per stored message. A test that expects a single "pending"
    // has to look before it sends a second prompt.
    QStringList statuses;

private:
    DocumentStore &m_store;
};

// Tests begin with chat C1 loaded, selected and painted. They send with runSend() and then look at
// the store, the transcript and the composer, because a failed send must leave all three in
// agreement.
class SendPipelineTest : public AssistantFixture {
public:
    SendPipelineTest()
    {
        ChatSessionModel chat;
        chat.uid = kSendChat;
        chat.projectId = kProjectId;
        chat.title = QStringLiteral("Conversation 1");
        // A fixed stamp in microseconds, 1,700,000,000 seconds after the epoch. Creation and
        // update time start out equal, so a later touch of the chat can be seen as a newer update
        // time.
        chat.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
        chat.updatedAt = chat.createdAt;
        // The chat must be in the store before the project is loaded, or the listing would not
        // contain it and there would be nothing to select.
        store.put(kSendChatPath, chat.toMap(false));
        // The chat comes from the project's listing and is opened as the
        // user opens it; the frame that paints the switch ignores typing.
        assistant().loadForProject();
        settleWrites();
        assistant().selectChat(kSendChat);
        pumpFrames();

        // Answers each upload at once with success and a download token. A test that needs a slow
        // upload replaces this handler.
        uploads.setHandler([](const FakeRequest &) {
            return FakeResponse{200, R"({"name":"upload","downloadTokens":"tok"})"};
        });
        // The storage object is shared by the whole process, so this target stays set beyond the
        // test unless the destructor clears it.
        CRUDFirebaseStorage::instance().setUploadTarget(uploads.url(QStringLiteral("")),
                                                        QStringLiteral("gs://bucket-1/x"), auth.get());
    }
    // The upload server and the auth object end with the fixture while the storage singleton lives
    // on. Clearing the target keeps later tests from using a stopped server or a dangling pointer.
    ~SendPipelineTest() override { CRUDFirebaseStorage::instance().setUploadTarget(QUrl(), QString(), nullptr); }

    AiAssistantSend &send() { return assistant().send(); }

    // Runs the send, drawing frames and passing waits of at most `maxWaitMs`.
    std::shared_ptr<Observed<std::optional<QString>>> runSend(const QString &prompt, bool fromQueue = false,
                                                              qint64 maxWaitMs = 1000)
    {
        // The result has two levels. The outer optional stays empty until the send has finished;
        // the inner one then holds the refusal sentence, or nothing when the prompt was sent,
        // queued, dropped or stopped.
        auto out = observe(assistant().sendPrompt(prompt, fromQueue));
        settle(out, maxWaitMs);
        return out;
    }
    // A failed ASSERT leaves only this helper, not the test that called it, which is why the tests
    // check out->value again before they read it. The default of 1000 ms is too short for the
    // send's own 20 s limit to run out unnoticed.
    template<typename T>
    void settle(const std::shared_ptr<Observed<T>> &out, qint64 maxWaitMs = 1000)
    {
        driveUntil([&out] { return out->done; }, maxWaitMs);
        ASSERT_TRUE(out->done);
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    }

    // Reads the fixture's store itself, past any store a test has installed in front of it, so it
    // shows what has really been written.
    QList<QVariantMap> storedMessages(const QString &chatId = kSendChat)
    {
        const QString path = QStringLiteral("Projects/P/Chats/") + chatId + QStringLiteral("/Messages");
        QList<QVariantMap> docs;
        for (const DocumentSnapshot &doc : runTask(store.shared()->get(Query(path))).docs)
            docs << doc.data;
        return docs;
    }
    // The message is stored in the chat, and the project's reload brings
    // the selected chat's transcript in from the store.
    void showStoredMessage(const MessageModel &message)
    {
        store.put(kSendMessagesPath + QLatin1Char('/') + message.uid, message.toMap(false));
        assistant().loadForProject();
        // Loading goes on after loadForProject() returns, so the helper waits until the transcript
        // shows the message.
        driveUntil([this, &message] { return shownMessage(message.uid).has_value(); }, 1000);
        // This holds only while the chat has no other message, so the helper has to be called
        // before the first send.
        ASSERT_EQ(assistant().transcript().messages().size(), 1);
    }
    // A new chat from the composer's "new chat": a draft, selected, that is
    // stored with its first prompt; that write fails once.
    QString newDraftChatWhoseStoreFails()
    {
        // The outer optional says whether the task finished, the inner one whether a chat was
        // made. Both are tested before the double dereference.
        auto created = observe(assistant().createChat());
        driveUntil([&created] { return created->done; }, 1000);
        EXPECT_TRUE(created->value && *created->value) << "no draft was made";
        const QString chatId = created->value && *created->value ? **created->value : QString();
        // The fault can be set only now because its path needs the new chat's id. That is early
        // enough, as a draft is not written before its first prompt.
        store.store().faults().failNext(StoreOperation::Set, QStringLiteral("Projects/P/Chats/") + chatId,
                                        StoreCode::Unavailable);
        // Creating the chat also switches to it, and typing is ignored until that switch is
        // painted. Without these frames the prompt text a test sets next would be lost.
        pumpFrames();
        return chatId;
    }
    // Tells only whether a record exists, not what it holds. It is there while a prompt's files
    // are uploading and has to be gone once the send has ended, however it ended.
    bool unfinishedRecordStored() const { return localStorage.getByKey(AiUnfinishedOutgoingStore::storageKey).isValid(); }

    // The content is flushed and the file closed when `file` goes out of scope at the return. A
    // name used twice overwrites the earlier file, and the type is text/plain whatever the
    // extension says.
    ChatPickedFile attachmentFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return ChatPickedFile{name, path, QStringLiteral("text/plain"), bytes.size()};
    }
    // Attaches the files as the composer's file picker does; what the
    // composer then holds.
    QList<ChatPendingAttachmentModel> attach(const QList<ChatPickedFile> &picked)
    {
        const std::optional<QString> refused = runTask(assistant().attachPickedFiles(picked));
        EXPECT_EQ(refused, std::nullopt);
        // The composer's whole list is compared with the files picked now, so it must have been
        // empty before.
        const QList<ChatPendingAttachmentModel> held = assistant().composer().pendingAttachments();
        EXPECT_EQ(held.size(), picked.size());
        return held;
    }

    FakeHttpServer uploads;
    // The directory and its files are removed with the fixture, so a picked path is good only for
    // the length of one test.
    QTemporaryDir files;
};

// ---- Checks ------------------------------------------------------------------------------------

struct SendCheck {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char *name;
    // Runs on the finished fixture, before the prompt is typed, and puts in place the one
    // condition that should stop the send.
    std::function<void(SendPipelineTest &)> arrange;
    QString prompt;
    QString sentence;
    // The sentence only has to start with this text.
    bool prefixOnly = false;
};

// GoogleTest finds this by its name and argument type. Without it a failing row would be printed
// as raw bytes.
void PrintTo(const SendCheck &check, std::ostream *out) { *out << check.name; }

// Each row gets a new fixture, so an arrange step may sign the user out or close the project
// without undoing it.
class SendChecksTest : public SendPipelineTest, public ::testing::WithParamInterface<SendCheck> {};

TEST_P(SendChecksTest, EachRefusalGivesItsSentenceAndStoresNothing)
{
    const SendCheck &check = GetParam();
    check.arrange(*this);
    // The text is also put in the composer, not just passed to the send, so the test can see that
    // a refusal leaves it there.
    assistant().setPromptText(check.prompt);
    // Read after arrange, because a row may have selected a new draft. The row that selects no
    // chat falls back to C1, which must stay empty as well.
    const QString chatId = assistant().chat().selectedChatId().value_or(kSendChat);

    const auto out = runSend(check.prompt);

    // Without this stop, a prompt that was wrongly sent would have the lines below read an empty
    // optional.
    ASSERT_TRUE(out->value && *out->value) << "sent although it should be refused";
    // The sentence about a low balance goes on after the row's text, so only its start is
    // compared.
    if (check.prefixOnly)
        EXPECT_TRUE(out->value->value().startsWith(check.sentence)) << out->value->value().toStdString();
    else
        EXPECT_EQ(out->value->value(), check.sentence);
    EXPECT_TRUE(storedMessages(chatId).isEmpty());
    EXPECT_TRUE(assistant().transcript().messages().isEmpty());
    EXPECT_FALSE(unfinishedRecordStored());
    EXPECT_EQ(assistant().composer().promptText(), check.prompt) << "the composer keeps the prompt";
    // A refused send may have made no session at all; a missing one counts as not busy.
    const std::shared_ptr<TurnSession> session = assistant().core().turnSession(chatId);
    EXPECT_FALSE(session && session->record().isBusy());
}

// Has no blanks at its ends, so it can be compared directly with a stored message, which is
// trimmed before it is written.
const QString kSendPrompt = QStringLiteral("Add a login screen");

// Each row changes what its sentence is about and leaves the rest as the fixture set it, so the
// sentence shows which check answered. The first row runs as
// Table/SendChecksTest.EachRefusalGivesItsSentenceAndStoresNothing/NoOpenTab.
INSTANTIATE_TEST_SUITE_P(
    Table, SendChecksTest,
    ::testing::Values(
        SendCheck{"NoOpenTab", [](SendPipelineTest &t) { t.assistant().chat()._openChatTabIds.clear(); }, kSendPrompt,
                  QStringLiteral("Start a new conversation to send a message.")},
        SendCheck{"Blank", [](SendPipelineTest &) {}, QStringLiteral("  \n "), QStringLiteral("Enter a message to send.")},
        SendCheck{"ViewOnly", [](SendPipelineTest &t) { t.world.ide.lockRole = ProjectRole::view; }, kSendPrompt,
                  QStringLiteral("You are in view-only mode. Request edit access from the banner above.")},
        SendCheck{"NoLock", [](SendPipelineTest &t) { t.world.ide.lockMemberId.reset(); }, kSendPrompt,
                  QStringLiteral("You are in view-only mode. Request edit access from the banner above.")},
        SendCheck{"NoSelectedChat", [](SendPipelineTest &t) { t.selectChat(t.assistant(), std::nullopt); }, kSendPrompt,
                  QStringLiteral("Start a new conversation to send a message.")},
        SendCheck{"GatewayUnreachable", [](SendPipelineTest &t) { t.client.markOriginUnreachable(); }, kSendPrompt,
                  QStringLiteral("The workspace dropped. Tap Retry when it is back.")},
        SendCheck{"QueuedInIdleChat",
                  [](SendPipelineTest &t) {
                      // No turn runs here, so the new prompt cannot simply join the queue as it
                      // would in a busy chat. It is refused so that it does not overtake the one
                      // already held.
                      AiPromptQueueItem item;
                      item.id = QStringLiteral("q1");
                      item.chatId = kSendChat;
                      item.text = QStringLiteral("Earlier follow-up");
                      t.holdQueuedPrompts(kSendChat, {item});
                  },
                  kSendPrompt, QStringLiteral("Wait for queued messages to send first.")},
        SendCheck{"DraftNotStored", [](SendPipelineTest &t) { t.newDraftChatWhoseStoreFails(); },
                  kSendPrompt, QStringLiteral("Could not start conversation. Check your connection and try again.")},
        SendCheck{"NoProjectNoPath", [](SendPipelineTest &t) { t.world.openProjectId.reset(); }, kSendPrompt,
                  QStringLiteral("Workspace not ready — wait for the project to load, then try again.")},
        SendCheck{"SignedOut", [](SendPipelineTest &t) { t.world.user.reset(); }, kSendPrompt,
                  QStringLiteral("Sign in to use Orvane AI.")},
        SendCheck{"Guest", [](SendPipelineTest &t) { t.world.user->provider = QStringLiteral("guest"); }, kSendPrompt,
                  QStringLiteral("Sign in to use Orvane AI.")},
        SendCheck{"ModelNotInCatalog",
                  [](SendPipelineTest &t) {
                      // Auto and MAX are switched off first because, as the sentence says, either
                      // one is a way round an unsupported choice; the chosen id then decides.
                      t.assistant().setAutoModel(false);
                      t.assistant().setMaxMode(false);
                      t.assistant().setSelectedModelId(QStringLiteral("no-such-model"));
                  },
                  kSendPrompt,
                  QStringLiteral("This models are not supported for Orvane AI chat. Choose a text model, or enable "
                                 "Auto / MAX.")},
        SendCheck{"NoProjectOpen",
                  [](SendPipelineTest &t) {
                      // The chat's turn stays pinned to P, so its messages
                      // still have a place; only the open project is gone.
                      t.assistant().core().ensureTurnSession(kSendChat)->pinProjectId(AssistantFixture::kProjectId);
                      // Without the pin above, the same reset ends in the "Workspace not ready"
                      // sentence of the NoProjectNoPath row.
                      t.world.openProjectId.reset();
                  },
                  kSendPrompt, QStringLiteral("No project selected — wait a moment and try again.")},
        SendCheck{"BalanceTooLow", [](SendPipelineTest &t) { t.world.user->tokenBalance = 0; }, kSendPrompt,
                  QStringLiteral("Insufficient tokens. This message needs "), true}),
    [](const ::testing::TestParamInfo<SendCheck> &info) { return std::string(info.param.name); });

TEST_F(SendPipelineTest, ADraftThatCannotBeStoredStaysADraft)
{
    const QString draft = newDraftChatWhoseStoreFails();
    runSend(kSendPrompt);
    // The table's DraftNotStored row checks the sentence for this failure; here the chat's own
    // state and the log entry are checked.
    EXPECT_TRUE(assistant().chat().isDraftChat(draft));
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAiAssistant._persistDraftChat: ")));
}

// A prompt typed while the chat's turn runs waits in the chat's queue; a
// prompt that comes from the queue is sent, never queued again.
TEST_F(SendPipelineTest, ABusyChatQueuesTheComposerPromptButNotAQueuedOne)
{
    // Marks the chat as busy without starting a run, so the turn cannot end by itself in the
    // middle of the test.
    assistant().core().ensureTurnSession(kSendChat)->setStreaming(true);
    assistant().setPromptText(QStringLiteral("Also add a footer"));
    // Makes sure a draft was kept for the chat, so that finding it empty after the send means
    // something.
    ASSERT_EQ(assistant().composer().draftForChat(kSendChat).text, QStringLiteral("Also add a footer"));

    const auto queued = runSend(QStringLiteral("Also add a footer"));
    ASSERT_TRUE(queued->value);
    // Queueing counts as success and gives no sentence; only the queue's length tells it from a
    // real send.
    EXPECT_EQ(*queued->value, std::nullopt);
    EXPECT_EQ(assistant().queuedPromptCountForChat(kSendChat), 1);
    EXPECT_EQ(assistant().promptQueues().queuedPromptsForChat(kSendChat).first().text, QStringLiteral("Also add a footer"));
    EXPECT_TRUE(assistant().composer().promptText().isEmpty());
    EXPECT_TRUE(assistant().composer().draftForChat(kSendChat).isEmpty());
    // A queued prompt must not reach the store yet, or it would be stored a second time when its
    // turn comes.
    EXPECT_TRUE(storedMessages().isEmpty());

    // The second argument marks the prompt as coming from the queue. The chat is still busy, so
    // this flag alone makes the difference to the send above.
    const auto fromQueue = runSend(QStringLiteral("Then a sign-up page"), true);
    ASSERT_TRUE(fromQueue->value);
    EXPECT_EQ(*fromQueue->value, std::nullopt);
    // Still the one prompt from before: the second was neither queued again nor did it use up the
    // one that waits.
    EXPECT_EQ(assistant().queuedPromptCountForChat(kSendChat), 1);
    const QList<QVariantMap> stored = storedMessages();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().value(QStringLiteral("content")).toString(), QStringLiteral("Then a sign-up page"));
}

// ---- The stored message and the chat title -------------------------------------------------

TEST_F(SendPipelineTest, TheFirstPromptStoresAPendingMessageAndRenamesADefaultTitledChatOnce)
{
    auto runner = std::make_unique<StatusAtRunStartRunner>(assistant(), service, *store.shared());
    // The reference is taken before the pointer is moved away. From then on the controller owns
    // the runner, and the reference is good as long as that runner stays installed.
    StatusAtRunStartRunner &watching = *runner;
    assistant().installTurnRunner(std::move(runner));
    // The launched turn ends and leaves the table; the send's session stays here.
    const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(kSendChat);
    // The blanks at both ends must be gone from the stored content, which is compared with the
    // bare prompt below.
    const auto first = runSend(QStringLiteral("  Add a login screen  "));
    ASSERT_TRUE(first->value);
    EXPECT_EQ(*first->value, std::nullopt);

    const QList<QVariantMap> stored = storedMessages();
    ASSERT_EQ(stored.size(), 1);
    const MessageModel message = MessageModel::fromMap(stored.first(), false);
    EXPECT_EQ(message.content, kSendPrompt);
    EXPECT_EQ(message.role, MessageRole::user);
    EXPECT_EQ(message.chatId, kSendChat);
    EXPECT_EQ(message.projectId, kProjectId);
    // Pending when the run starts; this run has no gateway answer, so it
    // ends with the message failed.
    EXPECT_EQ(watching.statuses, QStringList{QStringLiteral("pending")});
    EXPECT_EQ(message.assistantDeliveryStatus, MessageAssistantDeliveryStatus::failed);
    EXPECT_EQ(QUuid::fromString(message.uid).version(), QUuid::Random);
    // The transcript shows the message once and under its stored id, so the copy shown while
    // sending and the stored one count as the same message.
    ASSERT_EQ(assistant().transcript().messages().size(), 1);
    EXPECT_EQ(assistant().transcript().messages().first().uid, message.uid);
    EXPECT_EQ(turn->record().pendingTurnUserMessageId, message.uid);
    EXPECT_TRUE(assistant().composer().promptText().isEmpty());

    const QString renamed = AiChatDisplayHelper::chatTitleFromMessage(kSendPrompt);
    // If the helper gave back the default title, the two checks below would pass without any
    // rename.
    ASSERT_NE(renamed, QStringLiteral("Conversation 1"));
    EXPECT_EQ(listedChat(kSendChat)->title, renamed);
    EXPECT_EQ(store.read(kSendChatPath)->value(QStringLiteral("title")).toString(), renamed);

    // A later prompt only touches the chat, even when its title reads as a
    // default one again.
    runTask(assistant().renameChat(kSendChat, QStringLiteral("Conversation 1")));
    settleWrites();
    ASSERT_EQ(listedChat(kSendChat)->title, QStringLiteral("Conversation 1"));
    const PreciseDateTime before = listedChat(kSendChat)->updatedAt;
    // The test clock stands still unless it is moved. Without these 5 seconds both update times
    // could be equal and the strict comparison below would fail.
    clock.advance(5000);
    runSend(QStringLiteral("Now add a password reset link"));
    EXPECT_EQ(storedMessages().size(), 2);
    // The rename depends on the prompt being the chat's first and not on the title alone, or this
    // default title would have been replaced again.
    EXPECT_EQ(listedChat(kSendChat)->title, QStringLiteral("Conversation 1"));
    EXPECT_GT(listedChat(kSendChat)->updatedAt, before);
}

TEST_F(SendPipelineTest, AFirstPromptKeepsATitleTheUserGave)
{
    // The chat has no message yet, so only the title given here can keep the first prompt from
    // renaming it.
    runTask(assistant().renameChat(kSendChat, QStringLiteral("Login work")));
    settleWrites();
    runSend(kSendPrompt);
    EXPECT_EQ(storedMessages().size(), 1);
    EXPECT_EQ(listedChat(kSendChat)->title, QStringLiteral("Login work"));
}

TEST_F(SendPipelineTest, SentFilesBecomeTokensAfterTheTypedText)
{
    // What each send stores as the user message's text.
    const struct {
        const char *name;
        QString prompt;
        QStringList files;
        QString content;
    } sends[] = {
        {"text and a file", QStringLiteral("  Use this  "), {QStringLiteral("logo.png")},
         QStringLiteral("Use this @logo.png")},
        {"two files alone", QString(), {QStringLiteral("logo.png"), QStringLiteral("brief.pdf")},
         QStringLiteral("@logo.png @brief.pdf")},
        {"text alone", QStringLiteral("  plain "), {}, QStringLiteral("plain")},
    };
    // The rows run one after another in the same chat, so the transcript keeps growing and each
    // send has to end before the next begins.
    for (const auto &c : sends) {
        SCOPED_TRACE(c.name);
        QList<ChatPickedFile> picked;
        for (const QString &name : c.files)
            picked << attachmentFile(name, "x");
        if (!picked.isEmpty())
            attach(picked);
        const auto out = runSend(c.prompt);
        ASSERT_TRUE(out->value);
        EXPECT_EQ(*out->value, std::nullopt);
        std::optional<QString> sent;
        for (const MessageModel &message : assistant().transcript().messages()) {
            // Later messages overwrite earlier ones, so the loop ends with the newest user
            // message, the one this row sent.
            if (message.role == MessageRole::user)
                sent = message.content;
        }
        EXPECT_EQ(sent, c.content);
    }
}

TEST_F(SendPipelineTest, AttachmentsBecomeTokensAndTheDefaultTextsOnlyFillAnEmptyMessage)
{
    MessageAttachmentModel logo;
    logo.fileName = QStringLiteral("logo.png");
    MessageAttachmentModel brief;
    brief.fileName = QStringLiteral("brief.pdf");
    // Called directly, because a send with files fills the message with their tokens and would not
    // show these texts. One file gives the singular, two the plural with a comma between the
    // names, none an empty text.
    EXPECT_EQ(AiAssistantSend::_defaultContentForAttachments({logo}),
              QStringLiteral("Please review the attached file: logo.png"));
    EXPECT_EQ(AiAssistantSend::_defaultContentForAttachments({logo, brief}),
              QStringLiteral("Please review the attached files: logo.png, brief.pdf"));
    EXPECT_EQ(AiAssistantSend::_defaultContentForAttachments({}), QString());

    // A blank prompt with one file sends the file's token alone, the file
    // stored under the message.
    attach({attachmentFile(QStringLiteral("notes.txt"), "remember the footer")});
    // The same kind of blank text is refused when nothing is attached; the file is what makes this
    // a message.
    const auto out = runSend(QStringLiteral("   "));
    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, std::nullopt);
    const QList<QVariantMap> stored = storedMessages();
    ASSERT_EQ(stored.size(), 1);
    const MessageModel message = MessageModel::fromMap(stored.first(), false);
    EXPECT_EQ(message.content, QStringLiteral("@notes.txt"));
    ASSERT_EQ(message.attachments.size(), 1);
    // The path contains the message's own id, so that id has to be settled before the upload and
    // kept for the stored message.
    EXPECT_EQ(message.attachments.first().storagePath,
              QStringLiteral("Projects/P/Chats/C1/attachments/") + message.uid + QStringLiteral("/notes.txt"));
    // The request body is exactly the file's bytes, with nothing wrapped around them.
    EXPECT_EQ(uploads.requests().first().body, QByteArray("remember the footer"));
    EXPECT_TRUE(assistant().composer().pendingAttachments().isEmpty());
}

// ---- Aborts and failures -------------------------------------------------------------------

TEST_F(SendPipelineTest, AnAbortDuringTheSecondOfThreeUploadsPutsEverythingBackAndForgetsTheUnsentPrompt)
{
    // Kept as the composer held them before the send, to compare with what comes back after the
    // stop.
    const QList<ChatPendingAttachmentModel> files3 = attach({attachmentFile(QStringLiteral("a.txt"), "A"),
                                                             attachmentFile(QStringLiteral("b.txt"), "B"),
                                                             attachmentFile(QStringLiteral("c.txt"), "C")});
    int seen = 0;
    uploads.setHandler([&seen](const FakeRequest &) {
        FakeResponse reply{200, R"({"name":"upload","downloadTokens":"tok"})"};
        // Holds back the answer to the second request only. The first upload completes, and a
        // third would be answered at once, so it would show in the request count.
        reply.hold = ++seen == 2;
        return reply;
    });

    auto out = observe(assistant().sendPrompt(kSendPrompt));
    ASSERT_TRUE(pumpUntil([&] {
        pumpFrames();
        // A timer due right now is fired by advancing the clock by zero. No time passes, so none
        // of the send's time limits can run out while the second upload hangs.
        if (clock.nextDueIn() == 0)
            clock.advance(0);
        return uploads.requestCount() == 2;
    }));
    // Both are checked in the middle of the send, so that finding them cleared at the end is a
    // real change.
    EXPECT_TRUE(unfinishedRecordStored());
    EXPECT_TRUE(assistant().isTurnBusy(kSendChat));
    // The stop comes before the held answer is let go, so the second upload returns to a send that
    // has already been stopped.
    assistant().stopStreaming();
    uploads.release();
    settle(out);

    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, std::nullopt);
    EXPECT_EQ(uploads.requestCount(), 2) << "no upload after the abort";
    EXPECT_EQ(assistant().composer().promptText(), kSendPrompt);
    // All three files have to come back, also the first, whose upload had already succeeded.
    EXPECT_EQ(assistant().composer().pendingAttachments(), files3);
    EXPECT_FALSE(unfinishedRecordStored());
    EXPECT_TRUE(storedMessages().isEmpty());
    // The stop settles the turn's billing after its pause; then nothing of
    // the turn is left running.
    driveUntil([this] { return !assistant().isTurnBusy(kSendChat); }, 5000);
    EXPECT_FALSE(assistant().isTurnBusy(kSendChat));
}

TEST_F(SendPipelineTest, AFileThatCannotBeReadGoesBackToTheComposerWithThePrompt)
{
    const QList<ChatPendingAttachmentModel> held = attach({attachmentFile(QStringLiteral("gone.txt"), "x")});
    ASSERT_EQ(held.size(), 1);
    const ChatPendingAttachmentModel missing = held.first();
    // Removed only after the composer has accepted the file, so that the failure comes from the
    // send and not from attaching.
    QFile::remove(missing.localPath);

    const auto out = runSend(kSendPrompt);
    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, QStringLiteral("Could not read gone.txt."));
    EXPECT_EQ(assistant().composer().promptText(), kSendPrompt);
    EXPECT_EQ(assistant().composer().pendingAttachments(), QList<ChatPendingAttachmentModel>{missing});
    EXPECT_FALSE(unfinishedRecordStored());
    EXPECT_FALSE(assistant().isTurnBusy(kSendChat));
    // The upload comes before the message is stored, so a file that cannot be read must leave no
    // message behind.
    EXPECT_TRUE(storedMessages().isEmpty());
}

TEST_F(SendPipelineTest, ASavePastTwentySecondsGivesUpAndTakesTheMessageBack)
{
    // The store answers the message's commit only after 30 s.
    auto slow = std::make_shared<ScriptedDocumentStore>(store.shared());
    slow->commitDelayMs = 30000;
    // The slow store goes in front of the fixture's own, so writes still end up there, only later.
    BackendApp::installDocumentStore(slow, store.shared());
    const QList<ChatPendingAttachmentModel> one = attach({attachmentFile(QStringLiteral("a.txt"), "A")});

    auto out = observe(assistant().sendPrompt(kSendPrompt));
    // Waits up to 20000 ms may pass, which lets the send's 20 s limit run out but not the 30 s the
    // commit takes. The send therefore gives up while the write is still under way.
    settle(out, 20000);

    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, QStringLiteral("Could not save your message. Check your connection and try again."));
    EXPECT_TRUE(logs.contains(QStringLiteral(
        "ControllerAiAssistant.sendPrompt (persist user): TimeoutException: Firestore message persist exceeded 20s")))
        << logs.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(assistant().transcript().messages().isEmpty());
    // An absent cache entry and an empty one both count as zero. A message left here could come
    // back when the chat is next opened.
    EXPECT_EQ(AiChatMessageSnapshotCache::instance().peek(kSendChat).value_or(QList<MessageModel>()).size(), 0);
    EXPECT_EQ(assistant().composer().promptText(), kSendPrompt);
    EXPECT_EQ(assistant().composer().pendingAttachments(), one);
    EXPECT_FALSE(unfinishedRecordStored());
    EXPECT_FALSE(assistant().isTurnBusy(kSendChat));
    // The failed turn may have left the table of sessions. The default turn is looked at then, and
    // neither may still point to the message that was taken back.
    const std::shared_ptr<TurnSession> selected = assistant().core().turnSession(kSendChat);
    EXPECT_EQ((selected ? *selected : assistant().core().defaultTurn()).record().pendingTurnUserMessageId,
              std::nullopt);

    // The commit the send gave up on lands later; the transcript stays as
    // the failed send left it.
    driveUntil([this] { return clock.nextDueIn() < 0; }, 15000);
    EXPECT_TRUE(assistant().transcript().messages().isEmpty());
}

// A resend of the prompt that still waits for its answer stores and starts
// nothing; with files it must not leave the chat looking busy, nor a record
// of an unsent prompt behind.
TEST_F(SendPipelineTest, ThePromptAlreadyWaitingIsDroppedWithoutLeavingTheChatBusy)
{
    // The content is what "Check this" becomes with a.txt attached. The resend is thus recognised
    // by its finished text, file token included, and not by what was typed.
    const MessageModel waiting =
        chatMessage(QStringLiteral("u-earlier"), MessageRole::user, QStringLiteral("Check this @a.txt"), kSendChat);
    showStoredMessage(waiting);
    attach({attachmentFile(QStringLiteral("a.txt"), "A")});

    const auto out = runSend(QStringLiteral("Check this"));
    ASSERT_TRUE(out->value);
    // Dropping the repeat is no error for the user, so it gives no sentence.
    EXPECT_EQ(*out->value, std::nullopt);
    EXPECT_EQ(storedMessages().size(), 1) << "only the waiting prompt is stored";
    EXPECT_EQ(assistant().transcript().messages().size(), 1);
    EXPECT_FALSE(unfinishedRecordStored());
    EXPECT_FALSE(assistant().isTurnBusy(kSendChat));
    EXPECT_FALSE(assistant().isStreaming());
}

TEST_F(SendPipelineTest, AttachmentBytesStayWithinTheirLimitDroppingTheLeastRecentlyUsed)
{
    // Just over a third of the limit, so two entries fit and three do not. With a limit of 9 each
    // would be 4: two take 8, three would take 12.
    const QByteArray third(AiAssistantLaunch::kAttachmentBytesCacheLimit / 3 + 1, 'x');
    assistant().launch()._cacheAttachmentBytes(QStringLiteral("a"), third);
    assistant().launch()._cacheAttachmentBytes(QStringLiteral("b"), third);
    // This read is part of the setup: it makes "a" the more recently used entry, so "b" has to go
    // when "c" comes in. Without it "a" would be dropped.
    ASSERT_TRUE(assistant().launch()._cachedAttachmentBytes(QStringLiteral("a")));
    assistant().launch()._cacheAttachmentBytes(QStringLiteral("c"), third);

    EXPECT_EQ(assistant().launch()._cachedAttachmentBytes(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(assistant().launch()._cachedAttachmentBytes(QStringLiteral("a")), third);
    EXPECT_EQ(assistant().launch()._cachedAttachmentBytes(QStringLiteral("c")), third);
    // The running total has to go down when an entry is dropped, or the cache would count itself
    // full while holding less.
    EXPECT_LE(assistant().launch()._attachmentBytesCacheSize, AiAssistantLaunch::kAttachmentBytesCacheLimit);
}

} // namespace

namespace {

// Send while the composer edits a queued prompt: the edited prompt leaves
// the queue and goes out at once with the new text.
TEST_F(SendPipelineTest, SendingAnEditedQueuedPromptSendsItsNewTextAndEmptiesTheQueue)
{
    AiAssistantPromptQueue &queue = assistant().promptQueues();
    AiPromptQueueItem item;
    item.id = QStringLiteral("q1");
    item.chatId = kSendChat;
    item.text = QStringLiteral("Add a footr");
    holdQueuedPrompts(kSendChat, {item});
    // Puts the queued text in the composer and marks the item as being edited. That mark sets this
    // send apart from the QueuedInIdleChat row, where the same idle chat with a held prompt
    // refuses.
    queue.restoreQueuedPromptToComposer(item.id);
    ASSERT_EQ(queue.editingQueuedPromptId(), item.id);

    const auto out = runSend(QStringLiteral("Add a footer"));
    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, std::nullopt);
    EXPECT_EQ(assistant().queuedPromptCountForChat(kSendChat), 0);
    // The edit mark must go along with the item, or it would name a prompt that is no longer in
    // the queue.
    EXPECT_FALSE(queue.isEditingQueuedPrompt());
    const QList<QVariantMap> stored = storedMessages();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().value(QStringLiteral("content")).toString(), QStringLiteral("Add a footer"));
}

// Resending an edited message replaces it: the old one is deleted first.
TEST_F(SendPipelineTest, ResendingAnEditedMessageReplacesTheOldOne)
{
    MessageModel old;
    old.uid = QStringLiteral("u-old");
    old.projectId = kProjectId;
    old.chatId = kSendChat;
    old.role = MessageRole::user;
    old.content = QStringLiteral("Add a logn screen");
    showStoredMessage(old);
    // The edit state is set by hand and has two parts, the message and its chat; both are needed
    // for the send to know what it replaces.
    assistant().composer()._editingUserMessageId = old.uid;
    assistant().composer()._editingUserMessageChatId = kSendChat;
    EXPECT_EQ(assistant().composer().editingUserMessageId(), old.uid);

    const auto out = runSend(kSendPrompt);
    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, std::nullopt);
    EXPECT_EQ(assistant().composer().editingUserMessageId(), std::nullopt);
    const QList<QVariantMap> stored = storedMessages();
    // One document and not two: had the old message stayed, it would be stored next to the new
    // one.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().value(QStringLiteral("content")).toString(), kSendPrompt);
    // The transcript has to lose the old message as well, so that it agrees with the store.
    ASSERT_EQ(assistant().transcript().messages().size(), 1);
    EXPECT_EQ(assistant().transcript().messages().first().content, kSendPrompt);
}

} // namespace
