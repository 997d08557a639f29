/*
 * Launches AI assistant turns against a faked gateway, store, ledger and clock, and checks what
 * each launch leaves behind: the request body, the session record, the message's delivery status,
 * the remembered error and the analytics events. The fixture puts one pending user message on
 * screen and binds the chat's turn session to it; tests then set up a condition, run the launch or
 * one of its steps, drain it and read the results through the fixture's helpers. Scripted runs,
 * writers and replacement runners have to be in place before the launch starts. Outcomes handled
 * inside the turn appear in the session and message, while an exception that escapes the launch
 * appears in the observed result's error. Later tests drive the runner wait line, the delivery
 * bookkeeping, the start guard and the model binding directly, without a full launch.
 */
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_launch.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_turn_start_display.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/platform/product_analytics_helper.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/forwarding_turn_runner.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

// The chat id and message id are also spelled out in launchAttachment's storage path, and the chat
// id again in messagesPath, so a change here has to be repeated in those literals.
const QString kLaunchChat = QStringLiteral("A");
const QString kLaunchUserMessageId = QStringLiteral("u1");

// Encodes a real image, so code that decodes or inspects the attachment gets valid PNG data. The
// buffer writes straight into `bytes`, which is declared first and therefore outlives it.
QByteArray launchPngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds only the metadata; no bytes come with it. Tests supply those by passing the same
// storagePath to _cacheAttachmentBytes, so the path works as the lookup key. For "shot.png" the id
// is "att-shot.png" and the path ends in "attachments/u1/shot.png".
MessageAttachmentModel launchAttachment(const QString &fileName, const QString &mimeType)
{
    MessageAttachmentModel attachment;
    attachment.id = QStringLiteral("att-") + fileName;
    attachment.fileName = fileName;
    attachment.mimeType = mimeType;
    attachment.storagePath = QStringLiteral("Projects/P/Chats/A/attachments/u1/") + fileName;
    return attachment;
}

// A minimal successful run: one assistant text, then a "done" event with its usage. The runId
// inside the second event has to match the id the tests give to scriptRun, "run-L1".
QList<QByteArray> launchRunEvents()
{
    return {
        R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"Login screen added."}]}}})",
        R"({"seq":2,"event":"done","payload":{"status":"finished","runId":"run-L1","usage":{"inputTokens":100,"outputTokens":20}}})",
    };
}

// A runner whose start fails with an error; everything else is the real one.
class FailingStartRunner final : public ForwardingTurnRunner {
public:
    using ForwardingTurnRunner::ForwardingTurnRunner;

    QCoro::Task<void> startAgentStream(QString, QList<AiChatContent>, QList<CursorSendImage>, QString) override
    {
        throw std::runtime_error("gateway_connection_reset");
        // Never reached, but its presence makes the body a coroutine. The exception is then stored
        // in the returned task and surfaces where the task is awaited; without this line the throw
        // would leave the call itself, before any task existed.
        co_return;
    }
};

// Chat A on screen with its stored, pending user message "u1"; the launch
// runs for it on the fixture's gateway and ledger.
class TurnLaunchTest : public AssistantFixture {
public:
    // The order matters: the message goes into the store and the snapshot cache before the chat is
    // selected, since the selection paints from the cache. The session is then fetched and bound
    // to the prompt, and the event count is taken last.
    TurnLaunchTest()
    {
        userMessage.uid = kLaunchUserMessageId;
        userMessage.projectId = kProjectId;
        userMessage.chatId = kLaunchChat;
        userMessage.role = MessageRole::user;
        userMessage.content = QStringLiteral("Add a login screen");
        userMessage.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
        userMessage.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
        ControllerAiAssistant &controller = assistant();
        QVariantMap stored = userMessage.toMap(false);
        // The stored copy starts with the pending status too, so a later empty storedStatus()
        // shows that the launch removed it.
        store.put(messagesPath + QStringLiteral("/") + kLaunchUserMessageId, stored);
        // The chat's copy in memory is what its selection paints.
        AiChatMessageSnapshotCache::instance().put(kLaunchChat, {userMessage});
        controller.selectChat(kLaunchChat);
        pumpFrames();
        session = controller.core().ensureTurnSession(kLaunchChat);
        session->bindPrompt(kLaunchUserMessageId);
        // Taken after the selection and the binding, so events logged during setup stay out of
        // loggedSince().
        eventsBefore = analytics().loggedEventCount();
    }

    static ProductAnalyticsHelper &analytics() { return appContainer().read<ProductAnalyticsHelper>(); }

    // The events the launch logged, by name, oldest first.
    QList<QVariantMap> loggedSince(const QString &name) const
    {
        QList<QVariantMap> found;
        // Reads from the mark taken at the end of setup and keeps the log's order. Events of other
        // names are dropped, so a test can check the count of one event whatever else was logged.
        for (const ProductAnalyticsEvent &event : analytics().eventsSince(eventsBefore)) {
            if (event.name == name)
                found << event.params;
        }
        return found;
    }

    std::shared_ptr<Observed<void>> launch(const QList<MessageAttachmentModel> &attachments = {})
    {
        // The message text comes from the stored user message, so the prompt and the document
        // agree. observe() records the outcome instead of letting an exception reach the test
        // body, which is why callers look at out->error themselves before trusting the rest.
        auto out = observe(assistant().launch()._launchAgentTurn(kLaunchChat, AiContextPlan{}, kProjectId,
                                                                     userMessage.content, attachments));
        drain(out, 1000);
        return out;
    }

    // An ended turn: nothing streams, holds the active turn or waits for
    // its agent. Its billing may still be settling, on the settlement's
    // own schedule.
    bool noTurnRunning()
    {
        // Looks at each chat's session and then at the default turn, which is kept apart from the
        // map. One streaming flag, active flag or pending completer in a chat's session is enough
        // to answer false; null map entries are skipped. For the default turn only the two flags
        // count.
        AiAssistantCore &core = assistant().core();
        for (const auto &[chatId, turn] : core.turnSessions()) {
            if (turn
                && (turn->record().isStreaming || turn->record().isActiveTurn || turn->record().agentTurnCompleter))
                return false;
        }
        return !core.defaultTurn().record().isStreaming && !core.defaultTurn().record().isActiveTurn;
    }

    MessageAssistantDeliveryStatus visibleStatus()
    {
        // value(0) gives a default-constructed message when the transcript is empty, so this means
        // something only while the launch chat is on screen with its user message first.
        return assistant().transcript().messages().value(0).assistantDeliveryStatus;
    }

    // The failure sentence the message's failed reply shows; empty when none.
    QString rememberedError()
    {
        // An absent entry and an empty sentence both read as an empty string here;
        // errorRemembered() tells them apart.
        return assistant().delivery().deliveryErrorForUserMessage(kLaunchUserMessageId).value_or(QString());
    }
    bool errorRemembered()
    {
        return assistant().delivery().deliveryErrorForUserMessage(kLaunchUserMessageId).has_value();
    }

    QString storedStatus()
    {
        // A missing document, a missing key and an empty value all come back as an empty string. A
        // test that must prove the key itself is gone has to look into the document, as the
        // delivery status test does.
        return store.read(messagesPath + QStringLiteral("/") + kLaunchUserMessageId)
            .value_or(QVariantMap())
            .value(QStringLiteral("assistantDeliveryStatus"))
            .toString();
    }

    // The JSON body of the run's start request, when one was sent.
    std::optional<QJsonObject> turnRequest()
    {
        // The route is matched by a request header, and the first match wins. An empty result
        // therefore means that no run was requested, which is how the tests prove that a launch
        // stopped early.
        for (const FakeRequest &request : server.requests()) {
            if (request.headers.value("x-orvane-workspace-path") == "/v1/turns")
                return QJsonDocument::fromJson(request.body).object();
        }
        return std::nullopt;
    }

    MessageModel userMessage;
    const QString messagesPath = QStringLiteral("Projects/P/Chats/A/Messages");
    // Shared ownership keeps the record readable after the turn has ended. Tests that loop over
    // several turns assign it again from ensureTurnSession() on each pass, so they don't go on
    // reading an earlier session.
    std::shared_ptr<TurnSession> session;
    qint64 eventsBefore = 0;
};

} // namespace

TEST(TurnLaunchStagingTest, StagingErrorTextsGiveTheirComposerCodes)
{
    // The code is found by a marker anywhere in the text, whatever its case: "Quota_Exceeded for
    // project" gives quota_exceeded, and "Timeout" in the middle of a writer's message gives
    // startturn_timeout. Text with no known marker, such as "disk full", and no text at all both
    // fall back to attachment_stage_failed.
    const struct {
        std::optional<QString> error;
        QString code;
    } cases[] = {
        {QStringLiteral("RUNNER_STARTING: the machine wakes up"), QStringLiteral("runner_asleep")},
        {QStringLiteral("workspace runner_asleep"), QStringLiteral("runner_asleep")},
        {QStringLiteral("Quota_Exceeded for project"), QStringLiteral("quota_exceeded")},
        {QStringLiteral("writeFile: Timeout after 30000 ms"), QStringLiteral("startturn_timeout")},
        {QStringLiteral("Future not completed"), QStringLiteral("startturn_timeout")},
        {QStringLiteral("disk full"), QStringLiteral("attachment_stage_failed")},
        {std::nullopt, QStringLiteral("attachment_stage_failed")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AiAssistantLaunch::_attachmentStageErrorCode(c.error), c.code)
            << c.error.value_or(QStringLiteral("<none>")).toStdString();
}

TEST_F(TurnLaunchTest, ATurnRunsToItsEndAndReportsItsStartAndItsSuccess)
{
    // The run has to be scripted before the launch, because launch() drains the turn and the
    // events are asked for while it does.
    scriptRun(QStringLiteral("run-L1"), launchRunEvents());
    const auto out = launch();
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();

    const std::optional<QJsonObject> request = turnRequest();
    ASSERT_TRUE(request);
    // The request comes after the turn's binding sections; only the
    // project's stack overlays follow it.
    const QString message = request->value(QStringLiteral("message")).toString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("## Orvane composer mode (binding)\n"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\n\n## User request\nAdd a login screen\n\n"))) << message.toStdString();
    // A second heading would mean that the prompt had been wrapped twice on its way to the
    // gateway.
    EXPECT_EQ(message.count(QStringLiteral("## User request")), 1);
    // Success moves the message from pending to none. On screen that is a status value; in the
    // store it is the absence of the key, which reads back as an empty string.
    EXPECT_EQ(visibleStatus(), MessageAssistantDeliveryStatus::none);
    EXPECT_EQ(storedStatus(), QString());
    EXPECT_EQ(session->record().projectId, kProjectId);
    EXPECT_EQ(session->record().projectRoot, QStringLiteral("cloud://") + kProjectId);
    EXPECT_FALSE(assistant().anyTurnBusy());

    const QList<QVariantMap> sent = loggedSince(QStringLiteral("ai_prompt_sent"));
    // Asserted rather than expected, since at(0) below needs an element. The exact count also
    // catches an event logged twice for one launch.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).value(QStringLiteral("attachment_count")).toLongLong(), 0);
    EXPECT_EQ(sent.at(0).value(QStringLiteral("from_queue")).toBool(), false);
    EXPECT_EQ(sent.at(0).value(QStringLiteral("model_mode")).toString(), QStringLiteral("manual"));
    const QList<QVariantMap> finished = loggedSince(QStringLiteral("ai_run_finished"));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).value(QStringLiteral("outcome")).toString(), QStringLiteral("success"));
    EXPECT_TRUE(finished.at(0).value(QStringLiteral("success")).toBool());
}

TEST_F(TurnLaunchTest, AnImageWithoutAComposerProjectRootFailsTheMessageAndStartsNothing)
{
    // With no root there is nowhere to save the image. The bytes are cached below all the same, so
    // the launch can't fail merely for want of them.
    world.ide.root = std::nullopt;
    const MessageAttachmentModel shot = launchAttachment(QStringLiteral("shot.png"), QStringLiteral("image/png"));
    assistant().launch()._cacheAttachmentBytes(shot.storagePath, launchPngBytes());
    // No run should start, yet one is scripted: if the launch went ahead by mistake it would find
    // a run to play, and the checks for no request and no ledger turn would show it.
    scriptRun(QStringLiteral("run-L1"), launchRunEvents());
    const auto out = launch({shot});
    // The task itself ends normally; the failure is carried by the session's error code and the
    // message's status instead.
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();

    const QString sentence = AiCursorDeliveryHelper::userMessageFor(QStringLiteral("attachment_stage_failed"));
    // Spells the sentence out once, so the later comparison with rememberedError() rests on fixed
    // words and not only on the mapping function.
    EXPECT_EQ(sentence, QStringLiteral("Could not save the screenshot into the project. Tap Retry."));
    EXPECT_EQ(session->record().composerErrorRaw, QStringLiteral("attachment_stage_failed"));
    EXPECT_EQ(visibleStatus(), MessageAssistantDeliveryStatus::failed);
    EXPECT_EQ(storedStatus(), QStringLiteral("failed"));
    EXPECT_EQ(rememberedError(), sentence);
    EXPECT_FALSE(turnRequest());
    EXPECT_EQ(ledgerTurnCount(), 0);
    EXPECT_TRUE(noTurnRunning());
    // The prompt event belongs to a launch that got past staging, so a turn that stops here logs
    // none.
    EXPECT_TRUE(loggedSince(QStringLiteral("ai_prompt_sent")).isEmpty());
}

TEST_F(TurnLaunchTest, AStagingErrorOfASleepingRunnerFailsTheTurnAsRunnerAsleep)
{
    const MessageAttachmentModel shot = launchAttachment(QStringLiteral("shot.png"), QStringLiteral("image/png"));
    assistant().launch()._cacheAttachmentBytes(shot.storagePath, launchPngBytes());
    // Replaces the writer for both kinds of copy and tells them apart by path: a vision copy
    // reports false, the other copy throws. The thrown text is what ends up classified.
    assistant().launch()._projectFileWriter = [](QByteArray, QString, QString path) -> QCoro::Task<bool> {
        // Vision copies may fail quietly; the media staging must not.
        if (path.contains(QLatin1String("vision_")))
            co_return false;
        // The text contains RUNNER_STARTING, so the launch should record runner_asleep and not the
        // general attachment_stage_failed.
        throw OrvaneError(OrvaneError::Kind::Plain, QStringLiteral("workspace_http_503: RUNNER_STARTING"));
    };
    const auto out = launch({shot});
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();

    EXPECT_EQ(session->record().composerErrorRaw, QStringLiteral("runner_asleep"));
    EXPECT_EQ(visibleStatus(), MessageAssistantDeliveryStatus::failed);
    EXPECT_TRUE(logs.contains(QStringLiteral("AiAssistantController: attachment stage failed: ")));
    EXPECT_FALSE(turnRequest());
}

TEST_F(TurnLaunchTest, AnSvgIsNeitherAVisionImageNorAReadableOne)
{
    const MessageAttachmentModel shot = launchAttachment(QStringLiteral("shot.png"), QStringLiteral("image/png"));
    const MessageAttachmentModel logo = launchAttachment(QStringLiteral("logo.svg"), QStringLiteral("image/svg+xml"));
    assistant().launch()._cacheAttachmentBytes(shot.storagePath, launchPngBytes());
    // The SVG's bytes are available as well, so its absence from the request can't be put down to
    // missing data.
    assistant().launch()._cacheAttachmentBytes(logo.storagePath, QByteArray("<svg/>"));
    QStringList written;
    // The writer holds a reference to `written`, which therefore has to stay in scope until the
    // launch has drained.
    assistant().launch()._projectFileWriter = [&written](QByteArray, QString, QString path) -> QCoro::Task<bool> {
        written << path;
        co_return true;
    };
    scriptRun(QStringLiteral("run-L1"), launchRunEvents());
    // What the turn carries while it runs; its finish resets the turn's tools.
    QSet<QString> staged;
    // Ties the connection to this test: when the object is destroyed the lambda is disconnected.
    // It is declared after `staged`, so it goes first and the lambda can't write to a set that no
    // longer exists.
    QObject context;
    QObject::connect(&assistant(), &ChangeNotifier::changed, &context, [this, &staged] {
        // Only non-empty sets are copied. The change signalled after the finish has cleared the
        // paths would otherwise wipe out what was captured.
        if (!session->record().stagedAttachmentPaths.isEmpty())
            staged = session->record().stagedAttachmentPaths;
    });
    const auto out = launch({shot, logo});
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();

    // One vision image (the PNG, staged), and only the PNG among the media.
    const std::optional<QJsonObject> request = turnRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->value(QStringLiteral("images")).toArray().size(), 1);
    // One PNG gives two files, the vision copy and the media copy. The SVG adds none, which the
    // loop below confirms by name.
    EXPECT_EQ(written.size(), 2) << written.join(QLatin1Char(' ')).toStdString();
    for (const QString &path : written)
        EXPECT_FALSE(path.contains(QLatin1String("logo"))) << path.toStdString();
    EXPECT_EQ(staged, QSet<QString>(written.begin(), written.end()));
    EXPECT_TRUE(session->record().stagedAttachmentPaths.isEmpty());
    // The overlay, the task message's last section, names the PNG as seen,
    // and says nothing of the SVG. (Read from the message the run got: the
    // turn hands the overlay on in the same step that sets it whenever no
    // wait comes between.)
    const QString message = request->value(QStringLiteral("message")).toString();
    const qsizetype section = message.indexOf(QStringLiteral("## Orvane chat attachments (binding)"));
    ASSERT_GE(section, 0) << message.toStdString();
    // Cuts from the heading to the end of the message, so the checks below can't be satisfied or
    // upset by a file name in an earlier section.
    const QString overlay = message.mid(section);
    EXPECT_TRUE(overlay.contains(QLatin1String("shot.png"))) << overlay.toStdString();
    EXPECT_TRUE(overlay.contains(QLatin1String("vision + disk"))) << overlay.toStdString();
    EXPECT_FALSE(overlay.contains(QLatin1String("logo.svg"))) << overlay.toStdString();
    const QList<QVariantMap> sent = loggedSince(QStringLiteral("ai_prompt_sent"));
    ASSERT_EQ(sent.size(), 1);
    // The count covers what the user attached, SVG included, and so differs from the single image
    // in the request.
    EXPECT_EQ(sent.at(0).value(QStringLiteral("attachment_count")).toLongLong(), 2);
}

TEST_F(TurnLaunchTest, AHaltedTurnEndsWithTheBillingHaltedOutcome)
{
    // An empty balance is met before the gateway is called, so the scripted run stays unused and
    // no start request is sent.
    world.user->tokenBalance = 0;
    scriptRun(QStringLiteral("run-L1"), launchRunEvents());
    const auto out = launch();
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();

    EXPECT_TRUE(session->record().composerError.value_or(QString()).startsWith(QStringLiteral("Insufficient tokens")))
        << session->record().composerError.value_or(QString()).toStdString();
    EXPECT_FALSE(turnRequest());
    EXPECT_FALSE(session->record().isStreaming);
    EXPECT_FALSE(assistant().anyTurnBusy());
    const QList<QVariantMap> finished = loggedSince(QStringLiteral("ai_run_finished"));
    ASSERT_EQ(finished.size(), 1);
    // A halt has its own outcome, distinct from both "success" and the "aborted" that the next two
    // tests expect, and it still counts as not successful.
    EXPECT_EQ(finished.at(0).value(QStringLiteral("outcome")).toString(), QStringLiteral("billing_halted"));
    EXPECT_FALSE(finished.at(0).value(QStringLiteral("success")).toBool());
}

TEST_F(TurnLaunchTest, AnErrorPassingThroughTheRunIsReportedAsAbortedNotSuccess)
{
    // The replacement has to be installed before the launch, which takes its runner from the
    // assistant.
    assistant().installTurnRunner(std::make_unique<FailingStartRunner>(assistant(), service));
    const auto out = launch();

    // Here the exception does leave the launch task, unlike the handled failures above. The finish
    // event must still be logged exactly once on that way out.
    ASSERT_TRUE(out->error);
    EXPECT_TRUE(failureOf(out).contains(QStringLiteral("gateway_connection_reset"))) << failureOf(out).toStdString();
    const QList<QVariantMap> finished = loggedSince(QStringLiteral("ai_run_finished"));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).value(QStringLiteral("outcome")).toString(), QStringLiteral("aborted"));
    EXPECT_FALSE(finished.at(0).value(QStringLiteral("success")).toBool());
}

TEST_F(TurnLaunchTest, ATurnThatFailsBeforeTheAgentRunsIsNotReportedAsSuccess)
{
    // Without a gateway the launch ends quietly, with no error in the result. The finish event
    // must not take that normal return for a success.
    unsetGateway();
    const auto out = launch();
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();

    EXPECT_FALSE(turnRequest());
    EXPECT_TRUE(noTurnRunning());
    const QList<QVariantMap> finished = loggedSince(QStringLiteral("ai_run_finished"));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).value(QStringLiteral("outcome")).toString(), QStringLiteral("aborted"));
    EXPECT_FALSE(finished.at(0).value(QStringLiteral("success")).toBool());
}

TEST_F(TurnLaunchTest, OnlyAResumingLaunchKeepsTheRunItFollows)
{
    // The billing refuses the run, so what the launch left stays to be seen.
    world.user->tokenBalance = 0;
    // Both passes plant the same leftovers, the run "run-old" and the item "item-1", and differ
    // only in the resume request. The resuming launch must keep them; the plain one must clear
    // them.
    for (const bool resume : {true, false}) {
        session = assistant().core().ensureTurnSession(kLaunchChat);
        session->bindPrompt(kLaunchUserMessageId);
        if (resume)
            session->requestRunResume();
        else
            session->clearRunResume();
        // Planted after the resume flag is set and before the launch, so whatever is missing
        // afterwards was removed by the launch.
        session->apply(TurnRunAdvanced{.runId = QStringLiteral("run-old")});
        session->noteInProgressItems({QStringLiteral("item-1")});
        const auto out = launch();
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
        if (resume) {
            EXPECT_EQ(session->record().runId, QStringLiteral("run-old"));
            EXPECT_EQ(session->record().inProgressItemIds, QSet<QString>{QStringLiteral("item-1")});
        } else {
            EXPECT_EQ(session->record().runId, std::nullopt);
            EXPECT_TRUE(session->record().inProgressItemIds.isEmpty());
        }
    }
}

TEST_F(TurnLaunchTest, AComposerErrorAtLaunchFailsTheMessageAndEndsTheTurn)
{
    // The padding is deliberate: the remembered sentence must come back trimmed.
    session->showComposerError(QStringLiteral("  Your workspace is paused.  "));
    session->setActiveTurn(true);
    // Calls the single check inside a turn scope instead of running a whole launch. Its result
    // tells the caller whether to stop: true when a composer error blocked the turn and was dealt
    // with, false when there was none.
    auto out = observe(assistant().core()._runWithTurn<bool>(kLaunchChat, [this](TurnScope scope) {
        return assistant().launch()._failOutgoingTurnIfComposerBlocked(scope, kLaunchChat);
    }));
    drain(out, 1000);
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    EXPECT_EQ(out->value, true);
    EXPECT_EQ(visibleStatus(), MessageAssistantDeliveryStatus::failed);
    EXPECT_EQ(storedStatus(), QStringLiteral("failed"));
    EXPECT_EQ(rememberedError(),
              QStringLiteral("Your workspace is paused."));
    EXPECT_TRUE(noTurnRunning());

    // Without an error nothing is failed.
    const std::shared_ptr<TurnSession> clean = assistant().core().ensureTurnSession(QStringLiteral("C"));
    auto untouched = observe(assistant().core()._runWithTurn<bool>(QStringLiteral("C"), [this](TurnScope scope) {
        return assistant().launch()._failOutgoingTurnIfComposerBlocked(scope, QStringLiteral("C"));
    }));
    drain(untouched, 1000);
    EXPECT_EQ(untouched->value, false);
}

TEST_F(TurnLaunchTest, TheRunnerWaitLineCountsDownFromTheFirstReportAndStopsWhenTheMachineBoots)
{
    session->setStreaming(true);
    ControllerAiAssistant &controller = assistant();
    // Reads the display afresh on each call and gives an empty string when there is none, so a
    // vanished line shows up as a failed comparison and not as a read of an empty optional.
    const auto shownLine = [&controller] {
        const std::optional<ParsedAiChatDisplay> &display = controller.streamDisplay().streamDisplay();
        return display ? display->streamingStatusLabel : QString();
    };
    const qint64 start = clock.nowMs();
    controller.noteRunnerQueueState(QStringLiteral("waiting_for_node"));
    clock.advance(10000);
    controller.noteRunnerQueueState(QStringLiteral("waiting_for_node"));
    clock.advance(10000);
    // Three reports at 0, 10 and 20 seconds. The line shows 3:40, or 220 seconds, because the
    // countdown of 240 seconds runs from the first report; had each report restarted it, the line
    // would show the full 4:00.
    controller.noteRunnerQueueState(QStringLiteral("waiting_for_node"));
    EXPECT_EQ(shownLine(), QStringLiteral("Getting this prompt ready. About 3:40 left"));
    EXPECT_EQ(controller.runnerWaitStartedAtMs(), start);
    EXPECT_EQ(controller.runnerQueueReason(), QStringLiteral("waiting_for_node"));
    // The ticker redraws the line every second.
    clock.advance(1000);
    EXPECT_EQ(shownLine(), QStringLiteral("Getting this prompt ready. About 3:39 left"));

    // Leaving the waiting state must drop the start time and stop the ticker. The five seconds
    // that pass below would otherwise redraw the line as a countdown.
    controller.noteRunnerQueueState(QStringLiteral("pod_booting"));
    EXPECT_EQ(shownLine(), QStringLiteral("Opening this project…"));
    EXPECT_EQ(controller.runnerWaitStartedAtMs(), std::nullopt);
    EXPECT_FALSE(controller.launch()._runnerWaitTicker.isActive());
    clock.advance(5000);
    EXPECT_EQ(shownLine(), QStringLiteral("Opening this project…"));

    controller.clearRunnerWait();
    EXPECT_TRUE(controller.runnerQueueReason().isEmpty());
    EXPECT_EQ(controller.launch().runnerWaitLine(), std::nullopt);
    // An empty state after the clear must not begin a new wait.
    controller.noteRunnerQueueState(QString());
    EXPECT_TRUE(controller.runnerQueueReason().isEmpty());
}

TEST_F(TurnLaunchTest, AWaitOfFourMinutesSaysTheStartTakesLongerAndBusyStatesHaveTheirLines)
{
    session->setStreaming(true);
    ControllerAiAssistant &controller = assistant();
    controller.noteRunnerQueueState(QStringLiteral("waiting_for_node"));
    // Exactly the length of the countdown, 240 seconds. At zero the line changes to the
    // longer-than-usual wording and does not show 0:00 or a negative time.
    clock.advance(240000);
    EXPECT_EQ(controller.streamDisplay().streamDisplay()->streamingStatusLabel,
              QStringLiteral("Getting this prompt ready. Still starting — this is taking longer than usual"));

    // Two known states have fixed lines, and an unknown one has no line at all. The cases run one
    // after another without a clear between them, so the last also proves that the line of the
    // state before it doesn't linger.
    const struct {
        QString state;
        std::optional<QString> line;
    } cases[] = {
        {QStringLiteral("workspace_busy"), QStringLiteral("This project is busy. Waiting for a turn.")},
        {QStringLiteral("project_runner_busy"), QStringLiteral("Another prompt is still running on this project.")},
        {QStringLiteral("queued_somewhere"), std::nullopt},
    };
    for (const auto &c : cases) {
        controller.noteRunnerQueueState(c.state);
        EXPECT_EQ(controller.launch().runnerWaitLine(), c.line) << c.state.toStdString();
    }
    controller.clearRunnerWait();
}

TEST_F(TurnLaunchTest, DeliveryStatusReachesTheTranscriptTheCacheAndTheStoredMessage)
{
    AiAssistantDelivery &delivery = assistant().delivery();
    runTask(delivery._setUserMessageAssistantDeliveryStatus(MessageAssistantDeliveryStatus::failed, kLaunchUserMessageId));
    EXPECT_EQ(visibleStatus(), MessageAssistantDeliveryStatus::failed);
    EXPECT_EQ(storedStatus(), QStringLiteral("failed"));
    // The cache is checked apart from the transcript, because a chat that is opened again is
    // painted from it.
    EXPECT_EQ(AiChatMessageSnapshotCache::instance().peek(kLaunchChat)->at(0).assistantDeliveryStatus,
              MessageAssistantDeliveryStatus::failed);

    // None is never written: the stored key goes.
    runTask(delivery._setUserMessageAssistantDeliveryStatus(MessageAssistantDeliveryStatus::none, kLaunchUserMessageId));
    EXPECT_EQ(visibleStatus(), MessageAssistantDeliveryStatus::none);
    // Looks for the key itself, since storedStatus() can't tell a missing key from an empty value.
    EXPECT_FALSE(store.read(messagesPath + QStringLiteral("/") + kLaunchUserMessageId)->contains(
        QStringLiteral("assistantDeliveryStatus")));

    // A turn of a chat that is not on screen: its cached transcript and its document.
    assistant().selectChat(QStringLiteral("B"));
    pumpFrames();
    // With chat B on screen the transcript holds nothing of chat A, so the changes below can reach
    // only the cached copy and the document.
    ASSERT_TRUE(assistant().transcript().messages().isEmpty());
    auto out = observe(assistant().core()._runWithTurn<void>(kLaunchChat, [&delivery](TurnScope scope) {
        return delivery._markPendingUserTurnFailed(scope, QStringLiteral("Error:   the run   stopped"));
    }));
    drain(out, 1000);
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    EXPECT_EQ(AiChatMessageSnapshotCache::instance().peek(kLaunchChat)->at(0).assistantDeliveryStatus,
              MessageAssistantDeliveryStatus::failed);
    EXPECT_EQ(storedStatus(), QStringLiteral("failed"));
    // Runs of spaces shrink to one, but the "Error:" prefix stays when the text is handed in
    // directly. It is dropped only when the text comes from an error reply, as the next test
    // shows.
    EXPECT_EQ(rememberedError(), QStringLiteral("Error: the run stopped"));

    // Completing the turn undoes both marks of the failure: the status returns to none and the
    // remembered sentence goes.
    auto done = observe(assistant().core()._runWithTurn<void>(kLaunchChat, [&delivery](TurnScope scope) {
        return delivery._markPendingUserTurnComplete(scope);
    }));
    drain(done, 1000);
    EXPECT_EQ(AiChatMessageSnapshotCache::instance().peek(kLaunchChat)->at(0).assistantDeliveryStatus,
              MessageAssistantDeliveryStatus::none);
    EXPECT_FALSE(errorRemembered());
}

TEST_F(TurnLaunchTest, RememberedErrorsAreCleanAndSupportCodesBecomeTheirSentence)
{
    AiAssistantDelivery &delivery = assistant().delivery();
    // The first case pins the whitespace cleaning, line breaks included. The other two take their
    // expected text from userMessageFor itself, so they prove that such messages pass through that
    // mapping without fixing its wording here.
    const struct {
        QString given;
        QString remembered;
    } cases[] = {
        {QStringLiteral("  The run\n\n stopped  "), QStringLiteral("The run stopped")},
        {QStringLiteral("Failure 45652 in the agent"), AiCursorDeliveryHelper::userMessageFor(QStringLiteral("Failure 45652 in the agent"))},
        {QStringLiteral("Please contact Orvane support"), AiCursorDeliveryHelper::userMessageFor(QStringLiteral("Please contact Orvane support"))},
    };
    for (const auto &c : cases) {
        delivery._rememberDeliveryErrorForUserMessage(c.given, kLaunchUserMessageId);
        EXPECT_EQ(rememberedError(), c.remembered) << c.given.toStdString();
        EXPECT_FALSE(rememberedError().contains(QLatin1String("45652")));
    }
    // Nothing to say: the delivery-error reply of the chat speaks for it.
    MessageModel errorReply;
    errorReply.uid = QStringLiteral("e1");
    errorReply.chatId = kLaunchChat;
    errorReply.role = MessageRole::assistant;
    errorReply.content = QStringLiteral("Error:   The model is overloaded.  ");
    // Puts the reply straight into the transcript, behind the user message it answers, so that the
    // lookup for a blank error has something to find.
    assistant().transcript()._messages = {userMessage, errorReply};
    // Blank text makes the delivery look for the chat's error reply. "Error:   The model is
    // overloaded.  " is remembered without its prefix and padding.
    delivery._rememberDeliveryErrorForUserMessage(QStringLiteral("  "), kLaunchUserMessageId);
    EXPECT_EQ(rememberedError(), QStringLiteral("The model is overloaded."));
    delivery._clearDeliveryErrorForUserMessage(kLaunchUserMessageId);
    EXPECT_FALSE(errorRemembered());
}

TEST_F(TurnLaunchTest, AnAgentThatHasNotAttachedAfterItsTimeLimitEndsTheTurnAsNotStarted)
{
    AiTurnRunner &runner = assistant().turnRunner();
    // The attached pass comes first and must leave the message pending, so the failed status in
    // the second pass can only come from that pass.
    for (const bool attached : {true, false}) {
        session = assistant().core().ensureTurnSession(kLaunchChat);
        session->bindPrompt(kLaunchUserMessageId);
        session->setActiveTurn(true);
        if (attached)
            session->apply(TurnRunAdvanced{.runId = QStringLiteral("run-1")});
        // The guard is armed inside a turn scope, which ties it to this chat's turn.
        assistant().core()._runWithTurnSync(kLaunchChat,
                                            [&runner](const TurnScope &scope) {
                                                runner.units().startDisplay.armStartAttachTimeout(scope);
                                            });
        // The two steps bracket the limit: at 509 seconds the turn must still be active, and at
        // 510 seconds, eight and a half minutes, the guard must have acted.
        clock.advance(509000);
        EXPECT_TRUE(session->record().isActiveTurn);
        clock.advance(1000);
        pumpFrames();
        if (attached) {
            // A turn with a run is under way: the guard leaves it alone.
            EXPECT_TRUE(session->record().isActiveTurn);
            EXPECT_EQ(visibleStatus(), MessageAssistantDeliveryStatus::pending);
            // The guard left this turn running, so it has to be ended by hand. Otherwise its
            // active flag and completer could carry over into the second pass.
            session->setActiveTurn(false);
            assistant().delivery()._completeAgentTurn(kLaunchChat);
            continue;
        }
        EXPECT_TRUE(noTurnRunning());
        EXPECT_EQ(visibleStatus(), MessageAssistantDeliveryStatus::failed);
        EXPECT_EQ(rememberedError(),
                  QStringLiteral("The AI assistant did not start. Try again."));
    }
}

TEST_F(TurnLaunchTest, ADroppedWorkspaceEndsTheTurnAndAsksForARetry)
{
    session->setStreaming(true);
    session->setActiveTurn(true);
    // Gives the session a display to lose, so the later check that it is empty proves the stop
    // cleared it.
    session->replaceStreamDisplay(ParsedAiChatDisplay::empty(true));
    assistant().turnRunner().units().startDisplay.stopTurnBecauseWorkspaceDropped(kLaunchChat);
    pumpFrames();

    EXPECT_FALSE(session->record().isStreaming);
    EXPECT_FALSE(session->record().isActiveTurn);
    EXPECT_FALSE(session->streamDisplay().has_value());
    // The session keeps the raw code while the message gets a readable sentence; the two are
    // checked separately because they are stored in different places.
    EXPECT_EQ(session->record().composerErrorRaw, QStringLiteral("workspace_gateway_unreachable"));
    EXPECT_EQ(visibleStatus(), MessageAssistantDeliveryStatus::failed);
    EXPECT_EQ(rememberedError(),
              QStringLiteral("The workspace dropped. Tap Retry when it is back."));
}

TEST_F(TurnLaunchTest, TheTurnKeepsTheModelBoundAtLaunchWhenTheComposerChangesAfterwards)
{
    // Two chat models the ledger prices differently.
    const AiBillingSettings settings = world.billingSettings;
    // Takes the first model in the catalog and then the first later one whose input rate differs.
    // With equal rates the last check could not tell which model the turn was priced by.
    const QList<AiModelOption> models = AiModelCatalog::chatModels();
    std::optional<AiModelOption> first;
    std::optional<AiModelOption> second;
    for (const AiModelOption &model : models) {
        if (!first)
            first = model;
        else if (AiModelCatalog::effectiveInputTokenPerCentForModel(settings, model, false) !=
                 AiModelCatalog::effectiveInputTokenPerCentForModel(settings, *first, false)) {
            second = model;
            break;
        }
    }
    ASSERT_TRUE(first && second);

    AiAssistantChat &chat = assistant().chat();
    assistant().setSelectedModelId(first->id);
    // Leftovers of an earlier turn, set on purpose: the binding has to clear the halt flag and the
    // model parameters as well as record the model.
    session->setStreamBillingHalted(true);
    session->useModelParams(AiCursorTurnModelParams{});
    assistant().core()._runWithTurnSync(
        kLaunchChat, [this](const TurnScope &scope) { assistant().launch()._bindLiveComposerConfigForTurn(scope); });
    EXPECT_FALSE(session->record().streamBillingHalted);
    EXPECT_FALSE(session->record().cursorTurnModelParams.has_value());
    EXPECT_EQ(session->record().firebaseModelId, chat._resolvedFirebaseModelId());

    // The composer changes only after the binding. The balance check below must still price the
    // turn by the first model, so a lookup of the live selection at this point would give the
    // second model's tier and rate.
    assistant().setSelectedModelId(second->id);
    AiAssistantBilling &billing = assistant().billing();
    auto out = observe(assistant().core()._runWithTurn<bool>(kLaunchChat, [&billing](TurnScope scope) {
        // Runs only the balance check, which is where the pending tier and the input rate are
        // recorded on the session. No run is started.
        return billing._ensureSufficientBalanceForCursorTurn(scope, kLaunchChat, {AiChatContent::user("Add a login screen")},
                                                             AssistantFixture::kProjectId);
    }));
    drain(out, 1000);
    ASSERT_EQ(out->value, true) << failureOf(out).toStdString();
    EXPECT_EQ(session->record().pendingTurnModelTier, first->firebaseModelId);
    EXPECT_EQ(session->record().pendingTurnInputTokenPerCent,
              AiModelCatalog::effectiveInputTokenPerCentForModel(settings, *first, false));
}
